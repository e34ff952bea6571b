// Send side of one session channel. Stream sessions (types 1 and 2) cut each
// message into frames of up to 1088 bytes; block sessions with resend
// (type 3) cut each item into pieces. Frames go out at once through the
// entity. The send window with acknowledgements and the resend store are
// not kept here yet: type 2 is sent like type 1 and type 3 like type 4.
#pragma once

#include "globalid.h"
#include "senddatamanagecomponent.h"
#include "sessiondataframe.h"
#include "sessionid.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace commkernel {

class CStreamSendBufferManage {
public:
    static constexpr uint32_t MAX_STREAM_MESSAGE = 0x550000;

    int SendBufferManageInitialize(const GlobalID& own, ISendDataManageComponent* entity, int transferType,
        int registrationIndex, int registrationCheckNum, const SessionID& sessionID, int channel, int maxMembers,
        int memberIndex);
    // The whole length, or 0 (too long, not a stream type, or a frame that
    // could not be built or sent).
    uint32_t PutStreamData(uint32_t messageWord, const uint8_t* data, uint32_t length, const uint8_t* extra,
        uint32_t extraLength, const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members);
    // 0; -5 not a block buffer; -100 a piece could not be sent.
    int PutBlockData(uint32_t word, const uint8_t* data, uint32_t length, const uint8_t* extra, uint32_t extraLength,
        int priority, const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members);
    // Relay of one received frame: channel 0 only. `tail` starts with the
    // source GlobalID, channel and kind.
    int SendOneFrameData(const uint8_t* tail, uint32_t tailLength, const uint8_t* extra, uint32_t extraLength,
        const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members);
    int OnRecvFrameAck(const GlobalID&, int32_t) { return 0; }
    int OnRecvResendRequest(const uint8_t*, uint32_t, const GlobalID&) { return 0; }
    // Timers of the assist threads (kinds 2 to 4); nothing is queued yet.
    int RunAssistant(int) { return 0; }

private:
    // Header and the payload up to the kind word; false when the frame
    // would not fit a datagram.
    bool BeginFrame(std::vector<uint8_t>& frame, const std::vector<MemberEntry>& dests, const uint8_t* extra,
        uint32_t extraLength, bool ownSenderPart) const;
    int FinishAndSend(std::vector<uint8_t>& frame, const std::vector<MemberSendItem>& members);

    std::mutex m_queueLock;
    GlobalID m_own;
    ISendDataManageComponent* m_entity = nullptr;
    int m_nTransferType = 0;
    int m_nRegistrationIndex = -1;
    int m_nRegistrationCheckNum = -1;
    SessionID m_sessionID;
    int m_nChannel = 0;
    int m_nMemberIndex = -1;
    uint32_t m_nSendCounter = 0;
    uint32_t m_nGlobalDataIndex = 0;
};

} // namespace commkernel
