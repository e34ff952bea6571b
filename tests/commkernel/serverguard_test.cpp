// A guarded server session's member table, driven directly: the owner's own
// id is nobody's, a stay nobody vouched for is heard by nobody, claims wait
// their turn (one per connection, none pushed out, a rejected one gone), and
// a frame from a connection that lost its id leaves the new holder's fresh
// start alone.
#include "tests/commkernel/manualclock.h"
#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/msgqueuemanage.h"
#include "commkernel/normalserversessionentity.h"
#include "commkernel/ownidentityblock.h"
#include "interfaces/ibasesessionentityfunccomponent.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace commkernel;

namespace {

constexpr uint32_t ADDRESS = 0x7F000001;
constexpr uint16_t PORT = 40000;
constexpr int MEMBERS = 4;
const GlobalID OWNER { 2, 1, 1 };
const GlobalID BOB { 1, 1, 7 };
const std::vector<uint8_t> TOKEN { 't', 'o', 'k', 'e', 'n' };

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        AppendBE32(out, w);
    return out;
}

// The member events a session posts to its group: (kind, unit id).
struct MemberEvents : IMsgQueueManage {
    int HandleMessageOnCommand(int32_t command, int32_t, const uint8_t* data, uint32_t length, const uint8_t*,
        uint32_t) override
    {
        if (command == MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER && data && length >= 28)
            events.push_back({ int(LoadBE32(data + 8)), int(LoadBE32(data + 20)) });
        return 0;
    }
    std::vector<std::pair<int, int>> Take()
    {
        for (int i = 0; i < 8; ++i)
            RunMessageQueueOnce();
        return std::exchange(events, {});
    }
    std::vector<std::pair<int, int>> events;
};

// A server session whose connections are told apart by their TCP slots.
class GuardedSession {
public:
    explicit GuardedSession(uint32_t guardMs = 15000, int optionBits = 0)
        : entity(&clock)
    {
        identity.SetGlobalID(OWNER);
        entity.InitSessionEntity(&identity, 0, 1, SessionID {}, MEMBERS, 2, 1, optionBits, nullptr, 1, &queue);
        if (guardMs)
            Tell({ SESSIONDATA_SERVER_GUARD, guardMs });
    }
    ~GuardedSession() { entity.SessionEntityDestroyPrepare(); }
    int Tell(std::initializer_list<uint32_t> words)
    {
        const auto w = Words(words);
        return entity.DealwithSessionChannelData(w.data(), uint32_t(w.size()));
    }
    int Word(uint32_t kind, const GlobalID& id, int extra)
    {
        return Tell({ kind, uint32_t(id.nUnitType), uint32_t(id.nClusterID), uint32_t(id.nUnitID), uint32_t(extra) });
    }
    // An announcement from the connection in `slot`; its answer.
    int Announce(const GlobalID& id, int slot, const std::vector<uint8_t>& credentials = {}, int* index = nullptr,
        const std::vector<int32_t>& roles = {})
    {
        int memberIndex = -1, checkNum = -1;
        const int r = entity.MemberJoinedInSession(id, 0, ADDRESS, PORT, slot, 0, roles,
            credentials.empty() ? nullptr : credentials.data(), uint32_t(credentials.size()), memberIndex, checkNum);
        if (index)
            *index = memberIndex;
        return r;
    }

    ManualClock clock;
    MemberEvents queue;
    OwnIdentityBlock identity;
    CNormalServerSessionEntity entity;
};

TEST(ServerGuard, NoPeerAnnouncesTheOwnersId)
{
    for (uint32_t guard : { 15000u, 0u }) {
        SCOPED_TRACE(guard);
        GuardedSession s(guard);
        EXPECT_EQ(s.Announce(OWNER, 1), CNormalServerSessionEntity::JOIN_REFUSED_HELD);
        EXPECT_EQ(s.Announce(OWNER, 2, TOKEN), CNormalServerSessionEntity::JOIN_REFUSED_HELD);
        for (int i = 0; i < MEMBERS; ++i) {
            CNormalServerSessionEntity::MemberRecord r;
            ASSERT_TRUE(s.entity.GetMemberRecord(i, r));
            EXPECT_EQ(r.state, CNormalServerSessionEntity::MemberState::FREE);
        }
    }
}

// A session attached guarded is so before its owner's first word: an
// announcement that comes first is dealt with as in any guarded session.
TEST(ServerGuard, ASessionAttachedGuardedIsGuardedAtOnce)
{
    GuardedSession s(0, SESSIONOPTION_SERVER_GUARDED);
    EXPECT_EQ(s.Announce(BOB, 1, TOKEN), CNormalServerSessionEntity::JOIN_ANSWER_LATER);
    int index = -1;
    ASSERT_EQ(s.Announce(GlobalID { 1, 1, 8 }, 2, {}, &index), 0);
    EXPECT_NE(s.entity.AcceptMemberFrame(0, GlobalID { 1, 1, 8 }, index, ADDRESS, PORT, 2, GlobalID { 1, 1, 8 }), 0);
    EXPECT_EQ(s.Word(SESSIONDATA_SERVER_ADMIT, BOB, 1), 0);
}

// Bob's claim for his id, which a squatter holds, waits for the owner's
// word while a flood of claims from many other connections comes in: it is
// still there to be admitted.
TEST(ServerGuard, AFloodOfClaimsPushesOutNoClaim)
{
    GuardedSession s;
    ASSERT_EQ(s.Announce(BOB, 1), 0);
    ASSERT_EQ(s.Announce(BOB, 2, TOKEN), CNormalServerSessionEntity::JOIN_ANSWER_LATER);
    const int bobsClaim = 1;
    for (int slot = 3; slot < 3 + 400; ++slot)
        s.Announce(BOB, slot, { 'j', 'u', 'n', 'k' });
    EXPECT_EQ(s.Word(SESSIONDATA_SERVER_ADMIT, BOB, bobsClaim), 0);
    int held = 0;
    for (int i = 0; i < MEMBERS; ++i) {
        CNormalServerSessionEntity::MemberRecord r;
        ASSERT_TRUE(s.entity.GetMemberRecord(i, r));
        if (r.state == CNormalServerSessionEntity::MemberState::READY && r.id == BOB) {
            ++held;
            EXPECT_EQ(r.nPeerSlot, 2);
            EXPECT_TRUE(r.bVouched);
        }
    }
    EXPECT_EQ(held, 1);
}

// One claim per connection; a full list takes no newcomer but keeps those
// it has; a claim the owner rejects is gone.
TEST(ServerGuard, ClaimsAreOnePerConnectionAndRejectedOnesGo)
{
    GuardedSession s;
    // One connection claiming many ids keeps only its latest claim.
    for (int unit = 100; unit < 100 + int(CNormalServerSessionEntity::MAX_CLAIMS) + 10; ++unit)
        EXPECT_EQ(s.Announce(GlobalID { 1, 1, unit }, 1, TOKEN), CNormalServerSessionEntity::JOIN_ANSWER_LATER);
    EXPECT_EQ(s.Word(SESSIONDATA_SERVER_ADMIT, GlobalID { 1, 1, 100 }, 1), -1);
    // Fill the list from other connections; the next one is not taken.
    int number = int(CNormalServerSessionEntity::MAX_CLAIMS) + 10;
    for (int slot = 2; slot <= int(CNormalServerSessionEntity::MAX_CLAIMS); ++slot)
        EXPECT_EQ(s.Announce(GlobalID { 1, 1, 1000 + slot }, slot, TOKEN), CNormalServerSessionEntity::JOIN_ANSWER_LATER);
    const int lastTaken = number + int(CNormalServerSessionEntity::MAX_CLAIMS) - 1;
    EXPECT_EQ(s.Announce(BOB, 5000, TOKEN), CNormalServerSessionEntity::JOIN_ANSWER_LATER);
    EXPECT_EQ(s.Word(SESSIONDATA_SERVER_ADMIT, BOB, lastTaken + 1), -1);
    // The oldest waiting claim is still there: rejected, it goes.
    EXPECT_EQ(s.Word(SESSIONDATA_SERVER_REJECT, GlobalID { 1, 1, 1002 }, number + 1), 0);
    EXPECT_EQ(s.Word(SESSIONDATA_SERVER_ADMIT, GlobalID { 1, 1, 1002 }, number + 1), -1);
    // Now there is room.
    EXPECT_EQ(s.Announce(BOB, 5000, TOKEN), CNormalServerSessionEntity::JOIN_ANSWER_LATER);
    EXPECT_EQ(s.Word(SESSIONDATA_SERVER_ADMIT, BOB, lastTaken + 1), 0);
}

// A stay nobody vouched for: none of its frames is taken or relayed, until
// the owner vouches for it.
TEST(ServerGuard, AStayNobodyVouchedForIsHeardByNobody)
{
    GuardedSession s;
    int index = -1;
    ASSERT_EQ(s.Announce(BOB, 1, {}, &index), 0);
    ASSERT_EQ(s.entity.MemberIsCompleteAttendNow(BOB, index, 1), 0);
    const std::vector<uint8_t> toAll = Words({ 0, 0, uint32_t(BOB.nUnitType), uint32_t(BOB.nClusterID),
        uint32_t(BOB.nUnitID), 1, 2, 3 });
    EXPECT_NE(s.entity.AcceptMemberFrame(0, BOB, index, ADDRESS, PORT, 1, BOB), 0);
    EXPECT_EQ(s.entity.RelayMemberData(BOB, index, toAll.data(), uint32_t(toAll.size()), 0, 0, 0, ADDRESS, PORT, 1),
        -60);
    EXPECT_NE(s.entity.CheckMemberHost(BOB, index, ADDRESS, 1), 0);
    EXPECT_EQ(s.Tell({ SESSIONDATA_SERVER_VOUCH, uint32_t(BOB.nUnitType), uint32_t(BOB.nClusterID),
                  uint32_t(BOB.nUnitID) }),
        0);
    EXPECT_EQ(s.entity.AcceptMemberFrame(0, BOB, index, ADDRESS, PORT, 1, BOB), 0);
    EXPECT_EQ(s.entity.CheckMemberHost(BOB, index, ADDRESS, 1), 0);
    // Vouched for, still under its own id only, and never as the owner.
    EXPECT_NE(s.entity.AcceptMemberFrame(0, BOB, index, ADDRESS, PORT, 1, GlobalID { 1, 1, 8 }), 0);
    EXPECT_NE(s.entity.AcceptMemberFrame(0, OWNER, -1, ADDRESS, PORT, 1, OWNER), 0);
}

// A claim the owner admitted that cannot take its place (its role is
// full) fails with its own code, and the holder that gave way for it is
// reported gone.
TEST(ServerGuard, AnAdmittedClaimThatFailsReportsTheHolderGone)
{
    GuardedSession s;
    s.entity.AddRoleRequest(5, 1);
    int index = -1;
    ASSERT_EQ(s.Announce(GlobalID { 1, 1, 9 }, 3, {}, &index, { 5 }), 0);
    ASSERT_EQ(s.entity.MemberIsCompleteAttendNow(GlobalID { 1, 1, 9 }, index, 1), 0);
    ASSERT_EQ(s.Announce(BOB, 1, {}, &index), 0);
    ASSERT_EQ(s.entity.MemberIsCompleteAttendNow(BOB, index, 1), 0);
    ASSERT_EQ(s.Announce(BOB, 2, TOKEN, nullptr, { 5 }), CNormalServerSessionEntity::JOIN_ANSWER_LATER);
    s.queue.Take();
    EXPECT_EQ(s.Word(SESSIONDATA_SERVER_ADMIT, BOB, 1), -897);
    CNormalServerSessionEntity::MemberRecord r;
    ASSERT_TRUE(s.entity.GetMemberRecord(index, r));
    EXPECT_EQ(r.state, CNormalServerSessionEntity::MemberState::FREE);
    const auto events = s.queue.Take();
    EXPECT_EQ(events, (std::vector<std::pair<int, int>> { { SESSIONMEMBER_EVENT_LEFT, BOB.nUnitID } }));
}

// Bob's new connection takes his id from his old one; a frame of the old
// connection still on its way is refused and leaves the new stay's fresh
// start for the new connection's first frame.
TEST(ServerGuard, AFrameOfTheConnectionThatLostTheIdLeavesTheFreshStart)
{
    GuardedSession s;
    int old = -1;
    ASSERT_EQ(s.Announce(BOB, 1, {}, &old), 0);
    ASSERT_EQ(s.entity.MemberIsCompleteAttendNow(BOB, old, 1), 0);
    ASSERT_EQ(s.Tell({ SESSIONDATA_SERVER_VOUCH, uint32_t(BOB.nUnitType), uint32_t(BOB.nClusterID),
                  uint32_t(BOB.nUnitID) }),
        0);
    ASSERT_EQ(s.entity.AcceptMemberFrame(0, BOB, old, ADDRESS, PORT, 1, BOB), 0);
    ASSERT_EQ(s.Announce(BOB, 2, TOKEN), CNormalServerSessionEntity::JOIN_ANSWER_LATER);
    ASSERT_EQ(s.Word(SESSIONDATA_SERVER_ADMIT, BOB, 1), 0);
    int now = -1;
    for (int i = 0; i < MEMBERS; ++i) {
        CNormalServerSessionEntity::MemberRecord r;
        ASSERT_TRUE(s.entity.GetMemberRecord(i, r));
        if (r.state != CNormalServerSessionEntity::MemberState::FREE && r.id == BOB)
            now = i;
    }
    ASSERT_GE(now, 0);
    EXPECT_NE(s.entity.AcceptMemberFrame(0, BOB, -1, ADDRESS, PORT, 1, BOB), 0);
    CNormalServerSessionEntity::MemberRecord r;
    ASSERT_TRUE(s.entity.GetMemberRecord(now, r));
    EXPECT_TRUE(r.bFreshStream);
    EXPECT_EQ(s.entity.AcceptMemberFrame(0, BOB, now, ADDRESS, PORT, 2, BOB), 0);
    ASSERT_TRUE(s.entity.GetMemberRecord(now, r));
    EXPECT_FALSE(r.bFreshStream);
}

} // namespace
