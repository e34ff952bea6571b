// The chat payload: golden bytes, the 900-byte limit, message numbers and
// reading of damaged blocks.
#include "client/chat/chatpayload.h"
#include "tests/client/chat/mgr/chatpeople.h"

#include <gtest/gtest.h>

namespace {

ChatPayload sample(const QString& text = QStringLiteral("hi"))
{
    ChatPayload p;
    p.chatId = 1234005;
    p.loginId = QStringLiteral("a");
    p.nickname = QStringLiteral("b");
    p.pictureIndex = 3;
    p.sender = gid(2, 7, 1234);
    p.participants.Add(gid(2, 7, 99));
    p.text = text;
    return p;
}

const uint8_t* bytesOf(const QByteArray& a)
{
    return reinterpret_cast<const uint8_t*>(a.constData());
}

} // namespace

TEST(ChatPayload, PacksTheFieldsInWireOrder)
{
    QByteArray out;
    ASSERT_TRUE(sample().pack(out));
    const QByteArray golden = QByteArray::fromHex("0012d455"   // chat id
                                                  "6100" "6200" // login id, nickname
                                                  "00000003" "00000000"                  // picture, initiator
                                                  "00000007" "00000002" "000004d2"       // cluster, type, unit
                                                  "00000001" "00000002" "00000007" "00000063" // n; type, cluster, unit
                                                  "686900");                             // text
    EXPECT_EQ(out.toHex(), golden.toHex());
}

TEST(ChatPayload, RefusesWhatPassesNineHundredBytes)
{
    const QString text(844, u'x');
    QByteArray out;
    ChatPayload small = sample(text);
    ASSERT_TRUE(small.pack(out));
    EXPECT_EQ(out.size(), 889);
    ChatPayload big = sample(text);
    big.nickname = QString(30, u'n');
    EXPECT_FALSE(big.pack(out));
    EXPECT_TRUE(out.isEmpty());
    ChatPayload exact = sample(text);
    exact.nickname = QString(12, u'n');
    ASSERT_TRUE(exact.pack(out));
    EXPECT_EQ(out.size(), 900);
    exact.nickname += u'n';
    EXPECT_FALSE(exact.pack(out));
    // The 844 bytes are the chat window's limit, not the payload's: with
    // login id "a" and nickname "b", 855 bytes of text make exactly 900.
    const struct
    {
        int textBytes;
        bool packs;
    } edges[] = {{845, true}, {855, true}, {856, false}};
    for (const auto& e : edges) {
        ChatPayload p = sample(QString(e.textBytes, u'x'));
        EXPECT_EQ(p.fits(), e.packs) << e.textBytes;
        EXPECT_EQ(p.pack(out), e.packs) << e.textBytes;
        EXPECT_EQ(out.size(), e.packs ? 45 + e.textBytes : 0) << e.textBytes;
    }
}

TEST(ChatPayload, ReadsBackWhatItPacked)
{
    QByteArray out;
    ChatPayload in = sample(QStringLiteral("Arial&9&50&0&#000000&h\u00e9llo \u4f60\u597d"));
    in.participants.Add(gid(-911, -911, -911));
    ASSERT_TRUE(in.pack(out));
    ChatPayload back;
    ASSERT_TRUE(back.parse(bytesOf(out), DWORD(out.size())));
    EXPECT_EQ(back.chatId, in.chatId);
    EXPECT_EQ(back.loginId, in.loginId);
    EXPECT_EQ(back.nickname, in.nickname);
    EXPECT_EQ(back.pictureIndex, 3);
    EXPECT_EQ(back.sender, in.sender);
    ASSERT_EQ(back.participants.GetSize(), 2);
    EXPECT_EQ(back.participants.GetAt(1), gid(-911, -911, -911));
    EXPECT_EQ(back.text, in.text);
}

TEST(ChatPayload, EveryCutBlockIsRefusedWithinItsLength)
{
    QByteArray out;
    ASSERT_TRUE(sample().pack(out));
    const int textStart = out.size() - 3;
    for (int n = 0; n < textStart; ++n) {
        // A copy of exactly n bytes, so a read past them is caught.
        QByteArray cut = out.left(n);
        ChatPayload p;
        EXPECT_FALSE(p.parse(bytesOf(cut), DWORD(cut.size()))) << n;
    }
    // Cut inside the text: what is there is read.
    QByteArray cut = out.left(textStart + 1);
    ChatPayload p;
    ASSERT_TRUE(p.parse(bytesOf(cut), DWORD(cut.size())));
    EXPECT_EQ(p.text, QStringLiteral("h"));
}

TEST(ChatPayload, DamagedFieldsAreRefused)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    QByteArray good;
    ASSERT_TRUE(sample().pack(good));
    QByteArray hugeCount = good;
    hugeCount.replace(28, 4, QByteArray::fromHex("7fffffff"));
    QByteArray longLogin = QByteArray::fromHex("00000001") + QByteArray(99, 'L') + QByteArray(1, 0) + good.mid(6);
    QByteArray longNick = QByteArray::fromHex("00000001") + QByteArray("a", 2) + QByteArray(51, 'N') + QByteArray(1, 0)
                          + good.mid(8);
    QByteArray noZero = QByteArray::fromHex("00000001") + QByteArray(40, 'z');
    const Case cases[] = {{"count past the end", hugeCount},
                          {"login id longer than a record holds", longLogin},
                          {"nickname longer than a record holds", longNick},
                          {"text field without its zero byte", noZero}};
    for (const Case& c : cases) {
        ChatPayload p;
        EXPECT_FALSE(p.parse(bytesOf(c.bytes), DWORD(c.bytes.size()))) << c.name;
    }
}

TEST(ChatPayload, LongTextReadBackKeepsAtMost899Characters)
{
    // A block longer than we would send, as a stored copy might hold.
    QByteArray block;
    ASSERT_TRUE(sample(QString()).pack(block));
    block.chop(1);
    block += QByteArray(2000, 'q') + QByteArray(1, 0);
    ChatPayload p;
    ASSERT_TRUE(p.parse(bytesOf(block), DWORD(block.size())));
    EXPECT_EQ(p.text.size(), ChatPayload::MaxTextChars);
}

TEST(ChatPayload, TextDecodingStopsAtZeroOrLength)
{
    const QByteArray z(1, 0);
    EXPECT_EQ(ChatPayload::decodeText(bytesOf(z), 1), QString());
    const QByteArray t("abc\0def", 7);
    EXPECT_EQ(ChatPayload::decodeText(bytesOf(t), 7), QStringLiteral("abc"));
    EXPECT_EQ(ChatPayload::decodeText(bytesOf(t), 2), QStringLiteral("ab"));
    EXPECT_EQ(ChatPayload::decodeText(nullptr, 5), QString());
}

TEST(ChatPayload, MessageNumberCountsDownToNewYear)
{
    const QDateTime now(QDate(2026, 12, 31), QTime(23, 59, 0));
    EXPECT_EQ(ChatPayload::messageNumber(now, 0), 60);
    EXPECT_EQ(ChatPayload::messageNumber(now, 1), 59);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0, 0));
    EXPECT_EQ(ChatPayload::messageNumber(start, 0), 365 * 86400);
}

// The sending time after the text's end: read back only in the form a
// sender writes it; it never makes a message too long to send.
TEST(ChatPayload, CarriesTheSendingTimeAfterTheText)
{
    ChatPayload p = sample();
    p.sentTime = QStringLiteral("2026-05-04 10:00:01");
    QByteArray out;
    ASSERT_TRUE(p.pack(out));
    EXPECT_TRUE(out.endsWith(QByteArray("hi") + QByteArray(1, 0) + QByteArray("2026-05-04 10:00:01") + QByteArray(1, 0)));
    ChatPayload back;
    ASSERT_TRUE(back.parse(bytesOf(out), DWORD(out.size())));
    EXPECT_EQ(back.text, QStringLiteral("hi"));
    EXPECT_EQ(back.sentTime, p.sentTime);
    // The time has room of its own after the 900 bytes: a message whose
    // fields fill them goes with its time, and one byte more is refused
    // with or without one.
    ChatPayload full = sample(QString(844, QLatin1Char('x')));
    full.nickname = QString(12, u'n');
    full.sentTime = p.sentTime;
    ASSERT_TRUE(full.pack(out));
    EXPECT_EQ(out.size(), qsizetype(ChatPayload::BodyCapacity + 20));
    EXPECT_TRUE(out.endsWith(QByteArray(1, 0) + p.sentTime.toLatin1() + QByteArray(1, 0)));
    ASSERT_TRUE(back.parse(bytesOf(out), DWORD(out.size())));
    EXPECT_EQ(back.text, full.text);
    EXPECT_EQ(back.sentTime, p.sentTime);
    // A reader that stops at the text's 0 byte reads the first 900 bytes.
    EXPECT_EQ(ChatPayload::decodeText(bytesOf(out) + 55, 844 + 1), full.text);
    full.nickname += u'n';
    EXPECT_FALSE(full.pack(out));
    EXPECT_TRUE(out.isEmpty());

    const struct
    {
        QByteArray field;
        QString time;
    } cases[] = {
        {QByteArray("hi\0" "2026-05-04 10:00:01\0", 23), QStringLiteral("2026-05-04 10:00:01")},
        {QByteArray("hi\0" "2026-05-04 10:00:01", 22), QStringLiteral("2026-05-04 10:00:01")},
        {QByteArray("hi\0", 3), QString()},
        {QByteArray("hi", 2), QString()},
        {QByteArray("hi\0" "2026-05-04 10:00:011\0", 24), QString()},
        {QByteArray("hi\0" "2026-13-04 10:00:01\0", 23), QString()},
        {QByteArray("hi\0" "2026-05-04T10:00:01\0", 23), QString()},
        {QByteArray("hi\0" "2026-05-04 10:00:0\0", 22), QString()},
        {QByteArray("hi\0" "\xd9\xa2" "026-05-04 10:00:01\0", 24), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatPayload::decodeSentTime(bytesOf(c.field), DWORD(c.field.size())), c.time) << c.field.toHex().constData();
}

// The packer's rule is the payload's: everything before the time within
// 900 bytes, counting the sender's login id and nickname and every
// participant, whatever the text's own length. Around that bound for the
// longest login id and nickname, several participants and texts in several
// scripts: what fits packs, with its time, and what does not fit is refused.
TEST(ChatPayload, WhatFitsPacksWithItsTimeAndNothingElseDoes)
{
    const struct
    {
        const char* name;
        QString login;
        QString nick;
        int participants;
        QString unit; // the text grows by this
    } cases[] = {
        {"short names, ASCII", QStringLiteral("1000001"), QStringLiteral("lina5"), 1, QStringLiteral("x")},
        {"longest login id and nickname", QString(LOGIN_ID_LEN - 1, u'9'), QString(NICKNAME_LEN - 1, u'n'), 1,
         QStringLiteral("x")},
        {"Chinese nickname and text", QStringLiteral("1000001"), QString(NICKNAME_LEN - 1, QChar(0x4e2d)), 1,
         QStringLiteral("\u4f60")},
        {"Chinese login id, nickname, three participants", QString(LOGIN_ID_LEN - 1, QChar(0x6587)),
         QString(NICKNAME_LEN - 1, QChar(0x540d)), 3, QStringLiteral("\u597d")},
        {"Cyrillic", QStringLiteral("1000001"), QStringLiteral("\u041b\u0438\u043d\u0430"), 2,
         QStringLiteral("\u0436")},
        {"emoji nickname and text", QStringLiteral("1000001"), QString::fromUtf8("\xf0\x9f\x98\x80").repeated(25), 1,
         QString::fromUtf8("\xf0\x9f\x98\x82")},
    };
    const QString head = QStringLiteral("SimSun&12&75&1&#ff0000&<span style=\" font-family:'\u5b8b\u4f53';\">");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructFriendInfo self;
        platform::ToWide(c.login, self.szLoginID, LOGIN_ID_LEN);
        platform::ToWide(c.nick, self.szNickName, NICKNAME_LEN);
        ASSERT_EQ(platform::FromWide(self.szNickName, NICKNAME_LEN), c.nick);
        self.globalID = gid(1, 1, 1000001);
        CLogicGlobalIDArray ids;
        for (int i = 0; i < c.participants; ++i)
            ids.Add(gid(1, 1, 2000 + i));
        // Fields 1 to 10 as the layout counts them.
        const int fields = 4 + int(c.login.toUtf8().size()) + 1 + int(c.nick.toUtf8().size()) + 1 + 20 + 4
                           + 12 * c.participants;
        int accepted = 0;
        for (int n = 0; n < 900; ++n) {
            const QString text = head + c.unit.repeated(n) + QStringLiteral("</span>");
            const int textBytes = int(text.toUtf8().size());
            const bool deliverable = fields + textBytes + 1 <= 900;
            ChatPayload p;
            p.setSender(self);
            p.participants = ids;
            p.text = text;
            p.sentTime = QStringLiteral("2026-05-04 10:00:01");
            ASSERT_EQ(ChatPayload::fits(self, ids, text), deliverable) << n;
            ASSERT_EQ(p.fits(), deliverable) << n;
            QByteArray out;
            ASSERT_EQ(p.pack(out), deliverable) << n;
            if (!deliverable)
                break;
            ++accepted;
            ASSERT_EQ(out.size(), fields + textBytes + 1 + 20) << n;
            ChatPayload back;
            ASSERT_TRUE(back.parse(bytesOf(out), DWORD(out.size())));
            ASSERT_EQ(back.text, text);
            ASSERT_EQ(back.sentTime, p.sentTime);
        }
        // The bound was reached, not the end of the loop.
        EXPECT_GT(accepted, 0);
        EXPECT_LT(accepted, 900);
    }
}

// A copy left with the server: its time text is the time alone, as a reader
// of the stored form reads it; the number goes as one more receiver entry.
// Copies an earlier build left ("time #number") are read as well.
TEST(ChatPayload, ACopyLeftWithTheServerKeepsItsTimeAndCarriesItsNumberBesideIt)
{
    CLogicGlobalIDArray ids;
    ids.Add(gid(1, 1, 99));
    const CLogicGlobalIDArray sent = ChatPayload::offlineReceivers(ids, -700);
    ASSERT_EQ(sent.GetSize(), 2);
    EXPECT_EQ(sent.GetAt(0), gid(1, 1, 99));
    EXPECT_EQ(sent.GetAt(1), gid(ChatPayload::NumberMark, ChatPayload::NumberMark, -700));
    CLogicGlobalIDArray other = ids;
    other.Add(gid(ChatPayload::NumberMark, 1, 700));
    const struct
    {
        const char* name;
        QString timeText;
        CLogicGlobalIDArray receivers;
        bool read;
        const char* time;
        int number;
    } cases[] = {
        {"time and number entry", QStringLiteral("2026-05-04 10:00:01"), sent, true, "2026-05-04 10:00:01", -700},
        {"earlier build's form", QStringLiteral("2026-05-04 10:00:01 #700"), ids, true, "2026-05-04 10:00:01", 700},
        {"time without a number", QStringLiteral("2026-05-04 10:00:01"), ids, false, "", 0},
        {"an entry that is no number's", QStringLiteral("2026-05-04 10:00:01"), other, false, "", 0},
        {"number entry not last", QStringLiteral("2026-05-04 10:00:01"),
         CLogicGlobalIDArray{sent.GetAt(1), sent.GetAt(0)}, false, "", 0},
        {"number entry with no time", QString(), sent, false, "", 0},
        {"number entry with another time form", QStringLiteral("2026-05-04 10:00"), sent, false, "", 0},
        {"no receivers", QStringLiteral("2026-05-04 10:00:01"), CLogicGlobalIDArray(), false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString time;
        int number = 0;
        EXPECT_EQ(ChatPayload::readOfflineCopy(c.timeText, c.receivers, &time, &number), c.read);
        EXPECT_EQ(time, QString::fromLatin1(c.time));
        EXPECT_EQ(number, c.number);
        if (c.read) {
            EXPECT_TRUE(QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
        }
    }
}

// The time text of a copy as an earlier build left it: "time #number".
TEST(ChatPayload, TheTimeOfAStoredCopyCarriesItsNumber)
{
    EXPECT_EQ(ChatPayload::offlineTime(QStringLiteral("2026-05-04 10:00:01"), 700),
              QStringLiteral("2026-05-04 10:00:01 #700"));
    const struct
    {
        const char* text;
        bool read;
        const char* time;
        int number;
    } cases[] = {
        {"2026-05-04 10:00:01 #700", true, "2026-05-04 10:00:01", 700},
        {"2026-05-04 10:00:01 #-3", true, "2026-05-04 10:00:01", -3},
        {"2026-05-04 10:00:01 #2147483647", true, "2026-05-04 10:00:01", 2147483647},
        {"2026-05-04 10:00:01", false, "2026-05-04 10:00:01", 0},
        {"2026-05-04 10:00:01 #", false, "2026-05-04 10:00:01 #", 0},
        {"2026-05-04 10:00:01 #2147483648", false, "2026-05-04 10:00:01 #2147483648", 0},
        {"2026-05-04 10:00:01 #7 ", false, "2026-05-04 10:00:01 #7 ", 0},
        {"2026-05-04 10:00:01 #+7", false, "2026-05-04 10:00:01 #+7", 0},
        {"2026-05-04 10:00 #7", false, "2026-05-04 10:00 #7", 0},
        {"x2026-05-04 10:00:01 #7", false, "x2026-05-04 10:00:01 #7", 0},
    };
    for (const auto& c : cases) {
        QString time;
        int number = 0;
        EXPECT_EQ(ChatPayload::readOfflineTime(QString::fromLatin1(c.text), &time, &number), c.read) << c.text;
        EXPECT_EQ(time, QString::fromLatin1(c.time)) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}
