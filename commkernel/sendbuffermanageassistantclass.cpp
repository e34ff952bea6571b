/*
 * Turns both a timer expiry and a posted work command into the same OnAssistantTimer call on the
 * owning send buffer, until StopAssistant makes the handler ignore whatever still comes.
 */
#include "commkernel/sendbuffermanageassistantclass.h"

#include "commkernel/framedefs.h"
#include "commkernel/streamsendbuffermanage.h"

namespace commkernel {

CSendBufferManageAssistantClass::CSendBufferManageAssistantClass(CStreamSendBufferManage* owner, uint32_t timerID,
    IKernelClock* clock)
    : IMsgQueueManage(clock)
    , m_owner(owner)
    , m_nTimerID(timerID)
{
}

CSendBufferManageAssistantClass::~CSendBufferManageAssistantClass()
{
    StopAssistant();
}

int CSendBufferManageAssistantClass::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t*,
    uint32_t, const uint8_t*, uint32_t)
{
    if (m_bStopped.load(std::memory_order_acquire))
        return 0;
    if (command == COMMAND_WORK) {
        // Cleared before the work runs: a post made meanwhile then queues another command instead
        // of being lost.
        m_bWorkPosted.store(false, std::memory_order_release);
        return m_owner->OnAssistantTimer(m_nTimerID);
    }
    if (command == MSGQUEUE_COMMANDID_TIMER && uint32_t(subValue) == m_nTimerID)
        return m_owner->OnAssistantTimer(m_nTimerID);
    return 0;
}

void CSendBufferManageAssistantClass::PostWork()
{
    // Only the caller that flips the flag queues: three posts before the handler runs make one
    // command.
    if (!m_bWorkPosted.exchange(true, std::memory_order_acq_rel))
        AddEventToMessageQueue(COMMAND_WORK, nullptr, 0, nullptr, 0);
}

void CSendBufferManageAssistantClass::StopAssistant()
{
    // Set first, so messages handled while the timer and threads are being stopped no longer reach
    // the owner.
    m_bStopped.store(true, std::memory_order_release);
    KillTimer(m_nTimerID);
    StopAllThreads();
}

} // namespace commkernel
