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
    ChatPayload exact = sample(QString(855, u'x'));
    ASSERT_TRUE(exact.pack(out));
    EXPECT_EQ(out.size(), 900);
    exact.text += u'x';
    EXPECT_FALSE(exact.pack(out));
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
// sender writes it; a payload it does not fit in is refused, never sent untimed.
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
    // A payload the time would push past the limit is refused whole: never
    // sent without its time, nor with its text cut. Up to the last byte the
    // time fits in, it goes with it.
    QByteArray empty;
    ASSERT_TRUE(sample(QString()).pack(empty));
    const int room = int(ChatPayload::Capacity - empty.size());
    const int stamp = 20;
    for (int length : {room, room - stamp + 1, room - stamp}) {
        ChatPayload full = sample(QString(length, QLatin1Char('x')));
        full.sentTime = p.sentTime;
        const bool fits = length <= room - stamp;
        EXPECT_EQ(full.pack(out), fits) << length;
        if (!fits) {
            EXPECT_TRUE(out.isEmpty()) << length;
            continue;
        }
        EXPECT_EQ(out.size(), qsizetype(ChatPayload::Capacity));
        ASSERT_TRUE(back.parse(bytesOf(out), DWORD(out.size())));
        EXPECT_EQ(back.text, full.text);
        EXPECT_EQ(back.sentTime, p.sentTime);
    }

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

// The time text of a copy left with the server: "time #number".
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
