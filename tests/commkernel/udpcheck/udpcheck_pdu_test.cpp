// Wire layout of the UDP check PDUs, and the readers and handlers fed with
// truncated and random bytes (built with the sanitizers).
#include "commkernel/framedefs.h"
#include "commkernel/frameheader.h"
#include "commkernel/bytestream.h"
#include "tests/commkernel/udpcheck/recordingudpcheckitems.h"
#include "commkernel/udpcheck/udpcheckpdu.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace commkernel;
using Pdu = CUDPCheckPdu;

namespace {

using Bytes = std::vector<uint8_t>;

// Compares the bytes themselves, since a writer and a reader with the same mistake would still
// agree with each other.
TEST(UdpCheckPdu, AddressesAndPortsGoOutByteReversed)
{
    const Bytes seen = Pdu::SeenSourcePdu(PDUTYPE_UDPCHECK_WANIPCHECK_RESPONSE, { Ip("10.1.2.3"), Port(5000) });
    const Bytes expected { 0, 0, 0x05, 0x7C, 0, 0, 0, 0, 0x03, 0x02, 0x01, 0x0A, 0x88, 0x13 };
    EXPECT_EQ(seen, expected);

    Pdu::SeenSourceResponse back;
    // The readers take the body, so the type word is skipped here and in the tests below.
    ASSERT_TRUE(Pdu::ReadSeenSource(seen.data() + 4, seen.size() - 4, back));
    EXPECT_EQ(back.seen.addr, Ip("10.1.2.3"));
    EXPECT_EQ(back.seen.port, Port(5000));
}

// Pins the length of each PDU, including the failure forms, which don't all behave alike.
TEST(UdpCheckPdu, SizesOfEveryPdu)
{
    const Pdu::Endpoint e { Ip("192.0.2.1"), Port(1) };
    Pdu::ServerPorts ports;
    ports.ports = { Port(10), Port(11), Port(12) };
    // With a failure result the resource answer shrinks from 26 bytes to 8, and the scout answer
    // from 34 to 12. The different-IP answer keeps its 18 bytes either way. The port list response
    // grows by 2 bytes for each port, so three ports make 34.
    const struct {
        Bytes pdu;
        size_t size;
    } cases[] = {
        { Pdu::ResourceRequest(), 8 },
        { Pdu::ResourceResponsePdu({ 0, e, e, e }), 26 },
        { Pdu::ResourceResponsePdu({ -15, e, e, e }), 8 },
        { Pdu::PlainRequest(PDUTYPE_UDPCHECK_SECONDCHECK_REQUEST), 8 },
        { Pdu::SeenSourcePdu(PDUTYPE_UDPCHECK_THIRDCHECK_RESPONSE, e), 14 },
        { Pdu::TryRequestPdu(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_REQUEST, 1), 12 },
        { Pdu::TellDiffIpSendPdu({ 1, e, e }), 20 },
        { Pdu::DiffIpResponsePdu({ 0, 1, e }), 18 },
        { Pdu::DiffIpResponsePdu({ -5, 1, e }), 18 },
        { Pdu::OtherCheckResponsePdu(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK0_RESPONSE, { 0, 1, e }), 18 },
        { Pdu::OtherCheckResponsePdu(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK1_RESPONSE, { -5, 1, e }), 8 },
        { Pdu::ScoutTellRequest(1), 8 },
        { Pdu::SendScoutRequestPdu({ 5, 1, e.addr, e }), 22 },
        { Pdu::ScoutDataPdu(1), 8 },
        { Pdu::SendScoutResponsePdu({ 5, 1, e.addr, e.port, e, e }), 30 },
        { Pdu::TellSendScoutResponsePdu({ 0, 1, e, e, e, 5 }), 34 },
        { Pdu::TellSendScoutResponsePdu({ -5, 1, e, e, e, 5 }), 12 },
        { Pdu::GetWanPortRequestPdu({ 1, e, 5, e }), 24 },
        { Pdu::GetWanPortInfoPdu({ 1, 5, e, e }), 24 },
        { Pdu::GetWanPortResponsePdu({ 1, e }), 14 },
        { Pdu::ServerPortsRequestPdu(ports), 24 },
        { Pdu::ServerPortsResponsePdu(ports), 28 + 2 * 3 },
        { Pdu::LinkAnnouncePdu(GlobalID { 3, 0, 1 }, 4), 72 },
        { Pdu::LinkAnswerPdu(SessionID {}, GlobalID { 3, 0, 1 }), 56 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pdu.size(), c.size) << "PDU type " << LoadBE32(c.pdu.data());
}

// Covers the two PDUs that link servers, in both the fields the readers return and the fixed
// words.
TEST(UdpCheckPdu, LinkPairCarriesTheMarkWords)
{
    const Bytes announce = Pdu::LinkAnnouncePdu(GlobalID { 3, 7, 9 }, 4);
    Pdu::LinkAnnounce a;
    ASSERT_TRUE(Pdu::ReadLinkAnnounce(announce.data() + 4, announce.size() - 4, a));
    EXPECT_EQ(a.sender, (GlobalID { 3, 7, 9 }));
    EXPECT_EQ(a.memberIndex, 4);
    EXPECT_EQ(a.word1, 2);
    EXPECT_EQ(a.word2, 2);
    // Offset 52 counts from the type word, so this is body offset 48. It lies beyond the 40 bytes
    // the reader asks for, so it is checked in the raw bytes.
    EXPECT_EQ(int32_t(LoadBE32(announce.data() + 52)), -1);

    const Bytes answer = Pdu::LinkAnswerPdu(SessionID { { 1, 2, 3, 4 } }, GlobalID { 3, 0, 5 });
    Pdu::LinkAnswer b;
    ASSERT_TRUE(Pdu::ReadLinkAnswer(answer.data() + 4, answer.size() - 4, b));
    EXPECT_EQ(b.sessionID, (SessionID { { 1, 2, 3, 4 } }));
    EXPECT_EQ(b.server, (GlobalID { 3, 0, 5 }));
    // The answer carries no member index, so the field reads -1, unlike the 4 in the announcement.
    EXPECT_EQ(b.memberIndex, -1);
    EXPECT_EQ(b.lastWord, 2);
}

TEST(UdpCheckPdu, ControlFrameHeader)
{
    const Bytes payload = Pdu::ResourceRequest();
    const Bytes frame = Pdu::ControlFrame(payload, GlobalID { 1, 2, 3 });
    // An 80-byte frame header before the 8 bytes of payload. The header's own payload length
    // counts the 8 alone.
    ASSERT_EQ(frame.size(), 88u);
    CFrameHeader h;
    ASSERT_TRUE(h.Parse(frame.data(), frame.size()));
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(h.FrameClass(), uint32_t(FRAMECLASS_CONTROLPDU));
    EXPECT_EQ(h.PayloadLength(), 8u);
    EXPECT_EQ(h.GetSender(), (GlobalID { 1, 2, 3 }));
}

// Every reader with the body of a well-formed PDU: each shorter prefix of
// the fixed part is refused.
TEST(UdpCheckPdu, TruncatedBodiesAreRefused)
{
    const Pdu::Endpoint e { Ip("192.0.2.1"), Port(1) };
    Pdu::ServerPorts ports;
    ports.ports = { Port(10), Port(11) };
    using Reader = std::function<bool(const uint8_t*, size_t)>;
    // Each reader fills a struct of its own, so a lambda wraps it into one common signature and
    // drops the output. What counts here is whether the length is accepted.
    const struct {
        Bytes pdu;
        Reader read;
    } cases[] = {
        { Pdu::ResourceResponsePdu({ 0, e, e, e }), [](auto p, auto n) { Pdu::ResourceResponse o; return Pdu::ReadResourceResponse(p, n, o); } },
        { Pdu::SeenSourcePdu(1404, e), [](auto p, auto n) { Pdu::SeenSourceResponse o; return Pdu::ReadSeenSource(p, n, o); } },
        { Pdu::TryRequestPdu(1409, 1), [](auto p, auto n) { Pdu::TryRequest o; return Pdu::ReadTryRequest(p, n, o); } },
        { Pdu::TellDiffIpSendPdu({ 1, e, e }), [](auto p, auto n) { Pdu::TellDiffIpSendResponse o; return Pdu::ReadTellDiffIpSend(p, n, o); } },
        { Pdu::DiffIpResponsePdu({ 0, 1, e }), [](auto p, auto n) { Pdu::ProtectLevelResponse o; return Pdu::ReadDiffIpResponse(p, n, o); } },
        { Pdu::OtherCheckResponsePdu(1413, { 0, 1, e }), [](auto p, auto n) { Pdu::ProtectLevelResponse o; return Pdu::ReadOtherCheckResponse(p, n, o); } },
        { Pdu::SendScoutRequestPdu({ 5, 1, e.addr, e }), [](auto p, auto n) { Pdu::SendScoutRequest o; return Pdu::ReadSendScoutRequest(p, n, o); } },
        { Pdu::SendScoutResponsePdu({ 5, 1, e.addr, e.port, e, e }), [](auto p, auto n) { Pdu::SendScoutResponse o; return Pdu::ReadSendScoutResponse(p, n, o); } },
        { Pdu::TellSendScoutResponsePdu({ 0, 1, e, e, e, 5 }), [](auto p, auto n) { Pdu::TellSendScoutResponse o; return Pdu::ReadTellSendScoutResponse(p, n, o); } },
        { Pdu::GetWanPortRequestPdu({ 1, e, 5, e }), [](auto p, auto n) { Pdu::GetWanPortRequest o; return Pdu::ReadGetWanPortRequest(p, n, o); } },
        { Pdu::GetWanPortInfoPdu({ 1, 5, e, e }), [](auto p, auto n) { Pdu::GetWanPortInfo o; return Pdu::ReadGetWanPortInfo(p, n, o); } },
        { Pdu::GetWanPortResponsePdu({ 1, e }), [](auto p, auto n) { Pdu::GetWanPortResponse o; return Pdu::ReadGetWanPortResponse(p, n, o); } },
        { Pdu::ServerPortsRequestPdu(ports), [](auto p, auto n) { Pdu::ServerPorts o; return Pdu::ReadServerPortsRequest(p, n, o); } },
        { Pdu::ServerPortsResponsePdu(ports), [](auto p, auto n) { Pdu::ServerPorts o; return Pdu::ReadServerPortsResponse(p, n, o); } },
        { Pdu::LinkAnnouncePdu(GlobalID {}, 0), [](auto p, auto n) { Pdu::LinkAnnounce o; return Pdu::ReadLinkAnnounce(p, n, o); } },
        { Pdu::LinkAnswerPdu(SessionID {}, GlobalID {}), [](auto p, auto n) { Pdu::LinkAnswer o; return Pdu::ReadLinkAnswer(p, n, o); } },
    };
    for (const auto& c : cases) {
        // Names the PDU type in a failure message, as the table has no names.
        SCOPED_TRACE(LoadBE32(c.pdu.data()));
        const size_t body = c.pdu.size() - 4;
        // A copy of exactly n bytes, so the sanitizer sees any over-read.
        for (size_t n = 0; n <= body; ++n) {
            Bytes cut(c.pdu.begin() + 4, c.pdu.begin() + 4 + long(n));
            // 1301 is read as far as the link needs; the try word of 1409,
            // 1412 and 1414 is followed by a word nobody reads.
            const size_t needed = c.pdu.size() == 72 ? 40 : LoadBE32(c.pdu.data()) == 1409 ? 4 : body;
            // A seen-source body has 10 bytes, so 0 to 9 are refused and 10 is taken. The link
            // announcement has 68 but is taken from 40 on, and a 1409 request has 8 but is taken
            // from 4 on.
            const bool wanted = n >= needed;
            // Length 0 is passed with a null pointer, so a reader has to test the length before it
            // touches the data.
            EXPECT_EQ(c.read(cut.empty() ? nullptr : cut.data(), n), wanted) << "length " << n;
        }
    }
}

// The count comes from the sender, so it must be checked against the bytes that are really there
// before any port is read.
TEST(UdpCheckPdu, PortListCountMustFitTheBytes)
{
    Pdu::ServerPorts r;
    r.ports = { Port(1), Port(2) };
    Bytes pdu = Pdu::ServerPortsResponsePdu(r);
    // The PDU has room for two ports, so 3 is the smallest count that doesn't fit. The large ones
    // catch 32-bit arithmetic: 28 + 2 * 0x7FFFFFFF wraps round to 26, which would seem to fit in
    // these 32 bytes.
    for (uint32_t count : { 3u, 0x7FFFFFFFu, 0xFFFFFFFFu }) {
        StoreBE32(pdu.data() + 24, count);
        Pdu::ServerPorts out;
        EXPECT_FALSE(Pdu::ReadServerPortsResponse(pdu.data() + 4, pdu.size() - 4, out)) << count;
    }
    // A smaller count than the bytes allow is accepted, and the ports left over are ignored.
    StoreBE32(pdu.data() + 24, 0);
    Pdu::ServerPorts out;
    EXPECT_TRUE(Pdu::ReadServerPortsResponse(pdu.data() + 4, pdu.size() - 4, out));
    EXPECT_TRUE(out.ports.empty());
}

// Random bodies for every PDU type the items handle, delivered to a server
// with a linked peer (so the peer-only paths run too) and to a client in
// each state. Bounded in count; the sanitizers judge the result.
TEST(UdpCheckPdu, RandomInputToReadersAndHandlers)
{
    // A fixed seed, so a failing round comes up again in the next run.
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> byte(0, 255);
    // Starts at 0 to include empty bodies, and goes up to 48 so that many of the PDUs can be
    // complete.
    std::uniform_int_distribution<int> length(0, 48);
    const uint32_t peer = Ip("127.0.0.3");

    OwnIdentityBlock identity;
    identity.SetGlobalID(GlobalID { 3, 0, 1 });
    identity.SetBC(Ip("127.0.0.1"), 0);
    RecordingServer server(&identity);
    // Recording replaces the sends alone, so the server still sets up its sockets here, on ports
    // left open by the 0.
    ASSERT_EQ(server.CreateNewHighSocketLayerInst(2, "127.0.0.1", 0), 0);
    ASSERT_EQ(server.CreateNewUDPCheckHighSockets("127.0.0.1", 0, 2), 0);
    ASSERT_EQ(server.ConnectToOtherUDPCheckServer("127.0.0.3", 19302), 0);
    // A link answer from the address and port just connected to makes the peer a linked one. The
    // connect has to come first, so that there is a peer for the answer to match.
    server.Feed(Pdu::LinkAnswerPdu(SessionID {}, GlobalID { 3, 0, 2 }), 2, peer, Port(19302));
    // Without a linked peer the rounds below would miss the paths kept for peers, and nothing else
    // would show it.
    ASSERT_EQ(int(server.PeerTable()[0].state), int(RecordingServer::PEER_LINKED));

    size_t sent = 0;
    for (int round = 0; round < 3000; ++round) {
        // Odd rounds take a type from 1401 to 1423. Even rounds are split between the link pair
        // 1301 and 1302 and the port list pair 1901 and 1902.
        const uint32_t type = (round % 2) ? 1401 + uint32_t(rng() % 23) : (rng() % 2 ? 1301 + rng() % 2 : 1901 + rng() % 2);
        Bytes body(size_t(length(rng)));
        for (auto& b : body)
            b = uint8_t(byte(rng));
        // Ranges from -1 to 6, so the handlers also meet types on sockets where they don't belong.
        const int socketNumber = int(rng() % 8) - 1;
        // About one round in three comes from an address that isn't the peer's.
        const bool stranger = rng() % 3 == 0;
        const uint32_t source = stranger ? Ip("198.51.100.1") : peer;
        server.HandleParticularControlLevelPDU(type, body.empty() ? nullptr : body.data(), uint32_t(body.size()),
            socketNumber, source, Port(19302), -1);
        // Taken in every round, so each recorded send is judged against the source that caused it.
        for (const SentPdu& s : server.Take()) {
            // What a stranger sends is answered to it or forwarded to the
            // linked peer, never sent on to an address it named.
            if (stranger) {
                EXPECT_TRUE(s.addr == source || s.addr == peer) << "type " << type << " answered with " << s.type;
            }
            ++sent;
        }

        // A new client for each round, so one round's input can't shape the state the next one
        // meets.
        RecordingClient client(&identity);
        client.SetServer(Ip("127.0.0.2"), Port(19301));
        client.StartCommItemInstanceAction();
        // Makes 0 to 39 runs without an answer. As the resource step gives up at run 17, the body
        // can meet a client that has just started, one that is waiting, or one that has failed.
        for (int runs = int(rng() % 40); runs > 0; --runs)
            client.HandleCommItemTimer();
        client.HandleParticularControlLevelPDU(type, body.empty() ? nullptr : body.data(), uint32_t(body.size()),
            socketNumber, Ip("127.0.0.2"), Port(19310), -1);
        // One more run, so that whatever the handler stored is also used by the step machine.
        client.HandleCommItemTimer();
        sent += client.Take().size();
    }
    EXPECT_GT(sent, 0u);
    // Ends the server's work while the identity it points to is still there.
    server.StopCommItemInstanceAction();
}

} // namespace
