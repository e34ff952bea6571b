// Two members of a P2P session on loopback addresses of their own: they
// exchange their addresses through a real conference server, set up the
// direct path over real UDP sockets and exchange data both ways directly.
#include "p2pnode.h"

#include <gtest/gtest.h>

using namespace p2ptest;

namespace {

constexpr uint32_t OPEN_NAT = 0x10110; // no NAT: strategy code 12

struct Lab {
    ServerNode conf { 100, "127.0.0.61" };
    MemberNode alice { 201, "127.0.0.62", OPEN_NAT, Addr("127.0.0.62") };
    MemberNode bob { 202, "127.0.0.63", OPEN_NAT, Addr("127.0.0.63") };
    std::vector<ICommFuncObjectCall*> all { &conf.Group(), &alice.Group(), &bob.Group() };

    void Join(int transferType)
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
            ASSERT_EQ(m->SetParameters(conf.MemberIndex(m->unitID), Addr("127.0.0.61"), conf.PortNetOrder()), 0);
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

INSTANTIATE_TEST_SUITE_P(TransferTypes, P2PSessionLoopback, ::testing::Values(4, 3, 1));

} // namespace
