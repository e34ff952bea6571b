// The server side of a session: admits members, watches that they stay
// alive, reports joins and leaves, sends to members and relays data one
// member addresses to others.
#pragma once

#include "commkernel/managecommiteminsessionentity.h"

#include <vector>

namespace commkernel {

class CNormalServerSessionEntity : public CManageCommItemInSessionEntity {
public:
    static constexpr uint32_t MEMBER_TIMER_MS = 10000;
    static constexpr uint32_t READY_EXPIRE_MS = 70000;
    static constexpr uint32_t JOINED_EXPIRE_MS = 105000;
    // Two report intervals without a report from the recorded address.
    static constexpr uint32_t ADDRESS_CHANGE_QUIET_MS = 15000;
    // A member whose announced value has this bit is left out of sends to
    // every member.
    static constexpr int32_t MEMBERVALUE_NOT_IN_SENDS_TO_ALL = 0x10000;

    // A member record: free, joined (announced, not yet confirmed), ready,
    // or replaced by the same member's newer record until it is purged.
    //
    // Trust in a guarded session (SESSIONDATA_SERVER_GUARD). A connection is
    // trusted only for what the session's owner vouched for, and only while
    // that lasts; the owner's own id is never any peer's.
    // - Granted: by the owner's ADMIT of a claim, i.e. an announcement whose
    //   credentials (its member data) the owner checked: only then is the
    //   announcement answered, with the record vouched for; or by VOUCH of a
    //   record already held (a no-op for one admitted). bVouched says so.
    // - Until then a record (an announcement without credentials) is a mere
    //   stay: it is answered, but no frame of it is taken by the owner or
    //   passed to anyone, nothing is relayed to it, and it goes after the
    //   wait or when a newcomer needs its room.
    // - Ended, with the record itself (every path clears the record and
    //   with it bVouched, and bumps its check number so stale frames and
    //   stale words find nothing): the member leaves (its leave request, its
    //   connection closing, a frame it never acknowledged, its reports
    //   stopping); a claim the owner admitted replaces it; it is evicted
    //   (only a stay nobody vouched for gives way to a newcomer); the owner
    //   dismisses it (DISMISS); the session ends (the table goes with it).
    // Every frame of a member is checked against this, and its stay's
    // fresh-stream mark consumed, in one hold of the member lock
    // (CheckMemberFrame).
    enum class MemberState : int { FREE = 0, JOINED = 1, READY = 4, REPLACED = 5 };

    struct MemberRecord {
        int nRecordIndex = 0;
        GlobalID id;
        int nMemberIndex = 0;
        MemberState state = MemberState::FREE;
        int32_t nMemberValue = 0;
        std::vector<int32_t> roles;
        std::vector<uint8_t> data;
        int nCheckNum = 0;
        uint32_t ulAddress = 0;
        uint16_t nPort = 0;
        int nPeerSlot = -1;
        int nCommItemRecordIndex = -1;
        uint32_t nLastSeen = 0;
        uint32_t nRoundTripTime = 5;
        // A guarded session's owner vouched for the member (see
        // SESSIONDATA_SERVER_GUARD); when its stay began.
        bool bVouched = false;
        uint32_t nJoinedTick = 0;
        // Guarded sessions: the stay's first frame starts the id's receive
        // state afresh; a frame under another member's id was logged.
        bool bFreshStream = false;
        bool bForgeryLogged = false;
    };
    // A guarded session's answer to an announcement for an id another
    // connection holds, or for a second id on one connection.
    static constexpr int JOIN_REFUSED_HELD = -895;
    // A guarded session's answer to an announcement that shows credentials
    // for an id another connection holds: no answer until the owner has
    // checked them (SESSIONDATA_SERVER_ADMIT) or the claim runs out.
    static constexpr int JOIN_ANSWER_LATER = -894;
    // Claims waiting for the owner, one per connection at most: a newcomer's
    // claim is not taken while this many wait (its announcement is repeated
    // by its member), none is pushed out.
    static constexpr size_t MAX_CLAIMS = 128;

    explicit CNormalServerSessionEntity(IKernelClock* clock);
    ~CNormalServerSessionEntity() override;

    int SendFrameToMembers(const std::vector<MemberSendItem>& members, int pacing, uint32_t elapsed,
        const uint8_t* frame, uint32_t length, std::vector<MemberSendItem>* failed) override;
    int OnSendBufferError(int errorCode, const uint8_t* data, uint32_t length) override;
    int CreateNewCommItemInstance(int socketType, const char* localAddress, uint16_t localPort,
        const char* remoteAddress, uint16_t remotePort) override;
    int SessionEntityDoDestoryPrepareAction(int graceful) override;
    int LeaveSessionComplete() override { return -100; }
    int PrepareMemberTable() override;
    int ClearMemberTable() override;
    int HandleSessionEntityMainTimerLoop(uint32_t timerID) override;
    int CallSendData(uint32_t applicationType, const uint8_t* data, uint32_t length, int priority,
        const std::vector<MemberEntry>& dests, int channel, int options) override;
    int RelayMemberData(const GlobalID& sender, int32_t senderIndex, const uint8_t* data, uint32_t length,
        int commItemIndex, int32_t word7, int32_t word8, uint32_t sourceAddress, uint16_t sourcePort,
        int peerSlot) override;
    // The owner's parameters (interfaces/ibasesessionentityfunccomponent.h);
    // other data 0.
    int DealwithSessionChannelData(const uint8_t* data, uint32_t length) override;
    int CallGetCertainMemberWANAboutInfo(const GlobalID& id, int index, uint32_t& address, uint16_t& port) override;
    int GetCertainMemberIndex(const GlobalID& id, int& index) override;
    int MemberJoinedInSession(const GlobalID& id, int commItemIndex, uint32_t address, uint16_t port, int peerSlot,
        int32_t memberValue, const std::vector<int32_t>& roles, const uint8_t* data, uint32_t length,
        int& memberIndex, int& checkNum) override;
    int MemberIsCompleteAttendNow(const GlobalID& id, int index, int checkNum) override;
    int MemberIsCompleteAttendWithAnswer(const GlobalID& id, int index, int checkNum,
        const std::function<void()>& answer) override;
    int MemberLeftSession(const GlobalID& id, int index, int checkNum, int reason) override;
    int SessionEntityConnectionClosedNotice(int commItemIndex, int peerSlot, int reason) override;
    int MemberStatusReport(const SessionID& sessionID, const GlobalID& id, int index, uint32_t address,
        uint16_t port, uint32_t checkNum, uint32_t roundTripTime, const uint8_t* data, uint32_t length) override;
    int UpdateRoundTripTime(uint32_t, uint32_t) override { return 0; }
    int GetSessionEntityKind() const override { return SESSIONENTITY_NORMALSERVER; }
    int CheckMemberSource(const GlobalID& id, int index, uint32_t address, uint16_t port, int peerSlot) override;
    int CheckMemberHost(const GlobalID& id, int index, uint32_t address, int peerSlot) override;
    int AcceptMemberFrame(int commItemIndex, const GlobalID& frameSender, int senderIndex, uint32_t address,
        uint16_t port, int peerSlot, const GlobalID& dataSender) override;
    int SendResendRequest(uint32_t sinceAccepted, uint32_t sinceAttempt, const GlobalID& member, int recordIndexHint,
        int commItemRecordIndex, int32_t word7, int32_t word8, int32_t word13, const uint8_t* request,
        uint32_t length) override;

    // For tests: a copy of one member record.
    bool GetMemberRecord(int index, MemberRecord& out) const;

private:
    // The record holds that member, joined or ready.
    static bool HoldsMember(const MemberRecord& r, const GlobalID& id);
    // 0 when the member (at that index unless negative) is joined or ready
    // and its connection is that peer slot, or that address and port.
    int MatchMemberConnection(const GlobalID& id, int index, uint32_t address, const uint16_t* port,
        int peerSlot) const;
    static bool ReadRouteHeaderHops(const uint8_t* data, uint32_t length, std::vector<MemberEntry>& hops);
    // Destinations of a send: every ready member (not flagged out of sends
    // to all) for an empty list, else the listed ones that match a record.
    std::vector<MemberSendItem> ResolveDests(const std::vector<MemberEntry>& dests, bool skipFlagged) const;
    void SendCheckNotice(const MemberRecord& r);
    // The send of CallSendData to members already resolved.
    int SendToMembers(uint32_t applicationType, const uint8_t* data, uint32_t length, int priority,
        const std::vector<MemberSendItem>& members, int channel);
    // A record taken out under the member lock, to be reported after it.
    struct LeftNotice {
        GlobalID id;
        int index = -1;
        bool bWasReady = false;
        // Its connection was spared for the member, which ends with it.
        bool bVouched = false;
        int nPeerSlot = -1;
    };
    // An announcement that showed credentials for an id another connection
    // holds, kept unanswered until the owner admits it.
    struct Claim {
        int nNumber = 0;
        GlobalID id;
        int nCommItemIndex = -1;
        uint32_t ulAddress = 0;
        uint16_t nPort = 0;
        int nPeerSlot = -1;
        int32_t nMemberValue = 0;
        std::vector<int32_t> roles;
        std::vector<uint8_t> data;
        uint32_t nTick = 0;
    };
    // What a join did besides its answer, reported after the lock.
    struct JoinOutcome {
        std::vector<LeftNotice> left;
        bool bClaimed = false;
        Claim claim;
    };
    // The join under the member lock.
    int JoinMember(const GlobalID& id, int commItemIndex, uint32_t address, uint16_t port, int peerSlot,
        int32_t memberValue, const std::vector<int32_t>& roles, const uint8_t* data, uint32_t length,
        int& memberIndex, int& checkNum, JoinOutcome& outcome);
    // Clears a record under the member lock (roles released).
    LeftNotice RemoveUnderLock(int index);
    // The caller hears of a ready member that left; its receive state goes.
    void ReportLeft(const LeftNotice& left, bool freeReceiveState);
    void ReportClaim(const Claim& claim);
    // Admits a claim the owner has checked, in place of whoever holds its id.
    int AdmitClaim(const GlobalID& id, int number);
    // Takes the stay (index and check number) out.
    int DismissStay(const GlobalID& id, int index, int checkNum);
    // A member event's opening words: session, kind, the member's id and its number.
    std::vector<uint8_t> RosterHead(uint32_t kind, const GlobalID& id, int32_t number) const;
    std::vector<uint8_t> RosterCame(const MemberRecord& r) const;
    // A member's frame, in one hold of the member lock: its sender holds
    // the record at that index (any, when negative) from that connection
    // and is not the owner; in a guarded session it is vouched for and the
    // frame's data names it as its sender. 0 when so; then the stay's
    // fresh-stream mark is consumed into `freshStream` when given.
    int CheckMemberFrame(const GlobalID& sender, int index, uint32_t address, uint16_t port, int peerSlot,
        const GlobalID& dataSender, bool* freshStream);
    // The oldest stay nobody vouched for gives way (guarded sessions); its
    // index, -1 when there is none.
    int MakeRoomUnderLock(std::vector<LeftNotice>& left);
    // Drops a claim the owner found wanting.
    int RejectClaim(const GlobalID& id, int number);
    // The index of the record that holds the id, -1 when none does.
    int HolderOf(const GlobalID& id) const;
    // Bytes waiting for the connection that holds the id to read; -1 when
    // none does (SESSIONDATA_SERVER_BACKLOG).
    int MemberBacklog(const GlobalID& id);
    // Passes connection data to every comm item of the session.
    int PassToCommItems(const uint8_t* data, uint32_t length);
    // The admission rules spare the connection in that TCP slot, held for
    // the member; or no longer.
    void TrustPeer(int peerSlot, const GlobalID& member);
    void DistrustPeer(int peerSlot);
    int CommItemSocketType(int index) const;
    void RemoveCertainMemberWithoutCheck(int index);

    std::vector<MemberRecord> m_members;
    // Guarded sessions (under the member lock): how long a member may stay
    // before its owner vouches for it; 0 when the session is not guarded.
    uint32_t m_nUnvouchedWaitMs = 0;
    std::vector<Claim> m_claims;
    int m_nNextClaim = 1;
};

} // namespace commkernel
