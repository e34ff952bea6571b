// A message-queue object bound to one send buffer: it holds one of the
// buffer's timers (202 the message queue, 203 the send window, 204 the
// cleaner of resend stores) and hands its expiries to the buffer. The queue's
// assistant runs a thread of its own that sleeps until the buffer posts work
// or its timer is due; the others are run by the session group's assist
// environments.
#pragma once

#include "commkernel/msgqueuemanage.h"

#include <atomic>

namespace commkernel {

class CStreamSendBufferManage;

class CSendBufferManageAssistantClass : public IMsgQueueManage {
public:
    // Queued by the send buffer when work waits, so the thread runs the
    // timer's work at once instead of at the timer's next expiry.
    static constexpr int32_t COMMAND_WORK = 2402;

    CSendBufferManageAssistantClass(CStreamSendBufferManage* owner, uint32_t timerID, IKernelClock* clock);
    ~CSendBufferManageAssistantClass() override;

    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t*, uint32_t, const uint8_t*,
        uint32_t) override;
    uint32_t TimerID() const { return m_nTimerID; }
    // Posts COMMAND_WORK unless one is still waiting.
    void PostWork();
    // Stops the thread; no expiry reaches the buffer afterwards.
    void StopAssistant();

private:
    CStreamSendBufferManage* m_owner;
    uint32_t m_nTimerID;
    std::atomic<bool> m_bWorkPosted { false };
    std::atomic<bool> m_bStopped { false };
};

} // namespace commkernel
