// Byte stream, frame layouts, the header check, TCP reassembly and a bounded
// random-input run over every parser of received frames.
#include "commkernel/bytestream.h"
#include "commkernel/frameassembler.h"
#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/frameheader.h"
#include "commkernel/highsocketudp.h"
#include "tests/commkernel/recordingowner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace commkernel;

namespace {

// Pins the frame code to exact bytes and then feeds it damaged input. Expected bytes are written
// as hex text and converted by Hex, while MakeFrame produces frames with a valid header for the
// receiving side. The builders are compared with hand-written frames, the header check and payload
// parsers run through tables of good and bad values, and the assembler gets streams that are
// whole, cut, refused or dropped midway. Sinks collect what the assembler delivers, and the last
// test sends random and damaged frames through the receiving paths together.
std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> out;
    // Holds the first digit of a pair until the second comes; -1 means none is waiting. Characters
    // that are not hex digits are skipped, so spaces can group words freely, and a single digit
    // left at the end is dropped.
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(uint8_t(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

const std::string kMinus1 = "FFFFFFFF ";
// Minus1Words(12) covers words 7 to 18 of a header, which a control or application frame leaves at
// -1.
std::string Minus1Words(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += kMinus1;
    return s;
}

// Word 19 is passed separately from the payload because the assembler takes the body length from
// it. A test can so announce a body that is larger than what follows, or that never comes.
std::vector<uint8_t> MakeFrame(uint32_t frameClass, const std::vector<uint8_t>& payload, uint32_t word19)
{
    CFrameHeader h;
    h.SetLengthWord(uint32_t(payload.size()));
    h.SetWord(4, frameClass);
    h.SetWord(19, word19);
    std::vector<uint8_t> f(FRAME_HEADER_SIZE);
    h.Write(f.data());
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

} // namespace

TEST(ByteStream, BigEndianValuesAndBounds)
{
    CByteStream s(size_t(10));
    EXPECT_TRUE(s.WriteDWORD(0x01020304));
    EXPECT_TRUE(s.WriteWORD(0x0506));
    EXPECT_TRUE(s.WriteBytes(nullptr, 100)); // null writes nothing
    // Four bytes and two bytes were written; the null write did not move the position.
    EXPECT_EQ(s.GetCurPos(), 6u);
    // The first write takes bytes 6 to 9 and fills the buffer exactly, so only the second can
    // fail. The comparison below shows that the failed write left the ten earlier bytes intact.
    EXPECT_FALSE(s.WriteDWORD(0x0708090A) && s.WriteDWORD(1)); // second one overruns
    EXPECT_TRUE(s.IsFailed());
    EXPECT_EQ(Hex("01020304 0506 0708090A"), std::vector<uint8_t>(s.GetData(), s.GetData() + 10));

    const auto bytes = Hex("01020304 0506");
    CByteStream r(bytes.data(), bytes.size());
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    EXPECT_TRUE(r.ReadDWORD(v32));
    EXPECT_TRUE(r.ReadWORD(v16));
    EXPECT_EQ(v32, 0x01020304u);
    EXPECT_EQ(v16, 0x0506u);
    EXPECT_FALSE(r.ReadWORD(v16)); // past the end: fails, no read
    // The failed read cleared the variable, which still held 0x0506 from the read before.
    EXPECT_EQ(v16, 0u);
    EXPECT_TRUE(r.IsFailed());
    EXPECT_FALSE(r.WriteDWORD(1)); // a view over received bytes is read-only
}

// Each frame builder against the frame's bytes written out by hand.
TEST(FrameFormat, BuildersWriteTheGoldenBytes)
{
    const SessionID sid { { 1, 2, 3, 4 } };
    const GlobalID own { 7, 8, 9 };
    const auto control = [](const std::vector<uint8_t>& pdu) {
        // The room is exact: 80 header bytes plus the PDU. The result is cut at the write
        // position, so a builder that wrote too little would show up as a shorter frame.
        CByteStream s(size_t(80 + pdu.size()));
        EXPECT_EQ(WriteControlFrame(s, pdu.empty() ? nullptr : pdu.data(), uint32_t(pdu.size())), 0);
        return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetCurPos());
    };
    // In each golden frame word 2 is word 0 plus word 1, and word 3 is word 2 less 80. With a PDU
    // of 8 bytes that is 750910 + 8 = 750918 (000B7546) and 750838 (000B74F6).
    const struct {
        const char* what;
        std::function<std::vector<uint8_t>()> build;
        std::string golden;
    } cases[] = {
        { "empty control frame", [&] { return control({}); },
            "000B753E 00000000 000B753E 000B74EE 00000001 00000001 00000000 " + Minus1Words(12) + "00000000" },
        { "control frame with a PDU (1301, 42)", [&] { return control(Hex("00000515 0000002A")); },
            "000B753E 00000008 000B7546 000B74F6 00000001 00000001 00000000 " + Minus1Words(12)
                + "00000008 00000515 0000002A" },
        { "application frame",
            [] {
                // Word 1 counts only the 5 text bytes, but word 19 is 9, because the word 10000
                // (00002710) written before the text belongs to the body too.
                const uint8_t data[] = { 'h', 'e', 'l', 'l', 'o' };
                return BuildApplicationFrame(10000, data, 5);
            },
            "000B753E 00000005 000B7543 000B74F3 00000002 00000001 00000000 " + Minus1Words(12)
                + "00000009 00002710 68656C6C6F" },
        { "status report, the destination in word one",
            [&] {
                // The first report data is left unset and goes out as a zero length. The body is
                // then five words and three bytes, 23 in all, which is the 00000017 in word 19.
                StatusReportFields f;
                f.nSenderTick = 0x11223344;
                f.nRoundTripTime = 5;
                f.nMemberCheckNum = 6;
                static const uint8_t data2[] = { 'a', 'b', 'c' };
                f.pReportData2 = data2;
                f.nReportData2Length = 3;
                // inet_addr gives the address in network byte order, which a little-endian host
                // reads as 0x0100000A. That value goes into word 1, and words 2 and 3 are derived
                // from it just as from a length.
                return BuildStatusReportFrame(inet_addr("10.0.0.1"), sid, own, 2, f);
            },
            "000B753E 0100000A 010B7548 010B74F8 00000004 00000001 00000000 FFFFFFFF FFFFFFFF "
            "00000001 00000002 00000003 00000004 FFFFFFFF FFFFFFFF 00000007 00000008 00000009 "
            "00000002 00000017 "
            "11223344 00000005 00000006 00000000 00000003 616263" },
        { "notice", [&] { return BuildNoticeFrame(0, sid, own, -1, 0xAABBCCDD, 3); },
            "000B753E 00000000 000B753E 000B74EE 00000005 00000001 00000000 FFFFFFFF FFFFFFFF "
            "00000001 00000002 00000003 00000004 FFFFFFFF FFFFFFFF 00000007 00000008 00000009 "
            "FFFFFFFF 0000000C AABBCCDD 00000003 00000000" },
        // A class-3 header asking for an acknowledgement is echoed with our
        // identity, word 18 = -1 and no payload.
        { "acknowledgement",
            [&] {
                auto header = Hex("000B753E 00000042 000B7580 000B7530 00000003 00000002 00000001 00000005 "
                                  "0000000E 00000001 00000002 00000003 00000004 00000003 00000063 00000011 "
                                  "00000012 00000013 00000001 00000100");
                // The header is rewritten in place: class 3 becomes 7, words 15 to 17 change from
                // 11, 12, 13 (hex) to 7, 8, 9, and word 19 drops from 0x100 to 0. Words 0 to 3
                // keep their values, so the header check still passes.
                MakeBlockAckFrame(header.data(), own);
                return header;
            },
            "000B753E 00000042 000B7580 000B7530 00000007 00000002 00000001 00000005 0000000E "
            "00000001 00000002 00000003 00000004 00000003 00000063 00000007 00000008 00000009 "
            "FFFFFFFF 00000000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> frame = c.build();
        EXPECT_EQ(frame, Hex(c.golden));
        // Ties the builders to the receiving side: a golden frame that the header check refused
        // would be useless even if its bytes matched.
        EXPECT_TRUE(CheckFrameHeader(frame.data()));
    }
}

TEST(FrameFormat, ControlFrameNeedsRoomForItsPdu)
{
    // One byte short of the 84 that an 80-byte header and a 4-byte PDU need.
    CByteStream tooSmall(size_t(83));
    const uint8_t pdu[4] = { 0, 0, 5, 21 };
    EXPECT_EQ(WriteControlFrame(tooSmall, pdu, 4), -1);
}

TEST(FrameFormat, StatusReportReadsBack)
{
    StatusReportFields f;
    f.nSenderTick = 0x11223344;
    const uint8_t data2[] = { 'a', 'b', 'c' };
    f.pReportData2 = data2;
    f.nReportData2Length = 3;
    const auto frame = BuildStatusReportFrame(inet_addr("10.0.0.1"), SessionID { { 1, 2, 3, 4 } }, GlobalID { 7, 8, 9 },
        2, f);
    StatusReportFields back;
    // The parser takes only the body, so the 80 header bytes are stepped over first.
    ASSERT_TRUE(ParseStatusReportPayload(frame.data() + 80, frame.size() - 80, back));
    EXPECT_EQ(back.nSenderTick, 0x11223344u);
    EXPECT_EQ(back.nReportData1Length, 0u);
    // The string is built with the parsed length because the report bytes carry no terminating
    // zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.pReportData2), back.nReportData2Length), "abc");
}

TEST(FrameFormat, HeaderCheckTable)
{
    struct Case {
        uint32_t w0, w1, w2, w3, frameClass;
        bool valid;
    };
    // The sums are taken in 32 bits: 750910 + 0xFFFFFFFF gives 750909, and 80 less is 750829. In
    // the row with 750916 and 750836, words 2 and 3 agree with each other but not with word 1,
    // which calls for 750915, so the frame is refused.
    const Case cases[] = {
        { 750910, 5, 750915, 750835, 1, true },
        { 750910, 5, 750915, 750835, 99, true }, // the class is not checked
        { 750910, 0, 750910, 750830, 4, true },
        { 750910, 0xFFFFFFFFu, 750909, 750829, 1, true }, // wraps modulo 2^32
        { 750910, 0xFFFFFFF0u, 750894, 750814, 1, true },
        { 750911, 5, 750915, 750835, 1, false },          // magic
        { 750910, 5, 750916, 750836, 1, false },          // word 2
        { 750910, 5, 750915, 750836, 1, false },          // word 3
        { 750910, 5, 750915, 750915, 1, false },
        { 0, 0, 0, 0, 0, false },
    };
    for (const auto& c : cases) {
        // The words after the class stay zero, and the valid rows pass all the same.
        uint8_t h[80] = {};
        StoreBE32(h, c.w0);
        StoreBE32(h + 4, c.w1);
        StoreBE32(h + 8, c.w2);
        StoreBE32(h + 12, c.w3);
        StoreBE32(h + 16, c.frameClass);
        EXPECT_EQ(CheckFrameHeader(h), c.valid) << c.w1 << " " << c.w2 << " " << c.w3;
    }
    EXPECT_FALSE(CheckFrameHeader(nullptr));
}

TEST(FrameAssembler, ReassemblesFromOneByteChunks)
{
    std::vector<uint8_t> stream;
    // The body is 9 bytes long, matching the 9 given for word 19; if they differed, the assembler
    // would look for the next header in the wrong place.
    const auto a = MakeFrame(1, Hex("00000515 01020304 05"), 9);
    const auto b = MakeFrame(7, {}, 0); // no body: delivered without a read
    const auto c = MakeFrame(2, std::vector<uint8_t>(3000, 0x5A), 3000);
    for (const auto* f : { &a, &b, &c })
        stream.insert(stream.end(), f->begin(), f->end());

    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> got;
    CFrameAssembler assembler;
    const auto sink = [&](const CFrameHeader& h, const uint8_t* p, uint32_t n) {
        // A frame without a body may come with a null pointer and is kept as an empty vector.
        // Bodies are copied during the call because the assembler gives up their room after
        // delivery.
        got.emplace_back(h.FrameClass(), p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>());
        return true;
    };
    // Cuts the stream at every possible place, inside each header word and each body. All 3249
    // calls must return OK, including those that complete no frame.
    for (uint8_t byte : stream)
        ASSERT_EQ(assembler.Feed(&byte, 1, sink), CFrameAssembler::ASSEMBLE_OK);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, 1u);
    EXPECT_EQ(got[0].second, Hex("00000515 01020304 05"));
    EXPECT_EQ(got[1].first, 7u);
    EXPECT_TRUE(got[1].second.empty());
    EXPECT_EQ(got[2].second, std::vector<uint8_t>(3000, 0x5A));
    // The last body was used up exactly, so the assembler is waiting for a new header.
    EXPECT_TRUE(assembler.InHeaderMode());

    // The same bytes in one piece give the same frames.
    got.clear();
    CFrameAssembler whole;
    EXPECT_EQ(whole.Feed(stream.data(), stream.size(), sink), CFrameAssembler::ASSEMBLE_OK);
    EXPECT_EQ(got.size(), 3u);
}

TEST(FrameAssembler, RefusesBadHeaderAndOversizedBody)
{
    int delivered = 0;
    const auto sink = [&](const CFrameHeader&, const uint8_t*, uint32_t) {
        ++delivered;
        return true;
    };
    auto bad = MakeFrame(1, {}, 0);
    // Changes the top byte of word 0 from 00 to 40, which breaks the magic and leaves the other
    // words consistent.
    bad[0] ^= 0x40;
    CFrameAssembler a;
    EXPECT_EQ(a.Feed(bad.data(), bad.size(), sink), CFrameAssembler::ASSEMBLE_BADHEADER);
    EXPECT_TRUE(a.IsRefused());
    // A valid frame does not bring the assembler back: after a bad header, the place where the
    // next frame starts in the stream is no longer known.
    const auto good = MakeFrame(1, {}, 0);
    EXPECT_EQ(a.Feed(good.data(), good.size(), sink), CFrameAssembler::ASSEMBLE_BADHEADER); // stays refused
    EXPECT_EQ(delivered, 0);

    // The limit itself is allowed: 65536 passes and one more byte is refused.
    const std::pair<uint32_t, int> lengths[] = {
        { 65536, CFrameAssembler::ASSEMBLE_OK },
        { 65537, CFrameAssembler::ASSEMBLE_TOOLONG },
        { 0xFFFFFFFFu, CFrameAssembler::ASSEMBLE_TOOLONG },
    };
    for (const auto& [length, expected] : lengths) {
        CFrameAssembler b;
        // No body is attached and word 1 is 0, so the refusal rests on word 19 alone and comes
        // before any body byte is read.
        const auto header = MakeFrame(3, {}, length);
        EXPECT_EQ(b.Feed(header.data(), header.size(), sink), expected) << length;
    }
    EXPECT_EQ(delivered, 0); // the accepted 65536 body has not arrived
}

// A connection between frames holds no body room, whatever it received
// before: a body's room goes once the frame is delivered, and once a
// stream that ended within one says so.
TEST(FrameAssembler, LargeBodiesHoldTheirRoomOnlyWhileRead)
{
    std::vector<std::vector<uint8_t>> got;
    const auto sink = [&](const CFrameHeader&, const uint8_t* p, uint32_t n) {
        got.emplace_back(p, p + n);
        return true;
    };
    CFrameAssembler a;
    // Small bodies follow large ones, so room kept over from a larger frame would show up in the
    // exact check for 100 and 4096. The fill byte is the length modulo 256, for example 232 for
    // 65000.
    for (const uint32_t length : { 65536u, 100u, 65000u, 4096u }) {
        const auto frame = MakeFrame(2, std::vector<uint8_t>(length, uint8_t(length)), length);
        // The whole body but its last byte: its room is held while it is
        // read, a small body's no more than its size.
        ASSERT_EQ(a.Feed(frame.data(), frame.size() - 1, sink), CFrameAssembler::ASSEMBLE_OK);
        EXPECT_GE(a.BodyRoom(), length);
        if (length <= 4096) {
            EXPECT_EQ(a.BodyRoom(), length);
        }
        ASSERT_EQ(a.Feed(frame.data() + frame.size() - 1, 1, sink), CFrameAssembler::ASSEMBLE_OK);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), std::vector<uint8_t>(length, uint8_t(length)));
        EXPECT_EQ(a.BodyRoom(), 0u) << length;
    }
    // A stream that ends within a large body; its room grew with what
    // arrived, not to what the header announced.
    const auto cut = MakeFrame(2, std::vector<uint8_t>(60000, 1), 60000);
    // Only 100 of the announced 60000 body bytes arrive, so the room must still be small.
    ASSERT_EQ(a.Feed(cut.data(), FRAME_HEADER_SIZE + 100, sink), CFrameAssembler::ASSEMBLE_OK);
    EXPECT_LE(a.BodyRoom(), 4096u);
    ASSERT_EQ(a.Feed(cut.data() + FRAME_HEADER_SIZE + 100, 30000, sink), CFrameAssembler::ASSEMBLE_OK);
    // With 30100 body bytes in, the room may be up to twice that, 60200. The next check is the
    // tighter one and keeps it below the announced 60000.
    EXPECT_LE(a.BodyRoom(), 2 * 30100u);
    EXPECT_LT(a.BodyRoom(), 60000u);
    // The cut body still lacks 29900 bytes. After these two calls the assembler must take the next
    // bytes as a fresh header and not as the rest of that body.
    a.GiveBackRoom();
    a.Reset();
    EXPECT_LE(a.BodyRoom(), 4096u);
    const auto next = MakeFrame(2, std::vector<uint8_t>(10, 7), 10);
    ASSERT_EQ(a.Feed(next.data(), next.size(), sink), CFrameAssembler::ASSEMBLE_OK);
    EXPECT_EQ(got.back(), std::vector<uint8_t>(10, 7));
}

// A frame dropped within its body gives its room back at once; the rest of
// it, however it is cut, is thrown away, and the frames after it arrive.
TEST(FrameAssembler, ADroppedFrameIsSkippedAndTheNextArrives)
{
    std::vector<std::vector<uint8_t>> got;
    const auto sink = [&](const CFrameHeader&, const uint8_t* p, uint32_t n) {
        got.emplace_back(p, p + n);
        return true;
    };
    // After the drop 45080 bytes remain: 40000 of the old body, then a header and 5000 body bytes.
    // A chunk of 1 splits everything, 1000 ends the skipped part exactly at a chunk boundary, and
    // 70000 brings the skipped part and the next frame in one call.
    for (const size_t chunk : { size_t(1), size_t(1000), size_t(70000) }) {
        CFrameAssembler a;
        const auto dropped = MakeFrame(2, std::vector<uint8_t>(60000, 3), 60000);
        const auto next = MakeFrame(2, std::vector<uint8_t>(5000, 4), 5000);
        // Between frames there is nothing to drop, and the call says so by returning false.
        EXPECT_FALSE(a.DropFrame()) << "nothing to drop yet";
        ASSERT_EQ(a.Feed(dropped.data(), FRAME_HEADER_SIZE + 20000, sink), CFrameAssembler::ASSEMBLE_OK);
        EXPECT_GT(a.BodyRoom(), 0u);
        ASSERT_TRUE(a.DropFrame());
        EXPECT_EQ(a.BodyRoom(), 0u);
        std::vector<uint8_t> rest(dropped.begin() + FRAME_HEADER_SIZE + 20000, dropped.end());
        rest.insert(rest.end(), next.begin(), next.end());
        for (size_t at = 0; at < rest.size(); at += chunk) {
            const size_t n = std::min(chunk, rest.size() - at);
            ASSERT_EQ(a.Feed(rest.data() + at, n, sink), CFrameAssembler::ASSEMBLE_OK) << chunk;
            // The 5000 allowed here belong to the next frame's body; storing the 40000 skipped
            // bytes would go over it.
            EXPECT_LE(a.BodyRoom(), 5000u) << "a dropped body took room";
        }
        // The sink saw only the second frame. The list is shared by the three chunk sizes, so it
        // is cleared at the end of each round.
        ASSERT_EQ(got.size(), 1u) << chunk;
        EXPECT_EQ(got.back(), std::vector<uint8_t>(5000, 4));
        EXPECT_TRUE(a.IsBetweenFrames());
        got.clear();
    }
}

TEST(FrameFormat, StatusReportLengthsPastTheEndAreRefused)
{
    struct Case {
        std::string payload;
        bool ok;
    };
    // The payload is three words, then length A and its bytes, then length B and its bytes. For
    // the length FFFFFFFC, position 20 plus the length would wrap to 16 in 32 bits and seem to
    // fit, so this row needs a comparison that cannot wrap.
    const Case cases[] = {
        { "00000001 00000002 00000003 00000000 00000000", true },
        { "00000001 00000002 00000003 00000001 AA 00000001 BB", true },
        { "00000001 00000002 00000003 00000002 AA", false },         // A past the end
        { "00000001 00000002 00000003 00000000 00000002 BB", false }, // B past the end
        { "00000001 00000002 00000003 FFFFFFFF", false },
        { "00000001 00000002 00000003 00000000 FFFFFFFC", false },
        { "00000001 00000002", false },
        { "", false },
    };
    for (const auto& c : cases) {
        const auto bytes = Hex(c.payload);
        StatusReportFields f;
        EXPECT_EQ(ParseStatusReportPayload(bytes.data(), bytes.size(), f), c.ok) << c.payload;
    }
    NoticeFields n;
    // A notice body has three words, as in the golden frame; these 8 bytes hold only two.
    const auto shortNotice = Hex("00000001 00000002");
    EXPECT_FALSE(ParseNoticePayload(shortNotice.data(), shortNotice.size(), n));
}

TEST(FrameParsers, BoundedRandomInputNeverCrashes)
{
    // The fixed seed makes a failing round come up again when the same build is rerun.
    std::mt19937 rng(20261213);
    // The owner and the identity are handed to the sockets by address. Being declared first, they
    // are destroyed after both sockets.
    RecordingOwner owner;
    OwnIdentityBlock identity;
    CHighSocketUDP udp; // no socket: answers go nowhere
    udp.SetOwner(&identity, &owner, 3);
    CHighSocketUDP udpReports; // accepts report data and answers on loopback
    ASSERT_EQ(udpReports.CreateSocket("127.0.0.1", 0), 0);
    udpReports.SetOwner(&identity, &owner, 4);
    ASSERT_EQ(udpReports.StartSocket(CHighSocketUDP::UDPFLAG_ACCEPTREPORTDATA), 0);

    const uint32_t classes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFFFFFFu };
    size_t frames = 0;
    const auto sink = [&](const CFrameHeader&, const uint8_t* p, uint32_t n) {
        // Reads the last byte that the delivered length covers, so a memory checker would notice a
        // length running past the buffer.
        if (p && n)
            frames += p[n - 1] == 0 ? 1 : 0; // touch the last byte
        return true;
    };
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> data;
        const int shape = int(rng() % 3);
        // Lengths run from 0 to 399, so purely random input is often shorter than a header and
        // sometimes empty.
        const size_t length = rng() % 400;
        if (shape == 0) {
            data.resize(length);
            for (auto& b : data)
                b = uint8_t(rng());
        } else {
            // A valid header with hostile words and a payload of any size.
            std::vector<uint8_t> payload(length);
            for (auto& b : payload)
                b = uint8_t(rng());
            // Half of the frames announce their true body length in word 19, and the other half a
            // random one that may be far too large or too small.
            data = MakeFrame(classes[rng() % 10], payload, rng() % 2 ? uint32_t(rng()) : uint32_t(length));
            // Damages one byte from index 79 on, at most 39 further. The data is at least 80 bytes
            // here, so the divisor is at least 1; with an empty payload only index 79, the last
            // header byte, can be hit. Words 0 to 3 stay valid, so the frame gets past the header
            // check.
            if (shape == 2 && !data.empty())
                data[FRAME_HEADER_SIZE - 1 + rng() % std::min<size_t>(data.size() - 79, 40)] ^= uint8_t(rng());
            // The new size can be anything from 0 to the full length; adding 1 also keeps the
            // divisor from being zero.
            if (rng() % 4 == 0)
                data.resize(rng() % (data.size() + 1)); // truncated
        }
        udp.HandleDatagram(data.data(), data.size(), inet_addr("127.0.0.1"), htons(9));
        udpReports.HandleDatagram(data.data(), data.size(), inet_addr("127.0.0.1"), htons(9));

        // Each round needs a new assembler, because a refused one would turn away all later input.
        CFrameAssembler assembler(4096);
        size_t used = 0;
        while (used < data.size() && !assembler.IsRefused()) {
            // Chunks are 1 to 97 bytes, capped at what is left, so headers and bodies are cut at
            // changing places.
            const size_t chunk = std::min<size_t>(1 + rng() % 97, data.size() - used);
            assembler.Feed(data.data() + used, chunk, sink);
            used += chunk;
        }
        StatusReportFields f;
        // Without this test the subtraction would wrap to a huge size for data shorter than a
        // header.
        if (data.size() > 80)
            ParseStatusReportPayload(data.data() + 80, data.size() - 80, f);
    }
    // Without this check the run would also pass if every input had been turned away before
    // reaching the deeper parsers.
    EXPECT_GT(owner.Count(0), 0u); // well-formed frames did get through
}
