// The set-up of a direct path between two members, run between two set-up
// objects over an in-process network with a conference server that relays
// as the real one does, simple NAT models and a manual clock. No sockets.
#include "commkernel/framedefs.h"
#include "commkernel/p2p/p2paboutparseclass.h"
#include "commkernel/p2p/p2pconnectionsetup.h"
#include "commkernel/p2p/p2ppdu.h"

#include "tests/commkernel/p2p/netorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <tuple>

using namespace commkernel;

namespace {

// The tests run two CP2PConnectionSetup objects against each other, each owned by a Member that
// serves as its port to the outside and records what it is asked to do. SendPdu gives a PDU its
// public source port and queues it in FakeNetwork; Pump then hands it either to the relaying
// server or, through the receiver's NAT, to OnDirectPdu. Answers join the same queue, and time
// moves just when Tick adds to the clock and fires the timers. A test adds its members, calls
// Introduce to configure and start them, and only then ticks or feeds PDUs by hand.
const uint32_t kServerAddr = NetAddr(192, 0, 2, 1);
const uint16_t kServerPort = NetPort(9000);

// Open shows the local port and admits every sender. PortRestrictedCone gives each socket one
// public port and admits only address and port pairs that socket has sent to.
// SymmetricPortRestricted filters the same way but uses a new public port for each destination, so
// the port the server sees is not the one a peer must aim at.
enum class Nat { Open, PortRestrictedCone, SymmetricPortRestricted };

class FakeNetwork;

// One member: its NAT, its sockets, and the entity callbacks it saw.
class Member : public IP2PSetupPort {
public:
    Member(FakeNetwork& net, int index, Nat nat, uint32_t wan, uint32_t lan)
        : net(net), index(index), nat(nat), wan(wan), lan(lan), setup(*this)
    {
        // Socket 0 is the main socket and is open from the start; further ones come through
        // MakeSocket.
        sockets.insert(0);
    }

    // Public port of a socket towards a destination.
    uint16_t PublicPort(int socket, uint32_t addr, uint16_t port)
    {
        // The destination is part of the key here. With nextPublic at 50000, a socket's first
        // destination gets 50000 and its second 50001, while a repeated send finds the stored port
        // again.
        if (nat == Nat::SymmetricPortRestricted) {
            auto key = std::make_tuple(socket, addr, port);
            auto it = symmetricMap.find(key);
            if (it == symmetricMap.end())
                it = symmetricMap.emplace(key, NetPort(nextPublic++)).first;
            return it->second;
        }
        // The destination is ignored, so one socket shows the same port to the server and to the
        // peer. An Open member takes its local port and leaves nextPublic alone, which is why
        // tests may give it 0 as first port.
        auto it = coneMap.find(socket);
        if (it == coneMap.end())
            it = coneMap.emplace(socket, nat == Nat::Open ? LocalPortNetOrder(socket) : NetPort(nextPublic++)).first;
        return it->second;
    }
    // The socket that owns a public port, -1 when none.
    int SocketOfPublicPort(uint16_t port) const
    {
        // nat stays the same for a member's life, so just one of the two maps has entries and the
        // order of the searches does not matter. Mappings outlive their sockets; a caller has to
        // check separately that the socket is still open.
        for (const auto& [socket, p] : coneMap)
            if (p == port)
                return socket;
        for (const auto& [key, p] : symmetricMap)
            if (p == port)
                return std::get<0>(key);
        return -1;
    }
    // The match is on the exact address and port, per socket. SendPdu adds the entries, so a
    // restricted member must first send towards its peer before the peer's datagrams get in.
    bool Admits(int socket, uint32_t addr, uint16_t port) const
    {
        return nat == Nat::Open || permitted.count(std::make_tuple(socket, addr, port));
    }

    bool HasSocket(int n) override { return sockets.count(n); }
    bool MakeSocket(int n) override
    {
        sockets.insert(n);
        ++made;
        return true;
    }
    // The public mapping stays behind, and Deliver drops what still arrives for it. Since closed
    // is a set, closing a number twice counts once.
    void CloseSocket(int n) override
    {
        sockets.erase(n);
        closed.insert(n);
    }
    // Socket 0 is on port 5000 and socket 99 on 5099, so a local port identifies its socket.
    uint16_t LocalPortNetOrder(int n) override { return NetPort(uint16_t(5000 + n)); }
    int SendPdu(int socket, const std::vector<uint8_t>& pdu, uint32_t addr, uint16_t port) override;
    // Creates the mapping towards the server without queueing a datagram. On a symmetric NAT this
    // can use up a public port, yet serverPackets and permitted stay as they were.
    void ProbeConfServer(int socket) override { PublicPort(socket, kServerAddr, kServerPort); }
    void SetSocketPeer(int socket, uint32_t addr, uint16_t port) override { peers[socket] = { addr, port }; }
    void StartKeepAlive(int socket) override { keepAlive.insert(socket); }
    // Neither blocks nor moves the clock; time belongs to Tick alone.
    void Pause(uint32_t) override { }
    uint32_t Now() override;
    void P2PConnectionSetupComplete() override { ++completes; }
    int P2PTransferUnitPrepareNow(const TransferUnitInfo& u, int sendBit, int recvBit) override
    {
        prepared.push_back({ u, sendBit, recvBit });
        return 0;
    }
    // Succeeds even when the test has not filled in unit; the caller then gets the default one.
    int GetTransferUnitInfo(TransferUnitInfo& u) override
    {
        u = unit;
        return 0;
    }

    FakeNetwork& net;
    int index;
    Nat nat;
    uint32_t wan, lan;
    std::set<int> sockets;
    std::set<int> closed;
    std::set<int> keepAlive;
    std::map<int, std::pair<uint32_t, uint16_t>> peers;
    std::map<int, uint16_t> coneMap;
    std::map<std::tuple<int, uint32_t, uint16_t>, uint16_t> symmetricMap;
    std::set<std::tuple<int, uint32_t, uint16_t>> permitted;
    uint16_t nextPublic = 0;
    int made = 0;
    int completes = 0;
    struct Prepared {
        TransferUnitInfo unit;
        int sendBit, recvBit;
    };
    std::vector<Prepared> prepared;
    TransferUnitInfo unit;
    // Counted when a PDU is sent from an open socket, so PDUs that a test later clears from the
    // queue are included. Reading a type with [] that was never sent gives 0.
    std::map<uint32_t, int> sentTypes;
    // Declared last, so the fields above already exist when the constructor hands it *this and
    // still exist while it is destroyed.
    CP2PConnectionSetup setup;
};

// srcPort is the public port after the NAT. The sending socket is kept as well, because delivery
// inside one LAN needs the local port instead. from indexes FakeNetwork::members.
struct Datagram {
    int from;
    int socket;
    uint32_t srcAddr;
    uint16_t srcPort;
    uint32_t dstAddr;
    uint16_t dstPort;
    std::vector<uint8_t> pdu;
};

class FakeNetwork {
public:
    uint32_t now = 1000;
    std::deque<Datagram> queue;
    // The pointers keep each Member at a fixed address while the vector grows; Add returns
    // references and each setup refers back to its Member. A member's index must equal its place
    // here, since Deliver and Relay look up members[d.from].
    std::vector<std::unique_ptr<Member>> members;
    int serverPackets = 0;

    Member& Add(Nat nat, uint32_t wan, uint32_t lan, uint16_t firstPublic)
    {
        // size() is read before the push, so the first member gets index 0.
        members.push_back(std::make_unique<Member>(*this, int(members.size()), nat, wan, lan));
        members.back()->nextPublic = firstPublic;
        return *members.back();
    }

    void Pump()
    {
        // The limit ends an endless exchange between the two sides, and the assertion after the
        // loop then reports it. A failed ASSERT leaves only Pump, not the calling test.
        for (int n = 0; n < 100000 && !queue.empty(); ++n) {
            // Moved out and popped before delivery, because handling it may call SendPdu, which
            // appends to this queue.
            Datagram d = std::move(queue.front());
            queue.pop_front();
            Deliver(d);
        }
        ASSERT_TRUE(queue.empty());
    }

    void Deliver(const Datagram& d)
    {
        // The type is the first four bytes, high byte first: 00 00 05 E3 is 1507. The handlers
        // take it as an argument, so the body passed on starts at byte 4.
        const uint32_t type = (uint32_t(d.pdu[0]) << 24) | (uint32_t(d.pdu[1]) << 16) | (uint32_t(d.pdu[2]) << 8) | d.pdu[3];
        if (d.dstAddr == kServerAddr) {
            // Counts each datagram that reaches the server, also those Relay then drops.
            ++serverPackets;
            Relay(type, d);
            return;
        }
        for (auto& m : members) {
            if (m->index == d.from)
                continue;
            // Same LAN: straight to the local port.
            if (d.dstAddr == m->lan && members[d.from]->wan == m->wan) {
                // Traffic between members behind one public address skips the NAT filter. The
                // receiver is told the sender's LAN address and local port, not the public pair in
                // the datagram.
                for (int s : m->sockets)
                    if (m->LocalPortNetOrder(s) == d.dstPort)
                        m->setup.OnDirectPdu(type, d.pdu.data() + 4, d.pdu.size() - 4, s, members[d.from]->lan,
                            members[d.from]->LocalPortNetOrder(d.socket));
                continue;
            }
            if (d.dstAddr != m->wan)
                continue;
            // A datagram is lost silently when no mapping has the port, when the mapped socket has
            // been closed since, or when the filter has no entry for the sender.
            const int s = m->SocketOfPublicPort(d.dstPort);
            if (s < 0 || !m->sockets.count(s) || !m->Admits(s, d.srcAddr, d.srcPort))
                continue;
            m->setup.OnDirectPdu(type, d.pdu.data() + 4, d.pdu.size() - 4, s, d.srcAddr, d.srcPort);
        }
    }

    // The conference server: drops the conference session and addressee,
    // forwards the rest under the partner type, appending for 1505 the port
    // it saw. The addressee's caller strips the check words.
    void Relay(uint32_t type, const Datagram& d)
    {
        // Zero marks a type the server does not forward. The size check guards the cut at byte 56
        // below.
        const uint32_t partner = CP2PPdu::RelayedTypeOf(type);
        if (partner == 0 || d.pdu.size() < 56)
            return;
        CP2PPdu::SetupRequest r;
        // Parsed only to learn the addressee, which is among the bytes removed from the forwarded
        // copy.
        ASSERT_TRUE(CP2PPdu::ReadSetupRequest(type, d.pdu.data() + 4, d.pdu.size() - 4, r));
        std::vector<uint8_t> relayed(d.pdu.begin() + 56, d.pdu.end());
        if (type == PDUTYPE_P2PCONNECTION_SHOWYOUMYINFOANDIWAITYOURCONNECTION_REQUEST) {
            uint8_t b[2];
            // srcPort is in network order and goes out with its bytes reversed: 40000 is 9C 40 in
            // memory and is appended as 40 9C.
            std::memcpy(b, &d.srcPort, 2);
            relayed.push_back(b[1]);
            relayed.push_back(b[0]);
        }
        // The addressee must have the identity named in the request and must itself be configured
        // with the sender's WAN address as its destination. The handler is called directly, past
        // any NAT; its answers are queued like other sends.
        for (auto& m : members)
            if (m->index != d.from && m->setup.DestInfo().ulWANAddrNetOrder == members[d.from]->wan
                && r.dest.id == GlobalID { 1, 1, m->index + 1 })
                m->setup.OnRelayedPdu(partner, relayed.data(), relayed.size());
    }

    // Both timers fire at the same time before anything is delivered, and Pump then settles all
    // answers, so each tick starts with an empty queue. Tick(6) moves the clock by 9000.
    void Tick(int times)
    {
        for (int i = 0; i < times; ++i) {
            now += 1500;
            for (auto& m : members)
                m->setup.OnTimer();
            Pump();
        }
    }
};

int Member::SendPdu(int socket, const std::vector<uint8_t>& pdu, uint32_t addr, uint16_t port)
{
    // A send from a closed socket fails before it is counted, mapped or permitted.
    if (!sockets.count(socket))
        return -1;
    const uint32_t type = (uint32_t(pdu[0]) << 24) | (uint32_t(pdu[1]) << 16) | (uint32_t(pdu[2]) << 8) | pdu[3];
    ++sentTypes[type];
    // The mapping and the permission are made before the datagram is queued, so an answer to it
    // finds both in place.
    const uint16_t src = PublicPort(socket, addr, port);
    permitted.insert(std::make_tuple(socket, addr, port));
    net.queue.push_back(Datagram { index, socket, wan, src, addr, port, pdu });
    return 0;
}

// Defined here, as SendPdu is, because FakeNetwork is still incomplete inside Member.
uint32_t Member::Now() { return net.now; }

// Index 1 gives the id 1, 1, 2 and the member index 8. Relay builds the same id from the index to
// find the addressee, so the two must change together.
GlobalIDExt Identity(int index) { return GlobalIDExt { GlobalID { 1, 1, index + 1 }, index + 7 }; }

// Configures both members as the session entity would, and starts them.
// Without `exchange` the start's PDUs are dropped, so a test can drive one
// member by hand.
// `passiveB`: b's item was made because a's request arrived.
void Introduce(Member& a, Member& b, uint32_t natA, uint32_t natB, bool exchange = true, bool passiveB = false)
{
    auto info = [](const Member& m, uint32_t nat) {
        NetAboutInfo i;
        i.nNatStatus = nat;
        i.ulWANAddrNetOrder = m.wan;
        i.ulLANAddrNetOrder = m.lan;
        i.ulAddrNetMaskNetOrder = NetAddr(255, 255, 255, 0);
        return i;
    };
    const NetAboutInfo ia = info(a, natA), ib = info(b, natB);
    // Each side judges the pair from its own view, with own and destination swapped, as two
    // separate programs would.
    for (auto [self, peer, own, dest] : { std::tuple { &a, &b, ia, ib }, std::tuple { &b, &a, ib, ia } }) {
        CP2PAboutParseClass::TransferDecision decision;
        CP2PAboutParseClass::HaveBothNetAboutInfo_JudgeWhetherNeedTransferUnit(own, dest, decision);
        CP2PConnectionSetup::Config c;
        c.destUser = Identity(peer->index);
        c.destInfo = dest;
        c.own = Identity(self->index);
        c.myInfo = own;
        c.ulConfSvrAddrNetOrder = kServerAddr;
        c.nConfSvrPortNetOrder = kServerPort;
        c.confSessionID = SessionID { { 9, 9, 9, 9 } };
        // Both sides share these check words. The tests that build PDUs by hand repeat the key 77
        // and the words 1 to 4, so a change here must be made there too.
        c.check = P2PSessionCheckWords { 77, SessionID { { 1, 2, 3, 4 } } };
        c.nSetupMode = (passiveB && self == &b) ? 2 : 1;
        c.nCommItemFlags = 17;
        c.bInSameLAN = decision.bInSameLAN;
        c.bMustByTransfer = decision.bSendMustByTransfer;
        c.bByTransferAndTryP2P = decision.bSendByTransferAndTryP2P;
        self->setup.SetP2PNecessaryInfo(c);
    }
    // Both are configured before either starts, since Relay reads the receiver's DestInfo. What
    // Start sends waits in the queue until the pump or the clear below.
    a.setup.Start();
    b.setup.Start();
    if (exchange)
        a.net.Pump();
    else
        a.net.queue.clear();
}

// Mapping class 1 / protection 3 (code 52); class 3 / protection 2 (code 90).
constexpr uint32_t kConeStatus = 0x30120;
// Bits 16 to 19 hold the protection and bits 8 to 11 the mapping class, here 2 and 3. The literals
// in later tests follow the same layout.
constexpr uint32_t kSymmetricStatus = 0x20320;

} // namespace

// Both ends report the same status, so the identities decide the roles: a has 1, 1, 1 and b has 1,
// 1, 2.
TEST(P2PSetup, PortRestrictedConesConnectDirectly)
{
    FakeNetwork net;
    Member& a = net.Add(Nat::PortRestrictedCone, NetAddr(198, 51, 100, 1), NetAddr(10, 0, 0, 2), 40000);
    Member& b = net.Add(Nat::PortRestrictedCone, NetAddr(203, 0, 113, 1), NetAddr(10, 0, 1, 2), 50000);
    Introduce(a, b, kConeStatus, kConeStatus);
    EXPECT_EQ(a.setup.WaiterRole(), 1); // the smaller GlobalID waits
    EXPECT_EQ(b.setup.WaiterRole(), 0);
    net.Tick(6);
    EXPECT_TRUE(a.setup.IsConnected());
    EXPECT_TRUE(b.setup.IsConnected());
    EXPECT_EQ(a.completes, 1);
    EXPECT_EQ(b.completes, 1);
    EXPECT_EQ(a.setup.ActionStep(), 16);
    EXPECT_EQ(b.setup.ActionStep(), 16);
    EXPECT_EQ(a.setup.ChosenHighSocket(), -1); // the main socket carries the data
    EXPECT_GT(a.sentTypes[PDUTYPE_P2PCONNECTION_ANYDATA], 0); // the waiter opened its NAT
    // Once both hold step 16 the server hears nothing more.
    const int before = net.serverPackets;
    net.Tick(5);
    EXPECT_EQ(net.serverPackets, before);
    EXPECT_EQ(a.completes, 1);
    EXPECT_TRUE(a.prepared.empty());
}

TEST(P2PSetup, SymmetricPairAgreesOnTransferUnit)
{
    FakeNetwork net;
    Member& a = net.Add(Nat::SymmetricPortRestricted, NetAddr(198, 51, 100, 1), NetAddr(10, 0, 0, 2), 40000);
    Member& b = net.Add(Nat::SymmetricPortRestricted, NetAddr(203, 0, 113, 1), NetAddr(10, 0, 1, 2), 50000);
    a.unit.nUnitWord = 3;
    a.unit.TransferUnitAddrNetOrder = NetAddr(192, 0, 2, 50);
    a.unit.nTransferUnitPort = NetPort(9100);
    Introduce(a, b, kSymmetricStatus, kSymmetricStatus);
    EXPECT_EQ(a.setup.NeedPrepareTransferUnit(), 1); // the smaller GlobalID asks
    EXPECT_EQ(b.setup.NeedPrepareTransferUnit(), 0);
    net.Tick(8);
    EXPECT_FALSE(a.setup.IsConnected());
    EXPECT_FALSE(b.setup.IsConnected());
    ASSERT_EQ(a.prepared.size(), 1u);
    ASSERT_EQ(b.prepared.size(), 1u);
    // b was never given a unit of its own, so equality shows that a's reached it through the
    // consultation.
    EXPECT_EQ(b.prepared[0].unit, a.unit);
    EXPECT_EQ(a.prepared[0].sendBit, 1);
    EXPECT_EQ(a.prepared[0].recvBit, 1);
    EXPECT_EQ(a.completes + b.completes, 0);
}

TEST(P2PSetup, ConeAndSymmetricSucceedByLuckyTry)
{
    FakeNetwork net;
    // The symmetric end's new mappings follow its main socket's closely.
    Member& a = net.Add(Nat::PortRestrictedCone, NetAddr(198, 51, 100, 1), NetAddr(10, 0, 0, 2), 40000);
    // New mappings count up by one from 50000, so ports opened for the extra sockets lie near the
    // one the server saw.
    Member& b = net.Add(Nat::SymmetricPortRestricted, NetAddr(203, 0, 113, 1), NetAddr(10, 0, 1, 2), 50000);
    Introduce(a, b, kConeStatus, kSymmetricStatus);
    EXPECT_EQ(a.setup.LuckyRole(), (CLuckyTryRules::Role { 2, 1 }));
    EXPECT_EQ(b.setup.LuckyRole(), (CLuckyTryRules::Role { 3, 0 }));
    // One tick at a time, so the test stops as soon as both ends are connected and gives up after
    // 40 ticks.
    for (int i = 0; i < 40 && !(a.setup.IsConnected() && b.setup.IsConnected()); ++i)
        net.Tick(1);
    ASSERT_TRUE(a.setup.IsConnected());
    ASSERT_TRUE(b.setup.IsConnected());
    EXPECT_EQ(a.completes, 1);
    EXPECT_EQ(b.completes, 1);
    EXPECT_EQ(a.setup.ChosenHighSocket(), 99);
    // The choice is any one of the lucky sockets, so the test checks its kind rather than a
    // number. Nine others must be closed and this one kept alive.
    const int chosen = b.setup.ChosenHighSocket();
    ASSERT_TRUE(CLuckyTryRules::IsLuckySocket(chosen));
    // Every other lucky socket is closed.
    EXPECT_EQ(b.closed.size(), 9u);
    EXPECT_TRUE(b.sockets.count(chosen));
    EXPECT_TRUE(b.keepAlive.count(chosen));
}

TEST(P2PSetup, DirectPdusFromStrangersAreRefused)
{
    FakeNetwork net;
    Member& a = net.Add(Nat::Open, NetAddr(198, 51, 100, 1), NetAddr(10, 0, 0, 2), 0);
    Member& b = net.Add(Nat::Open, NetAddr(203, 0, 113, 1), NetAddr(10, 0, 1, 2), 0);
    Introduce(a, b, 0x10110, 0x10110, false);
    // Builds a whole PDU and cuts off the four type bytes, since OnDirectPdu receives the type
    // separately. The default sender for the peer is index 1.
    auto direct = [](uint32_t type, int32_t key, int senderIndex, uint32_t assist) {
        CP2PPdu::Direct d;
        d.type = type;
        d.check = P2PSessionCheckWords { key, SessionID { { 1, 2, 3, 4 } } };
        d.sender = Identity(senderIndex);
        d.key = GlobalIDPasswd { Identity(senderIndex).id, 5 };
        d.nAssistFlag = assist;
        auto pdu = CP2PPdu::DirectPdu(d);
        return std::vector<uint8_t>(pdu.begin() + 4, pdu.end());
    };
    struct Row {
        uint32_t type;
        int32_t key;
        int sender;
        uint32_t assist;
        int socket;
        int result;
    } rows[] = {
        { 1507, 76, 1, 0, 0, -5 },   // wrong session key
        { 1507, 77, 5, 0, 0, -15 },  // not the peer
        { 1509, 77, 1, 2, 0, -20 },  // unknown assist flag
        { 1509, 77, 1, 1, 42, -20 }, // no such socket
        { 1512, 77, 5, 1, 0, -15 },
        { 1508, 77, 4, 0, 99, -15 },
    };
    // The source address is b's real one throughout, so a refusal must come from the PDU's
    // contents or the socket number. None of the rows may leave a connected.
    for (const Row& row : rows) {
        const auto body = direct(row.type, row.key, row.sender, row.assist);
        EXPECT_EQ(a.setup.OnDirectPdu(row.type, body.data(), body.size(), row.socket, b.wan, NetPort(1)), row.result)
            << row.type;
    }
    EXPECT_EQ(a.setup.OnDirectPdu(1507, nullptr, 0, 0, b.wan, NetPort(1)), -1);
    EXPECT_FALSE(a.setup.IsConnected());
    // A LuckyTry success is taken without a step.
    const auto lucky = direct(1512, 77, 1, 1);
    EXPECT_EQ(a.setup.OnDirectPdu(1512, lucky.data(), lucky.size(), 0, b.wan, NetPort(6000)), 0);
    EXPECT_TRUE(a.setup.IsConnected());
    EXPECT_EQ(a.completes, 1);
    // The socket's peer becomes the address and port the PDU came from.
    EXPECT_EQ(a.peers[0], std::make_pair(b.wan, NetPort(6000)));
}

TEST(P2PSetup, StatusReportsFollowOnlyThePeer)
{
    FakeNetwork net;
    Member& a = net.Add(Nat::Open, NetAddr(198, 51, 100, 1), NetAddr(10, 0, 0, 2), 0);
    Member& b = net.Add(Nat::Open, NetAddr(203, 0, 113, 1), NetAddr(10, 0, 1, 2), 0);
    Introduce(a, b, 0x10110, 0x10110, false);
    // Clears whatever peer the start may have set, so that only the reports below can fill the
    // map.
    a.peers.clear();
    a.setup.OnStatusReport(0, GlobalID { 6, 6, 6 }, NetAddr(6, 6, 6, 6), NetPort(666));
    EXPECT_TRUE(a.peers.empty());
    a.setup.OnStatusReport(0, Identity(1).id, NetAddr(203, 0, 113, 1), NetPort(7000));
    EXPECT_EQ(a.peers[0], std::make_pair(b.wan, NetPort(7000)));
    // A zero address is ignored even from the right peer, and port 7000 from the report before
    // stays.
    a.setup.OnStatusReport(0, Identity(1).id, 0, NetPort(7001));
    EXPECT_EQ(a.peers[0].second, NetPort(7000));
}

TEST(P2PSetup, ResendsLeadToTransferConsult)
{
    FakeNetwork net;
    Member& a = net.Add(Nat::Open, NetAddr(198, 51, 100, 1), NetAddr(10, 0, 0, 2), 0);
    Member& b = net.Add(Nat::Open, NetAddr(203, 0, 113, 1), NetAddr(10, 0, 1, 2), 0);
    Introduce(a, b, 0x10110, 0x10110, false);
    // The peer vanishes: nothing reaches it any more.
    net.members.pop_back();
    // Removing b from the vector destroyed it, so the reference b must not be used from here on.
    EXPECT_EQ(a.setup.NeedPrepareTransferUnit(), 0);
    // The timer is called directly and the queue emptied, so no answer resets the count. Each call
    // adds one resend, up to 37; the next call asks for a transfer unit and sets count and step
    // back to 0.
    for (int i = 0; i < 37; ++i) {
        a.setup.OnTimer();
        net.queue.clear();
    }
    EXPECT_EQ(a.setup.ResendCount(), 37);
    a.setup.OnTimer();
    EXPECT_EQ(a.setup.NeedPrepareTransferUnit(), 1);
    EXPECT_EQ(a.setup.ResendCount(), 0);
    EXPECT_EQ(a.setup.ActionStep(), 0);
    EXPECT_GT(a.sentTypes[PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_REQUEST], 0);
    net.queue.clear();
}

TEST(P2PSetup, Strategy53SkipsTwoAssistRequests)
{
    FakeNetwork net;
    Member& a = net.Add(Nat::Open, NetAddr(198, 51, 100, 1), NetAddr(10, 0, 0, 2), 0);
    Member& b = net.Add(Nat::Open, NetAddr(203, 0, 113, 1), NetAddr(10, 0, 1, 2), 0);
    // a: mapping 2, level 3 (53) connects to b: mapping 1, level 3 (52).
    Introduce(a, b, 0x30220, 0x30120, false);
    EXPECT_EQ(a.setup.WaiterRole(), 0);
    net.members.pop_back(); // keep b's answers out; drive a by hand
    CP2PPdu::Relayed r;
    r.type = PDUTYPE_P2PCONNECTION_CONNECTTOTHATMAN_REQUEST;
    r.sender = Identity(1);
    r.key = GlobalIDPasswd { Identity(1).id, 5 };
    r.nAssistFlag = 1;
    r.nSeenPortNetOrder = NetPort(7000);
    // The check words are left empty because the next line cuts them off: 4 bytes of type, 4 of
    // key and 16 of session words make 24. OnRelayedPdu expects the fields from the flags word on.
    const auto wire = CP2PPdu::RelayedPdu(P2PSessionCheckWords {}, r);
    const std::vector<uint8_t> fromFlags(wire.begin() + 24, wire.end());
    // Forgets what the start already sent, so the counts below cover the three requests alone.
    a.sentTypes.clear();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(a.setup.OnRelayedPdu(r.type, fromFlags.data(), fromFlags.size()), 0);
    // Three 1507s, and only the third assist request went out.
    EXPECT_EQ(a.sentTypes[PDUTYPE_P2PCONNECTION_CONNECTTOYOUNOW_REQUEST], 3);
    EXPECT_EQ(a.sentTypes[PDUTYPE_P2PCONNECTION_SHOWYOUMYINFOANDIWAITYOURCONNECTION_REQUEST], 1);
    net.queue.clear();
}

TEST(P2PSetup, PassiveWaiterTakesTheConnectorsAttempt)
{
    FakeNetwork net;
    Member& a = net.Add(Nat::PortRestrictedCone, NetAddr(198, 51, 100, 1), NetAddr(10, 0, 0, 2), 40000);
    Member& b = net.Add(Nat::Open, NetAddr(203, 0, 113, 1), NetAddr(10, 0, 1, 2), 50000);
    // a: code 16 connects; b: code 12 waits, passively.
    Introduce(a, b, 0x20120, 0x10120, false, true);
    EXPECT_EQ(a.setup.WaiterRole(), 0);
    EXPECT_EQ(b.setup.WaiterRole(), 1);
    EXPECT_EQ(b.setup.ActionStep(), 0); // a passive item starts nothing
    // a's first PDUs were dropped by Introduce, so b first hears of a through what a's timer sends
    // in this tick.
    net.Tick(1);
    // b answered a's 1503 under a's key.
    EXPECT_GE(b.setup.ActionStep(), 4);
    net.Tick(5);
    EXPECT_EQ(a.completes, 1);
    EXPECT_EQ(b.completes, 1);
}
