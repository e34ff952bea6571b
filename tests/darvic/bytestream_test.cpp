// The IP-call module's byte stream: integers and texts as the gateway
// expects them, and every write and read bounded by its buffer.
#include "darvic/bytestream.h"

#include <gtest/gtest.h>

#include <vector>

using darvic::CByteStream;

TEST(DarvicByteStream, WritesIntegersBigEndianAndTextsWithOneNul)
{
    uint8_t buffer[16] = {};
    CByteStream s(buffer, int32_t(sizeof buffer));
    ASSERT_TRUE(s.WriteInt(12));
    // Three letters and a NUL follow the four bytes of the integer: 4 + 3 + 1 = 8.
    ASSERT_TRUE(s.WriteText(u"abc"));
    EXPECT_EQ(s.GetPosition(), 8);
    ASSERT_TRUE(s.WriteText(u""));
    EXPECT_EQ(s.GetPosition(), 9);
    // A null pointer is written like an empty text: one NUL, from 9 to 10.
    ASSERT_TRUE(s.WriteText(static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(s.GetPosition(), 10);
    const std::vector<uint8_t> expected { 0, 0, 0, 12, 0x61, 0x62, 0x63, 0, 0, 0 };
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), expected);
}

TEST(DarvicByteStream, ReadsIntegersInNetworkOrder)
{
    // The last four bytes are -2 in two's complement, so the sign must survive the read.
    const uint8_t data[] = { 0, 0, 0, 0x0C, 0, 0, 0, 0x07, 0xFF, 0xFF, 0xFF, 0xFE };
    CByteStream s(data, int32_t(sizeof data));
    int32_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(s.ReadInt(&a));
    ASSERT_TRUE(s.ReadInt(&b));
    ASSERT_TRUE(s.ReadInt(&c));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, -2);
    EXPECT_FALSE(s.IsFailed());
}

TEST(DarvicByteStream, TextsRoundTripAsUtf8)
{
    CByteStream w(64);
    ASSERT_TRUE(w.WriteText(u"010-8765 \u4e2d\u6587"));
    // Two Chinese characters take three bytes each.
    EXPECT_EQ(w.GetPosition(), 9 + 6 + 1);
    // The reader spans just the 16 bytes written, not all 64, so nothing remaining shows that the
    // closing NUL was consumed too.
    CByteStream r(w.Data(), w.GetPosition());
    char16_t dest[32] = {};
    ASSERT_TRUE(r.ReadText(dest, 32));
    EXPECT_EQ(std::u16string(dest), u"010-8765 \u4e2d\u6587");
    EXPECT_EQ(r.Remaining(), 0);
}

// Each case: what is done to a stream over a short buffer, and whether the
// stream must have failed without moving past its end.
struct BoundCase {
    const char* name;
    // The buffer's first content; its size is the stream's bound.
    std::vector<uint8_t> bytes;
    bool (*operation)(CByteStream&);
    bool ok;
    // Where the stream must stand afterwards; a refused operation leaves it at 0 here.
    int32_t position;
};

class DarvicByteStreamBounds : public testing::TestWithParam<BoundCase> {
};

TEST_P(DarvicByteStreamBounds, NeverPassesTheEnd)
{
    const BoundCase& c = GetParam();
    // A writable copy: the parameter is const, and a stream over const bytes refuses writes, which
    // would break the case that fits exactly.
    std::vector<uint8_t> bytes = c.bytes;
    CByteStream s(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(c.operation(s), c.ok) << c.name;
    EXPECT_EQ(s.IsFailed(), !c.ok) << c.name;
    EXPECT_EQ(s.GetPosition(), c.position) << c.name;
    EXPECT_LE(s.GetPosition(), s.Size()) << c.name;
}

// In the case with a NUL inside, the length 3 keeps "b" in the string, and eight bytes are room
// enough, so size is not why the write fails.
INSTANTIATE_TEST_SUITE_P(Cases, DarvicByteStreamBounds,
    testing::Values(
        BoundCase { "int into 3 bytes", { 0, 0, 0 }, [](CByteStream& s) { return s.WriteInt(1); }, false, 0 },
        BoundCase { "int from 3 bytes", { 0, 0, 0 }, [](CByteStream& s) { return s.ReadInt(nullptr); }, false, 0 },
        BoundCase { "text without room for its NUL", { 0, 0, 0 },
            [](CByteStream& s) { return s.WriteText(u"abc"); }, false, 0 },
        BoundCase { "text fits exactly", { 0, 0, 0, 0 }, [](CByteStream& s) { return s.WriteText(u"abc"); }, true, 4 },
        BoundCase { "text without NUL before the end", { 'a', 'b', 'c' },
            [](CByteStream& s) {
                // Eight units are ample for three letters, so only the missing NUL can fail the
                // read.
                char16_t d[8] = {};
                return s.ReadText(d, 8);
            },
            false, 0 },
        BoundCase { "text longer than its destination is cut", { 'a', 'b', 'c', 'd', 0, 9 },
            [](CByteStream& s) {
                // The ones show that the terminator is really written. Two letters and a NUL fit,
                // yet the position moves past the whole text, 4 + 1 = 5, leaving the 9 unread.
                char16_t d[3] = { 1, 1, 1 };
                return s.ReadText(d, 3) && d[0] == u'a' && d[1] == u'b' && d[2] == 0;
            },
            true, 5 },
        BoundCase { "empty buffer", {}, [](CByteStream& s) { return s.ReadInt(nullptr); }, false, 0 },
        BoundCase { "a failed stream stays failed", { 0, 0, 0, 5, 0, 0, 0, 6 },
            [](CByteStream& s) {
                // Position 9 lies beyond the eight bytes, so this fails the stream and leaves it
                // at 0; the read would fit there but must still be refused.
                s.SetPosition(9);
                return s.ReadInt(nullptr);
            },
            false, 0 },
        BoundCase { "text with a NUL inside is refused", { 0, 0, 0, 0, 0, 0, 0, 0 },
            [](CByteStream& s) { return s.WriteText(std::u16string(u"a\0b", 3)); }, false, 0 }),
    [](const testing::TestParamInfo<BoundCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must stay
        // distinct: "int into 3 bytes" becomes "int_into_3_bytes".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(DarvicByteStream, ReadOnlyStreamRefusesWrites)
{
    // Eight bytes would hold the integer, so the refusal comes from the const data.
    const uint8_t data[8] = {};
    CByteStream s(data, 8);
    EXPECT_FALSE(s.WriteInt(1));
    EXPECT_TRUE(s.IsFailed());
}
