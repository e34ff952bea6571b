// The member side of a session: one connection to the server, through which
// it joins, sends and receives session data and leaves.
#pragma once

#include "commkernel/managecommiteminsessionentity.h"

#include <atomic>

namespace commkernel {

// Holds the member's end of a session and plugs it into the shared session base class. Joining,
// sending, leaving and closing are overrides that the base or the comm item calls. The duties that
// belong to the server side, such as relaying for others or taking status reports, are answered
// here with a fixed refusal or a plain 0. The round-trip time can be read without a lock.
class CNormalClientSessionEntity : public CManageCommItemInSessionEntity {
public:
    explicit CNormalClientSessionEntity(IKernelClock* clock);
    ~CNormalClientSessionEntity() override;

    int SendFrameToMembers(const std::vector<MemberSendItem>& members, int pacing, uint32_t elapsed,
        const uint8_t* frame, uint32_t length, std::vector<MemberSendItem>* failed) override;
    int OnSendBufferError(int errorCode, const uint8_t* data, uint32_t length) override;
    int CreateNewCommItemInstance(int socketType, const char* localAddress, uint16_t localPort,
        const char* remoteAddress, uint16_t remotePort) override;
    int SessionEntityDoDestoryPrepareAction(int graceful) override;
    // The end of a leave goes straight to the base's final step of tearing down, with no waiting
    // here.
    int LeaveSessionComplete() override { return SessionEntityDoDestoryPrepareActionOK(); }
    int PrepareMemberTable() override;
    int ClearMemberTable() override;
    int HandleSessionEntityMainTimerLoop(uint32_t) override { return 0; }
    int CallSendData(uint32_t applicationType, const uint8_t* data, uint32_t length, int priority,
        const std::vector<MemberEntry>& dests, int channel, int options) override;
    // Only the server side forwards data between members, so a relay asked of a client is refused
    // with -1000, whatever the arguments.
    int RelayMemberData(const GlobalID&, int32_t, const uint8_t*, uint32_t, int, int32_t, int32_t, uint32_t, uint16_t,
        int) override
    {
        return -1000;
    }
    int DealwithSessionChannelData(const uint8_t* data, uint32_t length) override;
    int CallGetCertainMemberWANAboutInfo(const GlobalID&, int, uint32_t&, uint16_t&) override { return 0; }
    int GetCertainMemberIndex(const GlobalID&, int&) override { return 0; }
    int MemberJoinedInSession(const GlobalID& id, int commItemIndex, uint32_t address, uint16_t port, int peerSlot,
        int32_t memberValue, const std::vector<int32_t>& roles, const uint8_t* data, uint32_t length,
        int& memberIndex, int& checkNum) override;
    int MemberIsCompleteAttendNow(const GlobalID&, int, int) override { return 0; }
    int MemberLeftSession(const GlobalID& id, int index, int checkNum, int reason) override;
    int SessionEntityConnectionClosedNotice(int commItemIndex, int peerSlot, int reason) override;
    // Status reports are recorded in the server's member table; a client keeps no such records for
    // others and refuses with -1000.
    int MemberStatusReport(const SessionID&, const GlobalID&, int, uint32_t, uint16_t, uint32_t, uint32_t,
        const uint8_t*, uint32_t) override
    {
        return -1000;
    }
    int UpdateRoundTripTime(uint32_t value, uint32_t flag) override;
    int GetSessionEntityKind() const override { return SESSIONENTITY_NORMALCLIENT; }
    int SendResendRequest(uint32_t sinceAccepted, uint32_t sinceAttempt, const GlobalID& member, int recordIndexHint,
        int commItemRecordIndex, int32_t word7, int32_t word8, int32_t word13, const uint8_t* request,
        uint32_t length) override;

    uint32_t RoundTripTime() const { return m_nRoundTripTime.load(); }

private:
    // One row of the member list: who the member is and whether the row is in use. A new row
    // counts as in use from the start.
    struct ClientMember {
        MemberEntry entry;
        RecordState state = RecordState::IN_USE;
    };
    // Starts at 5, the same figure the server gives a new member record, so there is a usable
    // value before the first measurement. Atomic because RoundTripTime() reads it without taking a
    // lock.
    std::atomic<uint32_t> m_nRoundTripTime { 5 };
    std::atomic<bool> m_bCloseReported { false };
    std::vector<ClientMember> m_memberList;
};

} // namespace commkernel
