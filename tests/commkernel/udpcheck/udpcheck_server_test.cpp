// The check server's handlers and timer, driven directly: its sockets are
// bound on loopback but what it sends is recorded, and its clock is moved
// by hand.
#include "tests/commkernel/manualclock.h"
#include "commkernel/framedefs.h"
#include "commkernel/bytestream.h"
#include "tests/commkernel/udpcheck/recordingudpcheckitems.h"
#include "commkernel/udpcheck/udpcheckpdu.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace commkernel;
using Pdu = CUDPCheckPdu;
using Server = CUDPCheckServerCommItemInst;
using Bytes = std::vector<uint8_t>;

namespace {

// Ip gives network byte order, since its result goes into s_addr unchanged further down. Ports are
// held in network order too and need ntohs before they are compared by size.
const uint32_t kClient = Ip("192.0.2.50");
const uint16_t kClientPort = Port(40000);

// One server under test with its link socket, number 2, and two check sockets, which the tests
// address as 5 and 6. The link port 19302 is only what the tests claim when they feed datagrams,
// as the sockets here are created with port 0.
struct TestServer {
    explicit TestServer(const char* address, int unitId = 1)
        : own(Ip(address))
    {
        identity.SetGlobalID(GlobalID { 3, 0, unitId });
        identity.SetBC(own, 0xFFFFFFFFu);
        // EXPECT is used because the return inside ASSERT does not compile in a constructor; a
        // socket that fails to open is reported and the test goes on.
        EXPECT_EQ(item.CreateNewHighSocketLayerInst(2, address, 0), 0);
        EXPECT_EQ(item.CreateNewUDPCheckHighSockets(address, 0, 2), 0);
        EXPECT_EQ(item.CreateNewConnectOtherHighSocket(address, 0), 0);
    }
    // The item points to identity and clock. It is declared after them, so it is stopped and
    // destroyed while both still exist.
    ~TestServer() { item.StopCommItemInstanceAction(); }

    // Links a peer by answering the announcement, and gives it check ports.
    void LinkPeer(const char* peer, uint16_t linkPort, std::vector<uint16_t> ports, int unitId = 2)
    {
        ASSERT_EQ(item.ConnectToOtherUDPCheckServer(peer, linkPort), 0);
        item.Feed(Pdu::LinkAnswerPdu(SessionID {}, GlobalID { 3, 0, unitId }), 2, Ip(peer), Port(linkPort));
        // Take hands over and clears what was sent so far: the announcement from connecting and,
        // last, the port request that the accepted answer set off.
        const auto sent = item.Take();
        ASSERT_FALSE(sent.empty());
        const SentPdu& ask = sent.back();
        ASSERT_EQ(ask.type, uint32_t(PDUTYPE_UDPCHECK_SERVERPORTS_REQUEST));
        Pdu::ServerPorts r;
        ASSERT_TRUE(Pdu::ReadServerPortsRequest(ask.Body(), ask.BodyLength(), r));
        // The response is the request read back with ports added, since one whose echoed words
        // differ from the request is dropped.
        r.ports = std::move(ports);
        item.Feed(Pdu::ServerPortsResponsePdu(r), 2, Ip(peer), Port(linkPort));
    }

    uint32_t own;
    ManualClock clock;
    OwnIdentityBlock identity;
    RecordingServer item { &identity, &clock };
};

// Reports a count other than one, but still returns the first datagram, or a blank one so that an
// empty list is not indexed.
SentPdu Only(std::vector<SentPdu> sent)
{
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? SentPdu {} : sent[0];
}

TEST(UdpCheckServer, WithoutPeersEveryRelayedCheckFails)
{
    TestServer s("127.0.0.4");
    s.item.Feed(Pdu::ResourceRequest(), Server::SOCKETNUMBER_MAIN, kClient, kClientPort);
    SentPdu a = Only(s.item.Take());
    EXPECT_EQ(a.type, uint32_t(PDUTYPE_UDPCHECK_RESOURCE_RESPONSE));
    EXPECT_EQ(a.socketNumber, Server::SOCKETNUMBER_MAIN);
    // Eight bytes hold the type and the result, so a refusal carries no endpoints.
    EXPECT_EQ(a.payload.size(), 8u);
    EXPECT_EQ(int32_t(LoadBE32(a.Body())), -15);

    // This check needs a server at another address, so it fails with -5, while the resource answer
    // above has its own code, -15.
    s.item.Feed(Pdu::TryRequestPdu(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_REQUEST, 1), 5, kClient, kClientPort);
    a = Only(s.item.Take());
    EXPECT_EQ(a.type, uint32_t(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_RESPONSE));
    EXPECT_EQ(int32_t(LoadBE32(a.Body())), -5);
    EXPECT_EQ(a.addr, kClient);

    s.item.Feed(Pdu::ScoutTellRequest(2), 6, kClient, kClientPort);
    a = Only(s.item.Take());
    EXPECT_EQ(a.type, uint32_t(PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_RESPONSE));
    EXPECT_EQ(a.socketNumber, 6);
    EXPECT_EQ(a.payload.size(), 12u);
    EXPECT_EQ(int32_t(LoadBE32(a.Body())), -5);
    EXPECT_EQ(LoadBE32(a.Body() + 4), 2u);
}

TEST(UdpCheckServer, ResourceAnswerRotatesOverCheckSocketsAndNamesThePeer)
{
    TestServer s("127.0.0.4");
    s.LinkPeer("127.0.0.5", 19302, { Port(6000), Port(6001) });
    // Two check sockets and four requests, so a rotation passes its end and starts again. Each
    // answer must name two different sockets of this server; which one comes first is left open.
    for (int i = 0; i < 4; ++i) {
        s.item.Feed(Pdu::ResourceRequest(), Server::SOCKETNUMBER_MAIN, kClient, kClientPort);
        const SentPdu a = Only(s.item.Take());
        Pdu::ResourceResponse r;
        ASSERT_TRUE(Pdu::ReadResourceResponse(a.Body(), a.BodyLength(), r));
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.udpCheck.addr, s.own);
        EXPECT_EQ(r.otherUdpCheck.addr, s.own);
        EXPECT_NE(r.udpCheck.port, r.otherUdpCheck.port);
        EXPECT_EQ(r.diffIpUdpCheck.addr, Ip("127.0.0.5"));
        EXPECT_TRUE(r.diffIpUdpCheck.port == Port(6000) || r.diffIpUdpCheck.port == Port(6001));
    }
    const auto ports = s.item.CheckSocketPorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_NE(ports[0], ports[1]);
}

TEST(UdpCheckServer, AnswersComeFromTheRightSocket)
{
    TestServer s("127.0.0.4");
    // For these three requests the answer has the next type number, leaves by the socket that was
    // asked, and reports the source address and port the server saw.
    for (uint32_t type : { 1403u, 1405u, 1407u }) {
        s.item.Feed(Pdu::PlainRequest(type), 6, kClient, kClientPort);
        const SentPdu a = Only(s.item.Take());
        EXPECT_EQ(a.type, type + 1);
        EXPECT_EQ(a.socketNumber, 6);
        Pdu::SeenSourceResponse r;
        ASSERT_TRUE(Pdu::ReadSeenSource(a.Body(), a.BodyLength(), r));
        EXPECT_EQ(r.seen, (Pdu::Endpoint { kClient, kClientPort }));
        // Not on the main or link socket, nor on a check socket that does not exist.
        for (int socketNumber : { 1, 2, 7, -3 })
            s.item.Feed(Pdu::PlainRequest(type), socketNumber, kClient, kClientPort);
        EXPECT_TRUE(s.item.Take().empty());
    }
    // These two are answered from a different check socket: asked on 5, the server replies from 6.
    // The request's number 3 comes back in the answer.
    for (uint32_t type : { 1412u, 1414u }) {
        s.item.Feed(Pdu::TryRequestPdu(type, 3), 5, kClient, kClientPort);
        SentPdu a = Only(s.item.Take());
        EXPECT_EQ(a.socketNumber, 6) << "another check socket than the one asked";
        Pdu::ProtectLevelResponse r;
        ASSERT_TRUE(Pdu::ReadOtherCheckResponse(a.Body(), a.BodyLength(), r));
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.tryNumber, 3u);
        // Unlike the plain requests, these are also taken on the main socket, and then either
        // check socket may answer.
        s.item.Feed(Pdu::TryRequestPdu(type, 3), 1, kClient, kClientPort);
        a = Only(s.item.Take());
        EXPECT_GE(a.socketNumber, 5);
    }
}

TEST(UdpCheckServer, LinkProtocolOverTime)
{
    TestServer s("127.0.0.4");
    const uint32_t peer = Ip("127.0.0.5");
    ASSERT_EQ(s.item.ConnectToOtherUDPCheckServer("127.0.0.5", 19302), 0);
    // The same address with another port is refused with -100, so a peer is known by its address
    // alone. The refused call sends nothing, as the single announcement below shows.
    EXPECT_EQ(s.item.ConnectToOtherUDPCheckServer("127.0.0.5", 19399), -100);
    SentPdu a = Only(s.item.Take());
    EXPECT_EQ(a.type, uint32_t(PDUTYPE_MEMBERINFOANNOUNCE_REQUEST));
    EXPECT_EQ(a.socketNumber, Server::SOCKETNUMBER_LINK);
    EXPECT_EQ(a.payload.size(), 72u);

    // Unanswered: repeated at every run once 1500 ms have passed.
    s.clock.Advance(1000);
    // At 1000 ms the wait of 1500 is not over. The runs at 2000, 3000 and 4000 ms each announce,
    // though only 1000 ms lie between them, so the wait counts from the first announcement and not
    // from the latest.
    s.item.HandleCommItemTimer();
    EXPECT_TRUE(s.item.Take().empty());
    for (int i = 0; i < 3; ++i) {
        s.clock.Advance(1000);
        s.item.HandleCommItemTimer();
        EXPECT_EQ(Only(s.item.Take()).type, uint32_t(PDUTYPE_MEMBERINFOANNOUNCE_REQUEST));
    }

    // An answer from another port, or a stranger, links nothing.
    s.item.Feed(Pdu::LinkAnswerPdu(SessionID {}, GlobalID { 3, 0, 2 }), 2, peer, Port(19399));
    s.item.Feed(Pdu::LinkAnswerPdu(SessionID {}, GlobalID { 3, 0, 2 }), 2, Ip("198.51.100.1"), Port(19302));
    EXPECT_EQ(int(s.item.PeerTable()[0].state), int(Server::PEER_LINKING));
    EXPECT_TRUE(s.item.Take().empty());

    s.item.Feed(Pdu::LinkAnswerPdu(SessionID {}, GlobalID { 3, 0, 2 }), 2, peer, Port(19302));
    EXPECT_EQ(int(s.item.PeerTable()[0].state), int(Server::PEER_LINKED));
    a = Only(s.item.Take());
    ASSERT_EQ(a.type, uint32_t(PDUTYPE_UDPCHECK_SERVERPORTS_REQUEST));
    Pdu::ServerPorts ask;
    ASSERT_TRUE(Pdu::ReadServerPortsRequest(a.Body(), a.BodyLength(), ask));

    // A 1902 with a wrong GlobalID or index is dropped; an empty list keeps
    // the peer linked and makes the resource answer fail.
    Pdu::ServerPorts wrong = ask;
    // One echoed word is changed, and a port is put in the list so that accepting this response
    // would show up in checkPorts.
    wrong.echo[2] = 99;
    wrong.ports = { Port(1) };
    s.item.Feed(Pdu::ServerPortsResponsePdu(wrong), 2, peer, Port(19302));
    // The unchanged request has the right echo and no ports, so it serves as a valid response with
    // an empty list.
    s.item.Feed(Pdu::ServerPortsResponsePdu(ask), 2, peer, Port(19302));
    EXPECT_EQ(int(s.item.PeerTable()[0].state), int(Server::PEER_LINKED));
    EXPECT_TRUE(s.item.PeerTable()[0].checkPorts.empty());
    s.item.Feed(Pdu::ResourceRequest(), 1, kClient, kClientPort);
    // The code is the one given with no peer at all: a linked peer without ports cannot serve as
    // the other address.
    EXPECT_EQ(int32_t(LoadBE32(Only(s.item.Take()).Body())), -15);

    // Port requests go out on every 31st run.
    int asks = 0;
    // Any 62 runs in a row contain exactly two multiples of 31, so the four timer runs made
    // earlier do not matter. The 62 seconds that pass stay below the 150 after which the link
    // lapses.
    for (int run = 0; run < 62; ++run) {
        s.clock.Advance(1000);
        s.item.HandleCommItemTimer();
        for (const SentPdu& p : s.item.Take())
            asks += p.type == PDUTYPE_UDPCHECK_SERVERPORTS_REQUEST ? 1 : 0;
    }
    EXPECT_EQ(asks, 2);

    // No refresh for 150 s: linking again, announcements resume.
    s.clock.Advance(150000);
    s.item.HandleCommItemTimer();
    EXPECT_EQ(int(s.item.PeerTable()[0].state), int(Server::PEER_LINKING));
    s.item.Take();
    s.clock.Advance(1500);
    s.item.HandleCommItemTimer();
    EXPECT_EQ(Only(s.item.Take()).type, uint32_t(PDUTYPE_MEMBERINFOANNOUNCE_REQUEST));
}

TEST(UdpCheckServer, PeerTableLimits)
{
    TestServer s("127.0.0.4");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.item.ConnectToOtherUDPCheckServer(("127.0.1." + std::to_string(i + 1)).c_str(), 19302), 0);
    EXPECT_EQ(s.item.ConnectToOtherUDPCheckServer("127.0.1.11", 19302), -110);
    // The table is still full here, yet the result is -1 and not -110: the address is parsed
    // before room is looked for.
    EXPECT_EQ(s.item.ConnectToOtherUDPCheckServer("not an address", 19302), -1);
}

TEST(UdpCheckServer, AnnouncementIsAnsweredToAnySender)
{
    TestServer s("127.0.0.4");
    // No connect call was made for this sender, so the answer does not depend on the peer table.
    s.item.Feed(Pdu::LinkAnnouncePdu(GlobalID { 3, 0, 9 }, 0), 2, Ip("127.0.0.9"), Port(19302));
    const SentPdu a = Only(s.item.Take());
    EXPECT_EQ(a.type, uint32_t(PDUTYPE_MEMBERINFOANNOUNCE_RESPONSE));
    EXPECT_EQ(a.payload.size(), 56u);
    Pdu::LinkAnswer r;
    ASSERT_TRUE(Pdu::ReadLinkAnswer(a.Body(), a.BodyLength(), r));
    EXPECT_EQ(r.server, (GlobalID { 3, 0, 1 }));

    // A session member's announcement (word 2 is not 2) is not answered.
    Bytes other = Pdu::LinkAnnouncePdu(GlobalID { 3, 0, 9 }, 0);
    StoreBE32(other.data() + 40, 0);
    s.item.Feed(other, 2, Ip("127.0.0.9"), Port(19302));
    EXPECT_TRUE(s.item.Take().empty());
}

// Messages between servers from anyone but a linked peer are dropped.
TEST(UdpCheckServer, ServerMessagesOnlyFromLinkedPeers)
{
    TestServer s("127.0.0.4");
    s.LinkPeer("127.0.0.5", 19302, { Port(6000), Port(6001) });
    // The endpoint written inside the messages, to which the server would send if it acted on
    // them.
    const Pdu::Endpoint victim { Ip("198.51.100.77"), Port(53) };
    const Bytes messages[] = {
        Pdu::TellDiffIpSendPdu({ 1, victim, victim }),
        Pdu::SendScoutRequestPdu({ 5, 1, Ip("127.0.0.4"), victim }),
        Pdu::SendScoutResponsePdu({ 5, 1, Ip("127.0.0.5"), Port(6000), victim, { Ip("127.0.0.4"), Port(19302) } }),
        Pdu::GetWanPortInfoPdu({ 1, 5, victim, victim }),
    };
    const Pdu::Endpoint strangers[] = {
        { Ip("198.51.100.1"), Port(19302) },
        { Ip("127.0.0.5"), Port(19303) }, // the peer's address, not its link port
    };
    // The strangers go first and the linked peer sends the same bytes after them, so the silence
    // in the first half comes from the sender and not from a malformed message.
    for (const Bytes& m : messages) {
        for (const auto& from : strangers)
            s.item.Feed(m, 2, from.addr, from.port);
        EXPECT_TRUE(s.item.Take().empty()) << LoadBE32(m.data());
        s.item.Feed(m, 2, Ip("127.0.0.5"), Port(19302));
        EXPECT_FALSE(s.item.Take().empty()) << LoadBE32(m.data());
    }

    // A client's 1421 may name only a linked peer as the server to tell.
    s.item.Feed(Pdu::GetWanPortRequestPdu({ 1, victim, 5, victim }), 6, kClient, kClientPort);
    EXPECT_TRUE(s.item.Take().empty());
    // The second field names the server to inform. With the linked peer's address and link port in
    // it, the request is forwarded.
    s.item.Feed(Pdu::GetWanPortRequestPdu({ 1, { Ip("127.0.0.5"), Port(19302) }, 5, victim }), 6, kClient, kClientPort);
    const SentPdu info = Only(s.item.Take());
    EXPECT_EQ(info.type, uint32_t(PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_INFOBETWEENNATEXPLORE));
    EXPECT_EQ(info.addr, Ip("127.0.0.5"));

    // A socket number that names no check socket ends the handling.
    for (int32_t socketNumber : { 1, 2, 7, -1, int32_t(0x80000000) }) {
        s.item.Feed(Pdu::SendScoutResponsePdu({ socketNumber, 1, Ip("127.0.0.5"), Port(6000), { kClient, kClientPort },
                        { Ip("127.0.0.4"), Port(19302) } }),
            2, Ip("127.0.0.5"), Port(19302));
        s.item.Feed(Pdu::GetWanPortInfoPdu({ 1, socketNumber, { kClient, kClientPort }, victim }), 2, Ip("127.0.0.5"),
            Port(19302));
    }
    EXPECT_TRUE(s.item.Take().empty());
}

// The extended check end to end between two servers, the test carrying the
// datagrams between them and the client.
TEST(UdpCheckServer, ExtendedCheckChoreography)
{
    TestServer a("127.0.0.4", 1);
    TestServer b("127.0.0.5", 2);
    // Each side learns the other's real check ports. LinkPeer also empties the recordings, so the
    // looks below see only the extended check.
    a.LinkPeer("127.0.0.5", 19302, b.item.CheckSocketPorts(), 2);
    b.LinkPeer("127.0.0.4", 19302, a.item.CheckSocketPorts(), 1);
    const Pdu::Endpoint aLink { Ip("127.0.0.4"), Port(19302) };
    const Pdu::Endpoint bLink { Ip("127.0.0.5"), Port(19302) };
    // The client's one socket appears with a different outside port to each server, as behind some
    // NATs: A sees 45000 and B sees 45001. The exchange ends by telling the client that second
    // port.
    const Pdu::Endpoint socket5AtA { kClient, Port(45000) };
    const Pdu::Endpoint socket5AtB { kClient, Port(45001) };

    a.item.Feed(Pdu::ScoutTellRequest(1), 5, socket5AtA.addr, socket5AtA.port);
    const SentPdu ask = Only(a.item.Take());
    ASSERT_EQ(ask.type, uint32_t(PDUTYPE_UDPCHECK_EXTCHECK_SENDSCOUTDATATOCERTAINIPPORT_REQUEST));
    EXPECT_EQ((Pdu::Endpoint { ask.addr, ask.port }), bLink);

    b.item.Feed(ask.payload, 2, aLink.addr, aLink.port);
    auto fromB = b.item.Take();
    ASSERT_EQ(fromB.size(), 7u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fromB[size_t(i)].type, uint32_t(PDUTYPE_UDPCHECK_EXTCHECK_SCOUTDATA));
        // B has not heard from the client, so this endpoint can only come from A's request.
        EXPECT_EQ((Pdu::Endpoint { fromB[size_t(i)].addr, fromB[size_t(i)].port }), socket5AtA);
    }
    const SentPdu report = fromB[6];
    ASSERT_EQ(report.type, uint32_t(PDUTYPE_UDPCHECK_EXTCHECK_SENDSCOUTDATATOCERTAINIPPORT_RESPONSE));

    a.item.Feed(report.payload, 2, bLink.addr, bLink.port);
    const SentPdu tell = Only(a.item.Take());
    ASSERT_EQ(tell.type, uint32_t(PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_RESPONSE));
    EXPECT_EQ(tell.socketNumber, 5) << "from the socket the client asked";
    Pdu::TellSendScoutResponse t;
    ASSERT_TRUE(Pdu::ReadTellSendScoutResponse(tell.Body(), tell.BodyLength(), t));
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.client, socket5AtA);
    EXPECT_EQ(t.firstLink, aLink);
    EXPECT_EQ(t.socketNumber, 5);
    EXPECT_EQ(t.peerScout.addr, Ip("127.0.0.5"));

    const int scoutSocket = fromB[0].socketNumber;
    b.item.Feed(Pdu::GetWanPortRequestPdu({ 1, t.firstLink, t.socketNumber, t.client }), scoutSocket, socket5AtB.addr,
        socket5AtB.port);
    const SentPdu info = Only(b.item.Take());
    EXPECT_EQ((Pdu::Endpoint { info.addr, info.port }), aLink);

    // A finds socket 5 and the client's port 45000 in B's message, so the answer goes back the way
    // the client first asked, while its content names 45001.
    a.item.Feed(info.payload, 2, bLink.addr, bLink.port);
    const SentPdu answer = Only(a.item.Take());
    ASSERT_EQ(answer.type, uint32_t(PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_RESPONSE));
    EXPECT_EQ(answer.socketNumber, 5);
    EXPECT_EQ((Pdu::Endpoint { answer.addr, answer.port }), socket5AtA);
    Pdu::GetWanPortResponse w;
    ASSERT_TRUE(Pdu::ReadGetWanPortResponse(answer.Body(), answer.BodyLength(), w));
    EXPECT_EQ(w.clientAtPeer, socket5AtB);
}

TEST(UdpCheckServer, PortSearchSkipsTakenPortsAndIsBounded)
{
    // Take a port, then ask for check sockets starting there.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Ip("127.0.0.6");
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    const uint16_t taken = ntohs(sa.sin_port);

    OwnIdentityBlock identity;
    {
        RecordingServer item(&identity);
        ASSERT_EQ(item.CreateNewUDPCheckHighSockets("127.0.0.6", taken, 2), 0);
        const auto ports = item.CheckSocketPorts();
        ASSERT_EQ(ports.size(), 2u);
        EXPECT_GT(ntohs(ports[0]), taken);
        EXPECT_GT(ntohs(ports[1]), ntohs(ports[0]));
        item.StopCommItemInstanceAction();
    }
    ::close(fd);
    {
        // An address this host does not have: the search ends at the last port.
        RecordingServer item(&identity);
        // From 65534 there are two ports to try. A 16-bit port stepped past 65535 would become 0,
        // and the search would start over without end.
        EXPECT_EQ(item.CreateNewUDPCheckHighSockets("192.0.2.1", 65534, 2), -1);
        EXPECT_EQ(item.CreateNewUDPCheckHighSockets("127.0.0.6", 1, 1), -1);
        // A socket number this call does not accept gives -100. Number 2 is accepted, but an
        // address that cannot be bound gives -5.
        EXPECT_EQ(item.CreateNewHighSocketLayerInst(1, "127.0.0.6", 0), -100);
        EXPECT_EQ(item.CreateNewHighSocketLayerInst(2, "192.0.2.1", 0), -5);
    }
}

} // namespace

namespace {

TEST(UdpCheckServer, ScoutRequestsAreLimitedPerSource)
{
    TestServer s("127.0.0.4");
    s.LinkPeer("127.0.0.5", 19302, { Port(6000), Port(6001) });
    int forwarded = 0;
    // The clock stands still, so all twelve requests fall in one window. The sum counts whatever
    // is sent, so a request over the limit must yield no error answer either.
    for (int i = 0; i < 12; ++i) {
        s.item.Feed(Pdu::ScoutTellRequest(1), 5, kClient, kClientPort);
        forwarded += int(s.item.Take().size());
    }
    EXPECT_EQ(forwarded, int(Server::SCOUT_REQUESTS_PER_SOURCE));
    // Another address is not held back, and the window moves on.
    s.item.Feed(Pdu::ScoutTellRequest(1), 5, Ip("192.0.2.51"), kClientPort);
    EXPECT_EQ(s.item.Take().size(), 1u);
    s.clock.Advance(Server::SCOUT_REQUEST_WINDOW_MS);
    s.item.Feed(Pdu::ScoutTellRequest(1), 5, kClient, kClientPort);
    EXPECT_EQ(s.item.Take().size(), 1u);
}

} // namespace
