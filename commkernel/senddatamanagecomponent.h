// The face through which a channel's send buffers hand frames to their
// session entity.
#pragma once

#include "commkernel/globalid.h"

#include <cstdint>
#include <vector>

namespace commkernel {

// A member a frame goes to: its record index on the server and GlobalID.
struct MemberSendItem {
    int32_t nRecordIndex = -1;
    GlobalID id;
};

class ISendDataManageComponent {
public:
    virtual ~ISendDataManageComponent() = default;
    // Pacing flag set: send only when the elapsed time allows it for the
    // member's round-trip time. Members that cannot be reached go to `failed`.
    virtual int SendFrameToMembers(const std::vector<MemberSendItem>& members, int pacing, uint32_t elapsed,
        const uint8_t* frame, uint32_t length, std::vector<MemberSendItem>* failed)
        = 0;
    virtual int OnSendBufferError(int errorCode, const uint8_t* data, uint32_t length) = 0;
    // A send buffer has new assist work of this kind (2 to 4) that is due
    // sooner than anything it had: the thread doing that work looks again.
    virtual void AnnounceAssistWork(int) {}
};

// True when a frame may go out now: the elapsed time A is not 0 and A is at
// least 39 R, or 10 is at least R + 9, or A modulo (R + 9) is at most 10.
inline bool PacingAllowsSend(uint32_t elapsed, uint32_t roundTrip)
{
    if (elapsed == 0)
        return false;
    const uint64_t r9 = uint64_t(roundTrip) + 9;
    return uint64_t(elapsed) >= 39ull * roundTrip || 10 >= r9 || (elapsed % r9) <= 10;
}

} // namespace commkernel
