/*
 * Checks how CByteStream lays out numbers, text and raw bytes, how it reads them back, and how it
 * refuses work that does not fit. Two tables of cases feed parameterized tests, one for writing
 * into an owned buffer and one for reading given bytes, and the single tests after them cover the
 * other constructors, round trips and truncation. Reading and writing share one position, which
 * GetLength reports, and one failure state, which stays set once an operation is refused. The last
 * part checks ToUtf8Buffer, which fills fixed byte fields without adding a terminator.
 */
#include "client/shell/bytestream.h"
#include "client/shell/utf8buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Copies from the start of the buffer whatever the position is, so the bytes behind the written
// part can be checked as well. The buffer must hold at least n bytes.
Bytes Prefix(const CByteStream& s, size_t n)
{
    return Bytes(s.GetBuffer(), s.GetBuffer() + n);
}

// Writers: an owned stream of `size` bytes, some writes, then the whole
// buffer, the length and the state.
struct WriteCase
{
    // Becomes part of the test's name, so it must be unique in its table and consist of letters
    // and digits.
    const char* name;
    DWORD size;
    bool network;
    std::function<void(CByteStream&)> write;
    // Must list exactly `size` bytes, since the entire buffer is compared and the unwritten rest
    // is expected to be zero.
    Bytes buffer;
    // The position after the writes, which falls short of the size when space is left or a write
    // was refused.
    DWORD length;
    bool ok;
};

class ByteStreamWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ByteStreamWrite, Layout)
{
    const WriteCase& c = GetParam();
    CByteStream s(c.size, c.network);
    c.write(s);
    EXPECT_EQ(Prefix(s, c.size), c.buffer);
    EXPECT_EQ(s.GetLength(), c.length);
    EXPECT_EQ(s.IsOk(), c.ok);
    EXPECT_EQ(s.IsFailed(), !c.ok);
}

// Numbers go high byte first in network order and low byte first in host order, so the host rows
// hold on a little-endian machine only. Text is stored as UTF-8 with one zero byte. A write that
// does not fit changes nothing: in "WordPastEnd" the DWORD takes 4 of 5 bytes, the WORD finds one
// byte left, and the length stays 4.
const WriteCase kWriteCases[] = {
    {"DwordWordNetwork", 8, true, [](CByteStream& s) { s.WriteDWORD(1).WriteWORD(2); },
     {0, 0, 0, 1, 0, 2, 0, 0}, 6, true},
    {"DwordWordHost", 8, false, [](CByteStream& s) { s.WriteDWORD(1).WriteWORD(2); },
     {1, 0, 0, 0, 2, 0, 0, 0}, 6, true},
    {"HighBitsNetwork", 6, true, [](CByteStream& s) { s.WriteDWORD(0xA1B2C3D4u).WriteWORD(0xE5F6); },
     {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, 6, true},
    {"Ascii", 5, true, [](CByteStream& s) { s.WriteString(u"abc"); }, {0x61, 0x62, 0x63, 0, 0}, 4, true},
    {"NullText", 2, true, [](CByteStream& s) { s.WriteString(nullptr); }, {0, 0}, 1, true},
    {"EmptyText", 2, true, [](CByteStream& s) { s.WriteString(u""); }, {0, 0}, 1, true},
    {"ChineseText", 4, true, [](CByteStream& s) { s.WriteString(u"中"); }, {0xE4, 0xB8, 0xAD, 0}, 4, true},
    {"TextCutAtZero", 4, true, [](CByteStream& s) { s.WriteString(u"ab\0cd"); }, {0x61, 0x62, 0, 0}, 3, true},
    {"RawBytes", 4, true, [](CByteStream& s) { s.WriteBytes("\x01\x02\x03", 3); }, {1, 2, 3, 0}, 3, true},
    {"ZeroCountOrNull", 2, true,
     [](CByteStream& s) {
         // A count of zero and a null source are both ignored: neither moves the position nor
         // marks the stream as failed.
         s.WriteBytes("x", 0);
         s.WriteBytes(nullptr, 2);
     },
     {0, 0}, 0, true},
    {"ExactFit", 4, true, [](CByteStream& s) { s.WriteString(u"abc"); }, {0x61, 0x62, 0x63, 0}, 4, true},
    {"WordPastEnd", 5, true, [](CByteStream& s) { s.WriteDWORD(1).WriteWORD(2); }, {0, 0, 0, 1, 0}, 4, false},
    {"DwordPastEnd", 3, true, [](CByteStream& s) { s.WriteDWORD(7); }, {0, 0, 0}, 0, false},
    {"TextPastEndWritesNothing", 3, true, [](CByteStream& s) { s.WriteString(u"abc"); }, {0, 0, 0}, 0, false},
    {"BytesPastEnd", 2, true, [](CByteStream& s) { s.WriteBytes("abc", 3); }, {0, 0}, 0, false},
    {"EmptyOwnedStream", 0, true, [](CByteStream& s) { s.WriteBytes("a", 1); }, {}, 0, false},
    {"RefusalSticks", 6, true,
     [](CByteStream& s) {
         // The first DWORD leaves 2 of 6 bytes, so the second is refused. The single "z" would
         // still fit, but it is refused too because the stream has already failed, and byte 4
         // stays zero.
         s.WriteDWORD(1);
         s.WriteDWORD(2);
         s.WriteBytes("z", 1);
     },
     {0, 0, 0, 1, 0, 0}, 4, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ByteStreamWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Readers: a stream over exactly the given bytes (a heap block of that size,
// so a read beyond it is caught by AddressSanitizer).
struct ReadCase
{
    const char* name;
    Bytes input;
    bool network;
    // Returns what was read as text, which lets numbers, strings and sequences of reads share one
    // table.
    std::function<std::string(CByteStream&)> read;
    std::string result;
    // The read position afterwards. A refused read leaves it where it was.
    DWORD position;
    bool ok;
};

class ByteStreamRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ByteStreamRead, Layout)
{
    const ReadCase& c = GetParam();
    Bytes bytes = c.input;
    // Trimming the copy brings its capacity down to its size, so that an overrun leaves the heap
    // block instead of landing in spare room.
    bytes.shrink_to_fit();
    CByteStream s(bytes.empty() ? nullptr : bytes.data(), DWORD(bytes.size()), c.network);
    EXPECT_EQ(c.read(s), c.result);
    EXPECT_EQ(s.GetLength(), c.position);
    EXPECT_EQ(s.IsOk(), c.ok);
}

std::string Dword(CByteStream& s)
{
    // The odd starting value shows whether a failed read still sets its result: the truncated
    // cases expect 0, not this number.
    DWORD v = 0xDEADBEEF;
    s.ReadDWORD(v);
    return std::to_string(v);
}

std::string Word(CByteStream& s)
{
    WORD v = 0xBEEF;
    s.ReadWORD(v);
    return std::to_string(v);
}

std::string Text(CByteStream& s, DWORD capacity = 16)
{
    // One unit more than the stream is told about serves as a guard: the "#" at index `capacity`
    // must survive. The capacity counts the terminator, so 4 leaves room for 3 units of text.
    std::vector<WCHAR> buf(capacity + 1, u'#');
    const int n = s.ReadString(buf.data(), capacity);
    // The text and its terminator, within the capacity; the rest untouched.
    EXPECT_EQ(buf[size_t(n)], 0);
    EXPECT_EQ(buf[capacity], u'#');
    return QString::fromUtf16(buf.data(), n).toStdString() + "/" + std::to_string(n);
}

// The host rows read the same bytes in reverse: 0x2A000000 is 704643072 and 0x3412 is 13330. In
// "CutKeepsSurrogatePairsWhole" a capacity of 3 leaves 2 units, but "a" and the emoji need 3, so
// the pair is dropped whole while all 6 bytes are consumed.
const ReadCase kReadCases[] = {
    {"DwordNetwork", {0, 0, 0, 0x2A}, true, Dword, "42", 4, true},
    {"DwordHost", {0, 0, 0, 0x2A}, false, Dword, "704643072", 4, true},
    {"WordNetwork", {0x12, 0x34}, true, Word, "4660", 2, true},
    {"WordHost", {0x12, 0x34}, false, Word, "13330", 2, true},
    {"TwoTexts", {0x61, 0x62, 0, 0x63, 0}, true,
     [](CByteStream& s) {
         // The first text is read in its own statement because C++ does not fix the order in which
         // two calls within one such expression run.
         const std::string a = Text(s);
         return a + "," + Text(s);
     },
     "ab/2,c/1", 5, true},
    {"EmptyText", {0, 0x61, 0}, true, [](CByteStream& s) { return Text(s); }, "/0", 1, true},
    {"ChineseText", {0xE4, 0xB8, 0xAD, 0}, true, [](CByteStream& s) { return Text(s); }, "中/1", 4, true},
    {"RawString", {0x61, 0x62, 0, 0x63}, true, [](CByteStream& s) { return std::string(s.ReadRawString()); }, "ab", 3,
     true},
    {"TextCutToCapacity", {'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 0, 0, 7}, true,
     [](CByteStream& s) {
         // Only "abc" is kept, yet the text is consumed up to its zero at byte 6. The DWORD
         // therefore starts at byte 7 and reads 7, ending at position 11.
         const std::string a = Text(s, 4);
         return a + "," + Dword(s);
     },
     "abc/3,7", 11, true},
    {"CutKeepsSurrogatePairsWhole", {'a', 0xF0, 0x9F, 0x98, 0x80, 0}, true,
     [](CByteStream& s) { return Text(s, 3); }, "a/1", 6, true},
    {"ZeroCountOrNull", {1, 2}, true,
     [](CByteStream& s) {
         BYTE b = 9;
         s.ReadBytes(&b, 0);
         s.ReadBytes(nullptr, 2);
         return std::to_string(b);
     },
     "9", 0, true},
    // Truncated input.
    {"DwordFromThreeBytes", {0, 0, 1}, true, Dword, "0", 0, false},
    {"WordFromOneByte", {5}, true, Word, "0", 0, false},
    {"DwordFromNothing", {}, true, Dword, "0", 0, false},
    {"TextWithoutZero", {0x61, 0x62, 0x63}, true, [](CByteStream& s) { return Text(s); }, "/0", 0, false},
    {"RawStringWithoutZero", {0x61}, true, [](CByteStream& s) { return std::string(s.ReadRawString()); }, "", 0,
     false},
    {"TextFromNothing", {}, true, [](CByteStream& s) { return Text(s); }, "/0", 0, false},
    {"BytesPastEndZeroFilled", {1, 2, 3}, true,
     [](CByteStream& s) {
         // Three bytes are there and four are asked for. None is handed over: the destination is
         // zero-filled, so the sum is 0 and not 6 or 36.
         BYTE b[4] = {9, 9, 9, 9};
         s.ReadBytes(b, 4);
         return std::to_string(b[0] + b[1] + b[2] + b[3]);
     },
     "0", 0, false},
    {"SecondDwordPastEnd", {0, 0, 0, 1, 0, 0}, true, 
     [](CByteStream& s) {
         const std::string a = Dword(s);
         return a + "," + Dword(s);
     },
     "1,0",
     4, false},
    {"FailureSticks", {0, 0, 0, 1, 0, 0, 0, 2}, true,
     [](CByteStream& s) {
         // Asking for 9 of 8 bytes fails without moving. The DWORD after it would fit, but gives 0
         // because the failure persists.
         BYTE big[9];
         s.ReadBytes(big, 9);
         return Dword(s);
     },
     "0", 0, false},
    {"LengthThenTextOfOtherLength", {0, 0, 0, 9, 'h', 'i', 0}, true,
     [](CByteStream& s) {
         // The leading 9 is just a number to the stream. The text ends at its own zero after "hi",
         // at position 7, and the last DWORD finds nothing left.
         const std::string a = Dword(s);
         const std::string b = Text(s);
         return a + "," + b + "," + Dword(s);
     },
     "9,hi/2,0", 7, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ByteStreamRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ByteStream, ReadsStopAtTheGivenLengthInsideALargerBuffer)
{
    BYTE bytes[8] = {0, 0, 0, 1, 0, 0, 0, 2};
    // Only the first 4 of 8 bytes are given. The second DWORD must come back as 0, though the
    // value 2 lies right behind in memory.
    CByteStream s(bytes, 4, true);
    DWORD a = 0, b = 7;
    s.ReadDWORD(a).ReadDWORD(b);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 0u);
    EXPECT_TRUE(s.IsFailed());
    EXPECT_EQ(s.GetLength(), 4u);
}

TEST(ByteStream, NullBufferReadsNothing)
{
    // The claimed length of 100 counts for nothing without a buffer. A failed raw string read
    // yields an empty string rather than a null pointer, so callers can use the result directly.
    CByteStream s(nullptr, 100, true);
    EXPECT_STREQ(s.ReadRawString(), "");
    EXPECT_TRUE(s.IsFailed());
    CByteStream u(nullptr, true);
    DWORD v = 3;
    u.ReadDWORD(v);
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(u.IsFailed());
}

TEST(ByteStream, WriterOverCallersBufferKeepsWithinItsLength)
{
    BYTE bytes[6] = {9, 9, 9, 9, 9, 9};
    // The DWORD leaves one of the five bytes, too few for the WORD. The last two bytes keep their
    // 9, which also shows that a caller's buffer is not zeroed as an owned one is.
    CByteStream s(bytes, 5, true);
    s.WriteDWORD(0x01020304).WriteWORD(5);
    EXPECT_TRUE(s.IsFailed());
    EXPECT_EQ(s.GetLength(), 4u);
    EXPECT_EQ(Bytes(bytes, bytes + 6), (Bytes {1, 2, 3, 4, 9, 9}));
}

TEST(ByteStream, StreamWithoutLengthOverOwnBytes)
{
    BYTE bytes[] = {0, 7, 'o', 'k', 0};
    // Without a length the stream cannot tell where the bytes end, so the caller has to supply
    // complete fields and a terminated text.
    CByteStream s(bytes, true);
    WORD w = 0;
    WCHAR text[8] = {};
    s.ReadWORD(w);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(s.ReadString(text), 2);
    EXPECT_EQ(std::u16string(text), u"ok");
    EXPECT_EQ(s.GetLength(), 5u);
    EXPECT_TRUE(s.IsOk());
}

TEST(ByteStream, FixedFieldOverloadUsesTheArraySize)
{
    BYTE bytes[] = {'a', 'b', 'c', 'd', 'e', 0};
    CByteStream s(bytes, sizeof(bytes), true);
    // The template takes the capacity from the array: 3 units hold "ab" and the terminator. The
    // position still moves past the whole text, to 6.
    WCHAR field[3] = {1, 1, 1};
    EXPECT_EQ(s.ReadString(field), 2);
    EXPECT_EQ(std::u16string(field), u"ab");
    EXPECT_EQ(s.GetLength(), 6u);
}

TEST(ByteStream, ReadsAndWritesShareOnePosition)
{
    CByteStream s(8, true);
    s.WriteDWORD(1);
    DWORD v = 5;
    // The read continues at byte 4, behind the written DWORD, and finds zeros instead of the 1.
    // Reading a message back takes a second stream over the bytes, as MessageRoundTrip does.
    s.ReadDWORD(v);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(s.GetLength(), 8u);
    EXPECT_EQ(s.GetRemaining(), 0u);
}

TEST(ByteStream, MessageRoundTrip)
{
    CByteStream w(64, true);
    w.WriteDWORD(15120).WriteWORD(3);
    w.WriteString(u"héllo 中文");
    w.WriteBytes("\xff\x00\x01", 3);
    ASSERT_TRUE(w.IsOk());
    // Only the written part is sent on: 4 + 2 bytes of numbers, 14 of text with its zero and 3 raw
    // bytes, 23 of the 64.
    Bytes wire(w.GetBuffer(), w.GetBuffer() + w.GetLength());

    CByteStream r(wire.data(), DWORD(wire.size()), true);
    DWORD type = 0;
    WORD count = 0;
    WCHAR text[32] = {};
    BYTE tail[3] = {};
    r.ReadDWORD(type).ReadWORD(count);
    r.ReadString(text);
    r.ReadBytes(tail, 3);
    EXPECT_TRUE(r.IsOk());
    EXPECT_EQ(type, 15120u);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::u16string(text), u"héllo 中文");
    EXPECT_EQ(Bytes(tail, tail + 3), (Bytes {0xff, 0x00, 0x01}));
    EXPECT_EQ(r.GetRemaining(), 0u);
}

// Every cut of a valid message parses to a clean failure, never a read
// beyond the bytes given.
TEST(ByteStream, EveryTruncationFailsCleanly)
{
    CByteStream w(64, true);
    w.WriteDWORD(1).WriteWORD(2);
    w.WriteString(u"abcdef");
    w.WriteDWORD(3);
    const Bytes wire(w.GetBuffer(), w.GetBuffer() + w.GetLength());
    // The message is 17 bytes long and the cuts run from 0 to 16, since the full length would
    // succeed. A cut at 8 loses the text's zero, so the position stays at 6; a cut at 13 keeps the
    // text and fails on the last DWORD.
    for (size_t cut = 0; cut < wire.size(); ++cut) {
        Bytes part(wire.begin(), wire.begin() + long(cut));
        part.shrink_to_fit();
        CByteStream r(part.empty() ? nullptr : part.data(), DWORD(part.size()), true);
        DWORD a = 0, d = 0;
        WORD b = 0;
        WCHAR text[8] = {};
        r.ReadDWORD(a).ReadWORD(b);
        r.ReadString(text);
        r.ReadDWORD(d);
        EXPECT_TRUE(r.IsFailed()) << "cut at " << cut;
        EXPECT_LE(r.GetLength(), cut);
    }
}

struct Utf8Case
{
    const char* name;
    QString text;
    int size;
    // The number of bytes written, or -1 when the text does not fit. An empty text gives 0, which
    // is not a failure.
    int result;
};

class Utf8Field : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Field, Fill)
{
    const Utf8Case& c = GetParam();
    // The extra byte guards the end of the field, and the "#" filling makes untouched bytes
    // visible.
    std::vector<char> field(size_t(c.size) + 1, '#');
    EXPECT_EQ(ToUtf8Buffer(c.text, field.data(), c.size), c.result);
    const QByteArray utf8 = c.text.toUtf8();
    for (int i = 0; i <= c.size; ++i) {
        // Bytes past the result must still be "#", so neither a terminator nor padding is written,
        // and a refused text leaves the field as it was.
        const char expected = c.result > 0 && i < c.result ? utf8[i] : '#';
        EXPECT_EQ(field[size_t(i)], expected) << "byte " << i;
    }
}

// Sizes count UTF-8 bytes, not characters: the two Chinese characters need 6, so 5 is refused.
// "CutAtZero" fits into 2 bytes because the text ends at its embedded zero.
const Utf8Case kUtf8Cases[] = {
    {"ExactlyFills", QString(99, QLatin1Char('x')), 99, 99},
    {"OneTooLong", QString(100, QLatin1Char('x')), 99, -1},
    {"Short", QStringLiteral("abc"), 51, 3},
    {"Empty", QString(), 51, 0},
    {"ChineseFits", QStringLiteral("中文"), 6, 6},
    {"ChineseTooLong", QStringLiteral("中文"), 5, -1},
    {"CutAtZero", QString::fromUtf16(u"ab\0cd", 5), 2, 2},
    {"ZeroSizeField", QStringLiteral("a"), 0, -1},
};

INSTANTIATE_TEST_SUITE_P(Table, Utf8Field, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8FieldArgs, NullBufferIsRefused)
{
    EXPECT_EQ(ToUtf8Buffer(QStringLiteral("a"), nullptr, 10), -1);
}

} // namespace
