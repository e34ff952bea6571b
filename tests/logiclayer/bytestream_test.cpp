// The message stream's writing, reading and refusals.
#include "logiclayer/bytestream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

using logiclayer::CByteStream;
using logiclayer::IdOrder;

namespace {

// Takes ints so that values such as 0xFF can be listed without a cast at each call; each is
// narrowed to one byte.
std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> b;
    for (int v : values)
        b.push_back(BYTE(v));
    return b;
}

// Copies up to GetLength(), the write position, so unused capacity is left out of the comparison.
std::vector<BYTE> Written(const CByteStream& s)
{
    return std::vector<BYTE>(s.GetBuffer(), s.GetBuffer() + s.GetLength());
}

// Writes one element after another into a single big-endian stream, then compares the whole run of
// bytes, so a wrong width or order anywhere shifts what follows.
TEST(ByteStreamWrite, ElementsHaveTheirWireForm)
{
    CByteStream s(64, true);
    EXPECT_TRUE(s.WriteDWORD(0x01020304));
    EXPECT_TRUE(s.WriteString(nullptr)); // a null text is one 0 byte
    EXPECT_TRUE(s.WriteString(u"h\u00e9"));
    LOGICGLOBALID id;
    id.nUnitType = 1;
    id.nClusterId = 2;
    id.nUnitID = -911;
    EXPECT_TRUE(s.WriteID(id));
    EXPECT_TRUE(s.WriteID(id, IdOrder::ClusterFirst));
    // The id's -911 is 0xFFFFFC71 in two's complement, hence FF FF FC 71. The default order puts
    // nUnitType first (1, then 2); ClusterFirst swaps those two and leaves nUnitID last.
    EXPECT_EQ(Written(s), Bytes({1, 2, 3, 4, 0, 'h', 0xC3, 0xA9, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFC, 0x71, 0, 0,
                                 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFC, 0x71}));
    // Counts encoded bytes plus the ending 0: one for h, two for the accented letter, one for the
    // end, so 4.
    EXPECT_EQ(CByteStream::StringSize(u"h\u00e9"), 4u);
    EXPECT_EQ(CByteStream::StringSize(nullptr), 1u);

    CByteStream little(4, false);
    little.WriteDWORD(0x01020304);
    EXPECT_EQ(Written(little), Bytes({4, 3, 2, 1}));
}

// One row: bytes to read, an operation, and what must come of it.
struct ReadRow
{
    const char* name;
    std::vector<BYTE> input;
    // Joins the read's own result with a check of the value read, so a wrong value also makes the
    // row fail.
    std::function<bool(CByteStream&)> op;
    bool ok;
    // Bytes consumed. A refused read must leave this where it stood before the read.
    DWORD positionAfter;
};

TEST(ByteStreamRead, ReadsAndRefusals)
{
    WCHAR text[99];
    WCHAR intro[301];
    WCHAR name[51];
    DWORD v = 0;
    std::string raw;
    const std::string long200(200, 'x');
    std::vector<BYTE> str200(long200.begin(), long200.end());
    str200.push_back(0);
    // The count is big-endian: 0x012E is 302, the number of bytes appended next.
    std::vector<BYTE> lstr302 = Bytes({0, 0, 0x01, 0x2E});
    lstr302.insert(lstr302.end(), 302, 'i');
    // Sixty accented letters of two bytes each make up the count of 120.
    std::vector<BYTE> lstrAccents = Bytes({0, 0, 0, 120});
    for (int i = 0; i < 60; ++i) {
        lstrAccents.push_back(0xC3);
        lstrAccents.push_back(0xA9);
    }

    // The lambdas capture the buffers above by reference, and rows run in order, so text, name and
    // intro still hold an earlier row's content when a later one starts. Each row therefore has to
    // compare the full text it expects.
    const std::vector<ReadRow> rows = {
        {"dword", Bytes({0, 0, 0x3B, 0x1D}), [&](CByteStream& s) { return s.ReadDWORD(v) && v == 15133; }, true, 4},
        {"dword past the end", Bytes({0, 0, 1}), [&](CByteStream& s) { return s.ReadDWORD(v); }, false, 0},
        {"empty str leaves the text empty", Bytes({0}),
         [&](CByteStream& s) { return s.ReadString(text, 99, 99) && text[0] == 0; }, true, 1},
        {"str without its 0 byte", Bytes({'a', 'b'}), [&](CByteStream& s) { return s.ReadString(text, 99, 99); },
         false, 0},
        {"raw str", Bytes({'o', 'k', 0, 'z'}), [&](CByteStream& s) { return s.ReadRawString(raw) && raw == "ok"; },
         true, 3},
        {"over-long str is cut to its buffer", str200,
         [&](CByteStream& s) {
             // A buffer of 99 units keeps 98 characters and the terminator, yet the position moves
             // past all 200 bytes and the 0, to 201, so the next field is read from its proper
             // start.
             return s.ReadString(text, 99, 99) && std::u16string(text) == std::u16string(98, u'x');
         },
         true, 201},
        {"lstr", Bytes({0, 0, 0, 2, 'h', 'i', 9}),
         [&](CByteStream& s) { return s.ReadLString(name, 51, 51) && std::u16string(name) == u"hi"; }, true, 6},
        {"lstr count past the end", Bytes({0, 0, 0, 10, 'a', 'b', 'c', 'd', 'e'}),
         [&](CByteStream& s) { return s.ReadLString(name, 51, 51); }, false, 0},
        {"lstr count near 4 GiB", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}),
         [&](CByteStream& s) { return s.ReadLString(name, 51, 51); }, false, 0},
        {"lstr without its count", Bytes({0, 0}), [&](CByteStream& s) { return s.ReadLString(name, 51, 51); }, false,
         0},
        {"302-byte intro fits the 301-unit field", lstr302,
         [&](CByteStream& s) {
             // The last argument limits bytes and the second limits units. Here 302 bytes pass the
             // limit of 303, but 301 units hold 300 characters and a terminator. The position
             // still covers the 4-byte count and the 302 bytes: 306.
             return s.ReadLString(intro, 301, 303) && std::u16string(intro) == std::u16string(300, u'i');
         },
         true, 306},
        {"cut at a character boundary", lstrAccents,
         [&](CByteStream& s) {
             // The byte limit of 51 leaves 50 for text, which is 25 two-byte letters, although the
             // buffer has room for more units. The position is 4 + 120 = 124.
             return s.ReadLString(name, 51, 51) && std::u16string(name) == std::u16string(25, u'\u00e9');
         },
         true, 124},
        {"lstr stops at an embedded 0", Bytes({0, 0, 0, 3, 'a', 0, 'b'}),
         [&](CByteStream& s) { return s.ReadLString(name, 51, 51) && std::u16string(name) == u"a"; }, true, 7},
        {"a failed stream stays failed", Bytes({0, 0, 0, 1, 0, 0}),
         [&](CByteStream& s) {
             DWORD a = 0;
             s.ReadDWORD(a);
             s.ReadDWORD(a); // fails: two bytes left
             // Two bytes remain, so a one-byte read would fit; it is refused because the earlier
             // failure sticks.
             return s.ReadBytes(&a, 1);
         },
         false, 4},
        {"id in either order", Bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}),
         [&](CByteStream& s) {
             LOGICGLOBALID a, b;
             // The same twelve bytes are read twice in different orders, so 1 and 2 change places
             // between type and cluster while 3 stays the unit id.
             return s.ReadID(a) && s.ReadID(b, IdOrder::ClusterFirst) && a.nUnitType == 1 && a.nClusterId == 2
                 && b.nClusterId == 1 && b.nUnitType == 2 && b.nUnitID == 3;
         },
         true, 24},
    };
    for (const ReadRow& row : rows) {
        CByteStream s(row.input.data(), DWORD(row.input.size()), true);
        EXPECT_EQ(row.op(s), row.ok) << row.name;
        // A refusal must also mark the stream as failed, not just return false.
        EXPECT_EQ(s.IsGood(), row.ok) << row.name;
        EXPECT_EQ(s.GetLength(), row.positionAfter) << row.name;
    }
}

TEST(ByteStreamWrite, RefusesToPassItsCapacityOrAReadOnlyBuffer)
{
    // The first value fills 4 of 6 bytes; the second would need 8, and no part of it may be
    // written, so the length stays 4.
    CByteStream small(6, true);
    EXPECT_TRUE(small.WriteDWORD(1));
    EXPECT_FALSE(small.WriteDWORD(2));
    EXPECT_FALSE(small.IsGood());
    EXPECT_EQ(small.GetLength(), 4u);
    EXPECT_FALSE(small.WriteBytes("a", 1)); // stays failed

    CByteStream text(3, true);
    EXPECT_FALSE(text.WriteString(u"abc")); // needs four bytes
    EXPECT_EQ(text.GetLength(), 0u);

    // A const buffer gives a stream for reading, which refuses writes even though eight bytes lie
    // ahead.
    const BYTE received[8] = {};
    CByteStream readOnly(received, sizeof(received), true);
    EXPECT_FALSE(readOnly.WriteDWORD(1));

    // A non-const buffer is written in place, so the bytes appear in the caller's array; after
    // four it is full.
    BYTE mine[4] = {};
    CByteStream callers(mine, sizeof(mine), true);
    EXPECT_TRUE(callers.WriteDWORD(0xA0B0C0D0));
    EXPECT_EQ(mine[0], 0xA0);
    EXPECT_FALSE(callers.WriteBytes("x", 1));

    // The cast selects the constructor for reading, since a bare nullptr fits either pointer type.
    // A null buffer must refuse reads despite its claimed length of 100.
    CByteStream none(static_cast<const BYTE*>(nullptr), DWORD(100), true);
    DWORD v = 0;
    EXPECT_FALSE(none.ReadDWORD(v));
}

TEST(ByteStreamText, WideConversionNeverPassesTheDestination)
{
    // Filled with question marks so that a missing terminator would show in the comparisons.
    WCHAR dest[4] = {u'?', u'?', u'?', u'?'};
    const std::string s = "abcdef";
    EXPECT_EQ(CByteStream::Utf8ToWide(dest, 4, s.data(), s.size()), 3u);
    EXPECT_EQ(std::u16string(dest), u"abc");
    // A character outside the basic plane is not split.
    const std::string emoji = "ab\xF0\x9F\x98\x80";
    // The emoji needs two UTF-16 units; with "ab" and the terminator that makes five for four
    // places, so it is dropped whole.
    EXPECT_EQ(CByteStream::Utf8ToWide(dest, 4, emoji.data(), emoji.size()), 2u);
    EXPECT_EQ(std::u16string(dest), u"ab");
    // With room for one unit, just the terminator is written.
    EXPECT_EQ(CByteStream::Utf8ToWide(dest, 1, s.data(), s.size()), 0u);
    EXPECT_EQ(dest[0], 0);
}

} // namespace
