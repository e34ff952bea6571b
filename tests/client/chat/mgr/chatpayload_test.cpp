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
