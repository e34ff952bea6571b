// Set-up PDUs: golden bytes, refusal of short or foreign payloads, round
// trips, the server's relay form, and random input to every reader.
#include "commkernel/framedefs.h"
#include "commkernel/p2p/p2ppdu.h"
#include "commkernel/p2p/p2prouteheader.h"

#include "tests/commkernel/p2p/netorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>

using namespace commkernel;

namespace {

// Pins the byte layout of the P2P set-up PDUs and the route header by comparing the writers'
// output with hex text, then hands such bytes back to the readers. The builder functions fill
// records with mostly distinct values, so a swapped or shifted field shows up, and the hex
// constants spell the same values in wire order; a change to one side needs the matching change on
// the other. Writers emit a leading four-byte type word that readers don't take, so AfterType
// stands between them. The remaining tests vary length, type and content to find where the readers
// refuse.
std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        out.push_back(uint8_t(std::stoul(byte, nullptr, 16)));
    return out;
}

const char* const kBlockAfterType =
    "00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 "  // conference session
    "00 00 00 0a 00 00 00 0b 00 00 00 0c 00 00 00 0d "  // addressee
    "00 00 00 63 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08 " // check words
    "00 00 00 11 "                                      // flags
    "00 00 00 14 00 00 00 15 00 00 00 16 00 00 00 17 "  // sender
    "00 03 01 20 05 71 00 cb 00 00 0a 01 a8 c0 00 00 00 ff ff ff "; // NAT, WAN, port 0, LAN, port 0, mask
// 16 bytes: the sender's three GlobalID words, 20, 21 and 22, then the password word 0x01020304.
const char* const kKey = "00 00 00 14 00 00 00 15 00 00 00 16 01 02 03 04 ";
const char* const kUnit = "00 00 00 07 00 00 00 08 00 00 00 09 00 00 00 0a 01 00 00 0a 67 45 "
                          "00 00 00 0b 00 00 00 0c 00 00 00 0d 00 00 00 0e 00 00 00 0f ";
// The same 20 bytes as the check words inside kBlockAfterType; direct and relayed PDUs carry them
// without the session and addressee in front.
const char* const kCheck = "00 00 00 63 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00 08 ";
const char* const kSender = "00 00 00 14 00 00 00 15 00 00 00 16 00 00 00 17 ";

// The session key 99 appears as 00 00 00 63 in the hex constants.
P2PSessionCheckWords Check()
{
    P2PSessionCheckWords c;
    c.nSessionKey = 99;
    c.sessionID = SessionID { { 5, 6, 7, 8 } };
    return c;
}

GlobalIDExt Sender() { return GlobalIDExt { GlobalID { 20, 21, 22 }, 23 }; }
// Carries the same GlobalID as Sender(), which is why kKey and kSender begin with the same twelve
// bytes.
GlobalIDPasswd Key() { return GlobalIDPasswd { GlobalID { 20, 21, 22 }, 0x01020304 }; }

TransferUnitInfo Unit()
{
    TransferUnitInfo u;
    u.nUnitWord = 7;
    u.nIdentity[0] = 8;
    u.nIdentity[1] = 9;
    u.nIdentity[2] = 10;
    u.TransferUnitAddrNetOrder = NetAddr(10, 0, 0, 1);
    u.nTransferUnitPort = NetPort(0x4567);
    u.nFurtherWord = 11;
    for (int i = 0; i < 4; ++i)
        u.nSessionWords[i] = 12 + i;
    return u;
}

// With ports set, this is what a sender may hold; without them, it is what a reader gets back,
// since the wire form has zero in both port fields.
NetAboutInfo Info(bool withPorts)
{
    NetAboutInfo i;
    i.nNatStatus = 0x30120;
    i.ulWANAddrNetOrder = NetAddr(203, 0, 113, 5);
    i.ulLANAddrNetOrder = NetAddr(192, 168, 1, 10);
    i.ulAddrNetMaskNetOrder = NetAddr(255, 255, 255, 0);
    if (withPorts) {
        i.nWANPortNetOrder = NetPort(4000);
        i.nLANPortNetOrder = NetPort(5000);
    }
    return i;
}

// Fills the key, the unit, the flag and the local port whatever the type is, so the golden bytes
// also show that the writer leaves out what a type doesn't carry. A 1503, for example, must end
// after the key.
CP2PPdu::SetupRequest SetupOf(uint32_t type)
{
    CP2PPdu::SetupRequest r;
    r.type = type;
    r.confSessionID = SessionID { { 1, 2, 3, 4 } };
    r.dest = GlobalIDExt { GlobalID { 10, 11, 12 }, 13 };
    r.check = Check();
    r.flags = 17;
    r.sender = Sender();
    r.info = Info(true); // the ports never go out
    r.key = Key();
    r.nAssistFlag = 1;
    r.nLocalPortNetOrder = NetPort(0x1234);
    r.unit = Unit();
    return r;
}

// Both the mode and the assist flag are set for every type, but 1508 writes only the mode, 1509
// and 1512 only the flag after the key, and 1507 neither.
CP2PPdu::Direct Direct(uint32_t type)
{
    CP2PPdu::Direct d;
    d.type = type;
    d.check = Check();
    d.sender = Sender();
    d.key = Key();
    d.nMode = 2;
    d.nAssistFlag = 1;
    return d;
}

// The assist flag is 5 here, unlike the 1 in SetupOf, and the two ports differ, so the tail of a
// 1506 shows which field went where.
CP2PPdu::Relayed Relayed(uint32_t type)
{
    CP2PPdu::Relayed r;
    r.type = type;
    r.flags = 17;
    r.sender = Sender();
    r.info = Info(false);
    r.key = Key();
    r.unit = Unit();
    r.nAssistFlag = 5;
    r.nLocalPortNetOrder = NetPort(0x1234);
    r.nSeenPortNetOrder = NetPort(0xabcd);
    return r;
}

// Needs at least four bytes. The writers return an empty vector for a type they don't handle, so
// only pass PDUs of a supported type.
std::vector<uint8_t> AfterType(const std::vector<uint8_t>& pdu) { return { pdu.begin() + 4, pdu.end() }; }

} // namespace

TEST(P2PPdu, SetupRequestGoldenBytes)
{
    const std::string block = kBlockAfterType;
    struct Row {
        uint32_t type;
        std::string bytes;
    } rows[] = {
        { 1503, "00 00 05 df " + block + kKey },
        { 1505, "00 00 05 e1 " + block + kKey + "00 00 00 01 34 12" },
        { 1510, "00 00 05 e6 " + block + kKey },
        { 1513, "00 00 05 e9 " + block + kUnit },
        { 1515, "00 00 05 eb " + block + kUnit },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const auto pdu = CP2PPdu::SetupRequestPdu(SetupOf(row.type));
        EXPECT_EQ(pdu, Hex(row.bytes));
        EXPECT_EQ(pdu.size(), CP2PPdu::SetupRequestSize(row.type));
    }
    // 1507 belongs to the direct form, so the set-up writer must give nothing rather than a PDU
    // with a wrong body.
    EXPECT_TRUE(CP2PPdu::SetupRequestPdu(SetupOf(1507)).empty());
}

TEST(P2PPdu, DirectAndSmallPdusGoldenBytes)
{
    // Direct PDUs share 36 bytes after the type: check words, then sender. Only the tail depends
    // on the type.
    const std::string head = std::string(kCheck) + kSender;
    EXPECT_EQ(CP2PPdu::DirectPdu(Direct(1507)), Hex("00 00 05 e3 " + head + kKey));
    EXPECT_EQ(CP2PPdu::DirectPdu(Direct(1508)), Hex("00 00 05 e4 " + head + "00 00 00 02"));
    EXPECT_EQ(CP2PPdu::DirectPdu(Direct(1509)), Hex("00 00 05 e5 " + head + kKey + "00 00 00 01"));
    EXPECT_EQ(CP2PPdu::DirectPdu(Direct(1512)), Hex("00 00 05 e8 " + head + kKey + "00 00 00 01"));
    EXPECT_TRUE(CP2PPdu::DirectPdu(Direct(1503)).empty());
    EXPECT_EQ(CP2PPdu::AnyDataPdu(), Hex("00 00 05 dd"));
    // Negative numbers go out as 32-bit two's complement: -1 as ff ff ff ff here, and -100 as ff
    // ff ff 9c in the in-session response below.
    EXPECT_EQ(CP2PPdu::AboutResponsePdu(GlobalIDExt { GlobalID { 1, 2, 3 }, -1 }),
        Hex("00 00 05 de 00 00 00 01 00 00 00 02 00 00 00 03 ff ff ff ff"));
    EXPECT_EQ(CP2PPdu::InSessionRequestPdu({ SessionID { { 1, 2, 3, 4 } }, GlobalID { 5, 6, 7 } }),
        Hex("00 00 05 ed 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07"));
    EXPECT_EQ(CP2PPdu::InSessionResponsePdu({ -100, GlobalID { 5, 6, 7 }, -1 }),
        Hex("00 00 05 ee ff ff ff 9c 00 00 00 05 00 00 00 06 00 00 00 07 ff ff ff ff"));
}

TEST(P2PPdu, RelayedGoldenBytes)
{
    // This is the set-up block without its first 32 bytes, session and addressee. The last two
    // ports of a 1506 are the local one, 34 12, and the seen one, cd ab.
    const std::string head = std::string("00 00 05 e2 ") + kCheck + "00 00 00 11 " + kSender
        + "00 03 01 20 05 71 00 cb 00 00 0a 01 a8 c0 00 00 00 ff ff ff ";
    EXPECT_EQ(CP2PPdu::RelayedPdu(Check(), Relayed(1506)), Hex(head + kKey + "00 00 00 05 34 12 cd ab"));
    const auto apply = CP2PPdu::RelayedPdu(Check(), Relayed(1514));
    // After 4 bytes of type and 20 of check words come 82: flags 4, sender 16, address information
    // 20 and unit 42. A 1504 ends in the 16-byte key instead, which gives 56.
    ASSERT_EQ(apply.size(), 4 + 20 + 82u);
    EXPECT_EQ(std::vector<uint8_t>(apply.end() - 42, apply.end()), Hex(kUnit));
    EXPECT_EQ(CP2PPdu::RelayedPdu(Check(), Relayed(1504)).size(), 4 + 20 + 56u);
    // 1505 is the request type; its relayed partner is 1506, so the relay writer refuses it.
    EXPECT_TRUE(CP2PPdu::RelayedPdu(Check(), Relayed(1505)).empty());
}

TEST(P2PPdu, RoundTripsKeepEveryField)
{
    for (uint32_t type : { 1503u, 1505u, 1510u, 1513u, 1515u }) {
        SCOPED_TRACE(type);
        CP2PPdu::SetupRequest in = SetupOf(type), out;
        const auto body = AfterType(CP2PPdu::SetupRequestPdu(in));
        ASSERT_TRUE(CP2PPdu::ReadSetupRequest(type, body.data(), body.size(), out));
        EXPECT_EQ(out.sender, in.sender);
        // The request was built with ports set, yet they come back as zero because the writer puts
        // zero in their place.
        EXPECT_EQ(out.info, Info(false));
        EXPECT_EQ(out.check, in.check);
        EXPECT_EQ(out.dest, in.dest);
        // The tail holds either a unit or a key, so only the one that was on the wire can be
        // compared.
        if (type == 1513 || type == 1515) {
            EXPECT_EQ(out.unit, in.unit);
        } else {
            EXPECT_EQ(out.key, in.key);
        }
        if (type == 1505) {
            EXPECT_EQ(out.nAssistFlag, 1u);
            EXPECT_EQ(out.nLocalPortNetOrder, NetPort(0x1234));
        }
    }
    for (uint32_t type : { 1507u, 1508u, 1509u, 1512u }) {
        SCOPED_TRACE(type);
        CP2PPdu::Direct out;
        const auto body = AfterType(CP2PPdu::DirectPdu(Direct(type)));
        ASSERT_TRUE(CP2PPdu::ReadDirect(type, body.data(), body.size(), out));
        EXPECT_EQ(out.check, Check());
        EXPECT_EQ(out.sender, Sender());
        // 1508 carries the mode where the others carry the key, so there is no key to compare.
        if (type != 1508) {
            EXPECT_EQ(out.key, Key());
        }
    }
    for (uint32_t type : { 1504u, 1506u, 1511u, 1514u, 1516u }) {
        SCOPED_TRACE(type);
        P2PSessionCheckWords check;
        CP2PPdu::Relayed out;
        const auto body = AfterType(CP2PPdu::RelayedPdu(Check(), Relayed(type)));
        ASSERT_TRUE(CP2PPdu::ReadRelayed(type, body.data(), body.size(), check, out));
        EXPECT_EQ(check, Check());
        EXPECT_EQ(out.sender, Sender());
        EXPECT_EQ(out.info, Info(false));
    }
    CP2PPdu::InSessionResponse answer;
    const auto body = AfterType(CP2PPdu::InSessionResponsePdu({ 0, GlobalID { 1, 2, 3 }, 4 }));
    ASSERT_TRUE(CP2PPdu::ReadInSessionResponse(body.data(), body.size(), answer));
    EXPECT_EQ(answer.memberIndex, 4);
    EXPECT_EQ(answer.asked, (GlobalID { 1, 2, 3 }));
}

// The conference server keeps the type's partner, drops the 32 bytes it
// consumes and appends, for 1505, the port it saw; the addressee must read
// the sender's fields back from that.
TEST(P2PPdu, ServerRelayFormReadsBack)
{
    const auto request = CP2PPdu::SetupRequestPdu(SetupOf(1505));
    std::vector<uint8_t> relayed { 0, 0, 0x05, 0xe2 };
    // Offset 36 skips the 4-byte type, which was replaced above, and the 32 bytes of session and
    // addressee, so the copy starts at the check words.
    relayed.insert(relayed.end(), request.begin() + 36, request.end());
    const uint16_t seen = NetPort(40000);
    uint8_t seenBytes[2];
    std::memcpy(seenBytes, &seen, 2);
    // Low byte first, to match how the writer lays out the local port. Port 40000 is 0x9c40, in
    // memory 9c 40, and is appended as 40 9c; in the other order the reader would return a swapped
    // port.
    relayed.push_back(seenBytes[1]);
    relayed.push_back(seenBytes[0]);
    EXPECT_EQ(CP2PPdu::RelayedTypeOf(1505), 1506u);

    P2PSessionCheckWords check;
    CP2PPdu::Relayed out;
    const auto body = AfterType(relayed);
    ASSERT_TRUE(CP2PPdu::ReadRelayed(1506, body.data(), body.size(), check, out));
    EXPECT_EQ(check, Check());
    EXPECT_EQ(out.flags, 17u);
    EXPECT_EQ(out.sender, Sender());
    EXPECT_EQ(out.key, Key());
    EXPECT_EQ(out.nAssistFlag, 1u);
    EXPECT_EQ(out.nLocalPortNetOrder, NetPort(0x1234));
    EXPECT_EQ(out.nSeenPortNetOrder, NetPort(40000));
    // The session entity passes the same bytes from the flags word on.
    CP2PPdu::Relayed fromFlags;
    // The first 20 bytes of the body are the check words, so the flags word starts at offset 20.
    ASSERT_TRUE(CP2PPdu::ReadRelayedFromFlags(1506, body.data() + 20, body.size() - 20, fromFlags));
    EXPECT_EQ(fromFlags.nSeenPortNetOrder, out.nSeenPortNetOrder);
}

TEST(P2PPdu, ShortOrForeignPayloadsAreRefused)
{
    // Every byte is the same and the buffer is longer than any length tried, so acceptance can
    // depend only on type and length.
    std::vector<uint8_t> big(300, 0x5a);
    // The range runs past the known types at both ends. A size of 0 marks a type that doesn't
    // belong to a form, and its reader must refuse it at every length.
    for (uint32_t type = 1490; type <= 1530; ++type) {
        SCOPED_TRACE(type);
        const size_t setup = CP2PPdu::SetupRequestSize(type);
        const size_t direct = CP2PPdu::DirectSize(type);
        const size_t relayed = CP2PPdu::RelayedSize(type);
        for (size_t n = 0; n <= 200; ++n) {
            CP2PPdu::SetupRequest s;
            CP2PPdu::Direct d;
            CP2PPdu::Relayed r;
            P2PSessionCheckWords c;
            // Set-up and direct sizes include the type word, which readers don't get, hence n + 4:
            // a 1503 of 112 bytes is accepted from 108 on. Relayed sizes count from the flags
            // word, so ReadRelayed needs 20 more for the check words: for a 1504, 56 and 76. Extra
            // bytes at the end are accepted.
            EXPECT_EQ(CP2PPdu::ReadSetupRequest(type, big.data(), n, s), setup != 0 && n + 4 >= setup) << n;
            EXPECT_EQ(CP2PPdu::ReadDirect(type, big.data(), n, d), direct != 0 && n + 4 >= direct) << n;
            EXPECT_EQ(CP2PPdu::ReadRelayedFromFlags(type, big.data(), n, r), relayed != 0 && n >= relayed) << n;
            EXPECT_EQ(CP2PPdu::ReadRelayed(type, big.data(), n, c, r), relayed != 0 && n >= relayed + 20) << n;
        }
    }
    for (size_t n = 0; n <= 40; ++n) {
        GlobalIDExt a;
        CP2PPdu::InSessionRequest q;
        CP2PPdu::InSessionResponse p;
        // The minimum is the sum of the 32-bit words in each body: four, seven and five, so 16, 28
        // and 20 bytes.
        EXPECT_EQ(CP2PPdu::ReadAboutResponse(big.data(), n, a), n >= 16) << n;
        EXPECT_EQ(CP2PPdu::ReadInSessionRequest(big.data(), n, q), n >= 28) << n;
        EXPECT_EQ(CP2PPdu::ReadInSessionResponse(big.data(), n, p), n >= 20) << n;
    }
    CP2PPdu::SetupRequest s;
    CP2PPdu::Relayed r;
    P2PSessionCheckWords c;
    GlobalIDExt a;
    // The lengths given here would be enough, so the refusal comes from the null pointer alone.
    EXPECT_FALSE(CP2PPdu::ReadSetupRequest(1503, nullptr, 200, s));
    EXPECT_FALSE(CP2PPdu::ReadRelayed(1504, nullptr, 200, c, r));
    EXPECT_FALSE(CP2PPdu::ReadAboutResponse(nullptr, 16, a));
}

// A refused read leaves the caller's record as it was.
TEST(P2PPdu, RefusedReadLeavesOutputUntouched)
{
    // The body is that of a 1507, 52 bytes, while a 1509 needs 56: everything up to the key is
    // there and only the assist flag is missing. A reader that filled the record before checking
    // the length could have changed it by then.
    CP2PPdu::Direct d = Direct(1509);
    const auto body = AfterType(CP2PPdu::DirectPdu(Direct(1507)));
    EXPECT_FALSE(CP2PPdu::ReadDirect(1509, body.data(), body.size(), d));
    EXPECT_EQ(d.nAssistFlag, 1u);
    EXPECT_EQ(d.type, 1509u);
}

TEST(P2PPdu, RandomInputNeverReadsPastTheEnd)
{
    // A fixed seed repeats the same inputs on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(1501);
    std::uniform_int_distribution<int> byte(0, 255);
    // Close around the known types, so that a good share of the inputs gets past the type check
    // and reaches the length check and field reads.
    std::uniform_int_distribution<uint32_t> type(1500, 1519);
    std::uniform_int_distribution<size_t> length(0, 160);
    size_t accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const size_t n = length(rng);
        // Exactly n bytes on the heap, so AddressSanitizer sees any overrun.
        std::unique_ptr<uint8_t[]> data(new uint8_t[n ? n : 1]);
        for (size_t k = 0; k < n; ++k)
            data[k] = uint8_t(byte(rng));
        const uint32_t t = type(rng);
        CP2PPdu::SetupRequest s;
        CP2PPdu::Direct d;
        CP2PPdu::Relayed r;
        P2PSessionCheckWords c;
        GlobalIDExt a;
        CP2PPdu::InSessionRequest q;
        CP2PPdu::InSessionResponse p;
        // Each reader adds 1 when it accepts. Without the final check on the sum, the test would
        // also pass if every input were refused at once and no field were ever read.
        accepted += CP2PPdu::ReadSetupRequest(t, data.get(), n, s);
        accepted += CP2PPdu::ReadDirect(t, data.get(), n, d);
        accepted += CP2PPdu::ReadRelayed(t, data.get(), n, c, r);
        accepted += CP2PPdu::ReadRelayedFromFlags(t, data.get(), n, r);
        accepted += CP2PPdu::ReadAboutResponse(data.get(), n, a);
        accepted += CP2PPdu::ReadInSessionRequest(data.get(), n, q);
        accepted += CP2PPdu::ReadInSessionResponse(data.get(), n, p);
    }
    EXPECT_GT(accepted, 0u);
}

TEST(P2PRouteHeader, GoldenBytesAndRoundTrip)
{
    CP2PRouteHeader h;
    h.origin = GlobalID { 1, 2, 3 };
    // On the wire an item count, the origin and the hop count take 20 bytes, and each hop 24: its
    // first word, a zero word, the GlobalID and the index. Two hops make 68 bytes.
    h.hops = { { 1, GlobalID { 4, 5, 6 }, 0 }, { 3, GlobalID { 7, 8, 9 }, 12 } };
    const auto bytes = h.Write();
    EXPECT_EQ(bytes,
        Hex("00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 02 "
            "00 00 00 01 00 00 00 00 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 00 "
            "00 00 00 03 00 00 00 00 00 00 00 07 00 00 00 08 00 00 00 09 00 00 00 0c"));
    CP2PRouteHeader back;
    ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(back.origin, h.origin);
    EXPECT_EQ(back.hops, h.hops);
    // FindHop returns the position in the list, here 1 for the second hop, and not the index
    // stored in the hop, which is 12. The whole GlobalID must match.
    EXPECT_EQ(back.FindHop(GlobalID { 7, 8, 9 }), 1);
    EXPECT_EQ(back.FindHop(GlobalID { 7, 8, 10 }), -1);
    // Five hops are one more than a header may name, so the writer returns nothing rather than a
    // shortened list.
    h.hops.resize(5);
    EXPECT_TRUE(h.Write().empty());
}

TEST(P2PRouteHeader, CountsBeyondTheBytesAreRefused)
{
    // The refused rows end too early or carry a count that is zero, above four or far beyond the
    // bytes present. The last row has an item count of 1, so the reader must step over the aa
    // bytes before it finds the origin.
    struct Row {
        const char* bytes;
        bool ok;
    } rows[] = {
        { "", false },
        { "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03", false },                       // no count
        { "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 00", false },           // no hop
        { "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01", false },           // hop missing
        { "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 05", false },           // five hops
        { "ff ff ff ff 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01", false },           // huge item count
        { "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 ff ff ff ff", false },           // huge hop count
        { "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 "
          "00 00 00 01 00 00 00 00 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 00", true },
        { "00 00 00 01 aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa "
          "00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 "
          "00 00 00 01 00 00 00 00 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 00", true },
    };
    for (const Row& row : rows) {
        const auto bytes = Hex(row.bytes);
        CP2PRouteHeader h;
        // data() of an empty vector may be null. The literal supplies a valid pointer, so the
        // first row tests a length of zero and not a null pointer.
        EXPECT_EQ(h.Read(bytes.empty() ? reinterpret_cast<const uint8_t*>("") : bytes.data(), bytes.size()), row.ok)
            << row.bytes;
        // Every shorter prefix of an accepted header is refused.
        if (row.ok) {
            // The accepted rows end exactly with their last hop, so cutting even one byte must
            // lead to refusal.
            for (size_t n = 0; n < bytes.size(); ++n)
                EXPECT_FALSE(h.Read(bytes.data(), n)) << n;
        }
    }
}

TEST(P2PRouteHeader, RandomInputNeverReadsPastTheEnd)
{
    std::mt19937 rng(2117);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 140);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const size_t n = length(rng);
        std::unique_ptr<uint8_t[]> data(new uint8_t[n ? n : 1]);
        for (size_t k = 0; k < n; ++k)
            data[k] = uint8_t(byte(rng));
        // Small counts so that some inputs are accepted.
        if (n >= 20) {
            // Keeps the first word, the item count, at 0 or 1. When it is 0, bytes 16 to 19 are
            // the hop count, held to 0 through 7 so that both permitted and excessive counts
            // occur. Fully random counts would nearly always be refused before any hop was read.
            data[0] = data[1] = data[2] = 0;
            data[3] &= 1;
            data[16] = data[17] = data[18] = 0;
            data[19] &= 7;
        }
        CP2PRouteHeader h;
        accepted += h.Read(data.get(), n);
    }
    // Shows that some inputs got through to the hop reads, so the run exercised more than the
    // early refusals.
    EXPECT_GT(accepted, 0);
}
