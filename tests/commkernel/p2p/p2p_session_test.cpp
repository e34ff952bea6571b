// Two members of a P2P session on loopback addresses of their own: they
// exchange their addresses through a real conference server, set up the
// direct path over real UDP sockets and exchange data both ways directly.
#include "tests/commkernel/p2p/p2pnode.h"

#include "commkernel/framedefs.h"
#include "commkernel/p2p/p2prouteheader.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace p2ptest;

namespace {

constexpr uint32_t OPEN_NAT = 0x10110; // no NAT: strategy code 12

struct Lab {
    ServerNode conf { 100, "127.0.0.61" };
    MemberNode alice { 201, "127.0.0.62", OPEN_NAT, Addr("127.0.0.62") };
    MemberNode bob { 202, "127.0.0.63", OPEN_NAT, Addr("127.0.0.63") };
    std::vector<ICommFuncObjectCall*> all { &conf.Group(), &alice.Group(), &bob.Group() };

    void Join(int transferType, MemberNode* later = nullptr)
    {
        ASSERT_EQ(conf.AddSession(CONF_KEY, CONF_SID, 1), 0);
        for (MemberNode* m : { &alice, &bob }) {
            ASSERT_EQ(m->JoinConference("127.0.0.61", conf.PortHostOrder()), 0);
            ASSERT_EQ(m->CreateP2P(transferType), 0);
        }
        ASSERT_TRUE(PumpUntil(all, [&] {
            return conf.MemberIndex(201) >= 0 && conf.MemberIndex(202) >= 0 && alice.BindP2P() && bob.BindP2P();
        }));
        for (MemberNode* m : { &alice, &bob })
            if (m != later)
                SetParameters(*m);
    }
    void SetParameters(MemberNode& m)
    {
        ASSERT_EQ(m.SetParameters(conf.MemberIndex(m.unitID), Addr("127.0.0.61"), conf.PortNetOrder()), 0);
    }
    // Set-up PDUs the conference server relayed to the member.
    static size_t RelayedCount(const MemberNode& m)
    {
        size_t n = 0;
        for (const auto& e : m.host.Events("direct")) {
            const uint32_t type = e.data.size() >= 4 ? ntohl(*reinterpret_cast<const uint32_t*>(e.data.data())) : 0;
            if (type >= commkernel::PDUTYPE_P2PCONNECTION_GIVETHATMANYOURINFO_REQUEST
                && type <= commkernel::PDUTYPE_P2PCONNECTION_USETHISTRANSFERSVR_RESPONSE)
                ++n;
        }
        return n;
    }
    Peer PeerOf(MemberNode& m)
    {
        Peer p;
        p.unitID = m.unitID;
        p.memberIndex = conf.MemberIndex(m.unitID);
        p.info.nNatStatus = OPEN_NAT;
        p.info.ulWANAddrNetOrder = Addr(m.local.c_str());
        p.info.ulLANAddrNetOrder = Addr(m.local.c_str());
        p.info.ulAddrNetMaskNetOrder = 0xFFFFFFFFu;
        return p;
    }
};

class P2PSessionLoopback : public ::testing::TestWithParam<int> {};

TEST_P(P2PSessionLoopback, MembersSetUpTheDirectPathAndExchangeDataBothWays)
{
    Lab lab;
    lab.Join(GetParam());
    // Before any path is up nothing can be sent, and the caller hears so.
    EXPECT_LT(lab.alice.Send("too early"), 0);
    ASSERT_EQ(lab.alice.Roster({ lab.PeerOf(lab.bob) }), 0);
    ASSERT_EQ(lab.bob.Roster({ lab.PeerOf(lab.alice) }), 0);
    int aliceSent = -1, bobSent = -1;
    ASSERT_TRUE(PumpUntil(lab.all, [&] {
        if (aliceSent != 0)
            aliceSent = lab.alice.Send("from alice");
        if (bobSent != 0)
            bobSent = lab.bob.Send("from bob");
        return lab.bob.HasReceived("from alice") && lab.alice.HasReceived("from bob");
    }, 20000));
    // More data, both ways, over the path now up.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(lab.alice.Send("a" + std::to_string(i)), 0);
        ASSERT_EQ(lab.bob.Send("b" + std::to_string(i)), 0);
    }
    ASSERT_TRUE(PumpUntil(lab.all, [&] { return lab.bob.HasReceived("a19") && lab.alice.HasReceived("b19"); }));
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(lab.bob.HasReceived("a" + std::to_string(i))) << i;
        EXPECT_TRUE(lab.alice.HasReceived("b" + std::to_string(i))) << i;
    }
}

// A block data frame as a member of the P2P session sends it, claiming to
// come from `sender`, with a route header naming `hop`.
std::vector<uint8_t> ForgedFrame(int sender, int hop, const std::string& text)
{
    std::vector<uint8_t> body;
    for (int w : P2P_SID)
        PutBE32(body, uint32_t(w));
    PutBE32(body, 0);
    commkernel::CP2PRouteHeader h;
    h.origin = commkernel::GlobalID { 1, 1, sender };
    h.hops.push_back(commkernel::CP2PRouteHeader::Hop { 1, commkernel::GlobalID { 1, 1, hop }, 0 });
    const auto extra = h.Write();
    PutBE32(body, uint32_t(extra.size()));
    body.insert(body.end(), extra.begin(), extra.end());
    for (uint32_t w : { 1u, 1u, uint32_t(sender), 1u, 1u, 0u, uint32_t(text.size() + 4), 77777u, 1u, 0u })
        PutBE32(body, w);
    PutBE32(body, APP_TYPE);
    body.insert(body.end(), text.begin(), text.end());
    const uint32_t l = uint32_t(text.size());
    std::vector<uint8_t> frame;
    for (uint32_t w : { commkernel::FRAME_MAGIC, l, l + commkernel::FRAME_MAGIC, l + commkernel::FRAME_MAGIC - 80,
             uint32_t(commkernel::FRAMECLASS_SESSIONDATA), 1u, 0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 1u, 1u,
             uint32_t(sender), ~0u, 0u })
        PutBE32(frame, w);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// Frames that claim another sender, or the peer's name from another
// address, are dropped; the peer's own data still arrives.
TEST(P2PSessionForgery, OnlyThePeerReachesADirectPath)
{
    Lab lab;
    lab.Join(4);
    ASSERT_EQ(lab.alice.Roster({ lab.PeerOf(lab.bob) }), 0);
    ASSERT_EQ(lab.bob.Roster({ lab.PeerOf(lab.alice) }), 0);
    ASSERT_TRUE(PumpUntil(lab.all, [&] {
        return lab.alice.ReadySendLinkKind(202) == 6 && lab.bob.ReadySendLinkKind(201) == 6;
    }, 20000));
    std::vector<commkernel::CP2PMainLogicUnitSessionEntity::P2PLinkEntry> send, recv;
    ASSERT_TRUE(lab.alice.P2PEntity()->GetMemberLinks(commkernel::GlobalID { 1, 1, 202 }, send, recv));
    const uint16_t port = lab.alice.P2PEntity()->CommItemLocalPort(recv[0].nCommItemIndex);
    ASSERT_NE(port, 0);

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = Addr("127.0.0.64");
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Addr("127.0.0.62");
    to.sin_port = port;
    for (const auto& frame : { ForgedFrame(666, 201, "from a stranger"), ForgedFrame(202, 201, "bob's name, not bob") })
        ASSERT_GT(::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ::close(fd);
    ASSERT_EQ(lab.bob.Send("really bob"), 0);
    ASSERT_TRUE(PumpUntil(lab.all, [&] { return lab.alice.HasReceived("really bob"); }));
    PumpUntil(lab.all, [] { return false; }, 200);
    EXPECT_FALSE(lab.alice.HasReceived("from a stranger"));
    EXPECT_FALSE(lab.alice.HasReceived("bob's name, not bob"));
}

// A member is slow to get its session parameters while its peer already
// asks for it: the relayed requests that come before them are dropped, and
// the peer's resends, once the parameters are there, set the path up.
class P2PSessionLateParameters : public ::testing::TestWithParam<int> {};

TEST_P(P2PSessionLateParameters, EarlyRelayedRequestsAreRecoveredByResends)
{
    Lab lab;
    MemberNode& late = GetParam() == 201 ? lab.alice : lab.bob;
    MemberNode& early = GetParam() == 201 ? lab.bob : lab.alice;
    lab.Join(4, &late);
    ASSERT_EQ(early.Roster({ lab.PeerOf(late) }), 0);
    // Two of the peer's set-up PDUs reach the late member before it knows
    // its conference server, its index or the conference session.
    ASSERT_TRUE(PumpUntil(lab.all, [&] { return Lab::RelayedCount(late) >= 2; }, 20000));
    lab.SetParameters(late);
    ASSERT_EQ(late.Roster({ lab.PeerOf(early) }), 0);
    EXPECT_TRUE(PumpUntil(lab.all, [&] {
        return early.ReadySendLinkKind(late.unitID) == 6 && late.ReadySendLinkKind(early.unitID) == 6;
    }, 30000)) << "links: early " << early.ReadySendLinkKind(late.unitID) << ", late "
               << late.ReadySendLinkKind(early.unitID);
    ASSERT_EQ(early.Send("after the late start"), 0);
    EXPECT_TRUE(PumpUntil(lab.all, [&] { return late.HasReceived("after the late start"); }));
}

// Either member late: one of them is the waiter, the other the connector.
INSTANTIATE_TEST_SUITE_P(LateMember, P2PSessionLateParameters, ::testing::Values(201, 202));

INSTANTIATE_TEST_SUITE_P(TransferTypes, P2PSessionLoopback, ::testing::Values(4, 3, 1));

} // namespace
