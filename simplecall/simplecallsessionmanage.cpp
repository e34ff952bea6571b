/*
 * Passes one session's traffic between the kernel and the caller. Received data is checked for its
 * application type, then delivered directly or queued for the main object's tick, depending on the
 * delivery mode; member events are queued in every mode. Sends go to the kernel session once
 * SetKernelSession has supplied it. One lock is held through a delivery, the other guards the two
 * pointers that Retire clears.
 */
#include "simplecall/simplecallsessionmanage.h"

#include "commkernel/msgqueuemanage.h"
#include "simplecall/simplecallqueuerecord.h"

#include <vector>

namespace {

uint32_t ApplicationType(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

CSimpleCallSessionManage::CSimpleCallSessionManage(commkernel::IMsgQueueManage* queue, int nDeliveryMode,
    int nSessionKey, const std::array<int, 4>& id, IWendmarkSimpleCallSessionAboutCallback* callback)
    : m_pQueue(queue)
    , m_nDeliveryMode(nDeliveryMode)
    , m_nKey(nSessionKey)
    , m_id(id)
    , m_pCallback(callback)
{
}

void CSimpleCallSessionManage::SetKernelSession(IBaseSessionEntityFuncComponent* session)
{
    std::lock_guard g(m_lock);
    m_pKernelSession = session;
}

// Waits for a delivery running on another thread; later deliveries find no callback, and sends
// return SIMPLECALL_NO_CHANNEL. The lock order has to match the Deliver methods, which hold
// m_deliveryLock while Callback takes m_lock, or the two could deadlock.
void CSimpleCallSessionManage::Retire()
{
    std::lock_guard delivery(m_deliveryLock);
    std::lock_guard g(m_lock);
    m_pCallback = nullptr;
    m_pKernelSession = nullptr;
}

// m_lock is released on return, so it is not held while the caller's code runs. The result stays
// current only while m_deliveryLock is held.
IWendmarkSimpleCallSessionAboutCallback* CSimpleCallSessionManage::Callback()
{
    std::lock_guard g(m_lock);
    return m_pCallback;
}

void CSimpleCallSessionManage::DeliverMemberEvent(const int32_t* words)
{
    std::lock_guard delivery(m_deliveryLock);
    if (IWendmarkSimpleCallSessionAboutCallback* callback = Callback())
        callback->FuncCommSessionMemberEvent(words[0], words[1], words[2], words[3], words[4]);
}

void CSimpleCallSessionManage::DeliverData(const uint8_t* pData, uint32_t dwLength, const int32_t* words)
{
    std::lock_guard delivery(m_deliveryLock);
    if (IWendmarkSimpleCallSessionAboutCallback* callback = Callback())
        callback->FuncCommSessionData(pData, dwLength, words[0], words[1], words[2], words[3], words[4]);
}

int CSimpleCallSessionManage::OnSessionRecvData(const uint8_t* pData, uint32_t dwLength, int nChannel, int,
    int nSenderUnitType, int nSenderClusterID, int nSenderUnitID, int nExtWord)
{
    {
        // Only an early refusal: DeliverData looks the callback up again.
        std::lock_guard g(m_lock);
        if (!m_pCallback)
            return SIMPLECALL_NO_KERNEL;
    }
    // The four type bytes are stripped: 10 bytes received give 6 delivered, and exactly 4 give an
    // empty payload.
    if (!pData || dwLength < 4 || ApplicationType(pData) != SIMPLECALL_APPLICATION_TYPE)
        return SIMPLECALL_NO_INITIALIZE;
    const int32_t words[5] = { nChannel, nSenderUnitType, nSenderClusterID, nSenderUnitID, nExtWord };
    if (m_nDeliveryMode == SIMPLECALL_DELIVER_AT_ONCE || m_nDeliveryMode == SIMPLECALL_DELIVER_AT_ONCE_VOICE) {
        // Runs the caller's callback on whichever thread the kernel called from.
        DeliverData(pData + 4, dwLength - 4, words);
        return 0;
    }
    const std::vector<uint8_t> record = SimpleCallQueueRecord::SessionData(m_nKey, m_id, words, pData + 4, dwLength - 4);
    return m_pQueue->AddEventToMessageQueue(
        SimpleCallQueueRecord::COMMAND_SESSION_DATA, record.data(), uint32_t(record.size()), nullptr, 0);
}

int CSimpleCallSessionManage::OnSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID,
    int nMemberIndex, int, const int32_t*, int, const uint8_t*, uint32_t)
{
    const int32_t words[5] = { nEventKind, nUnitType, nClusterID, nUnitID, nMemberIndex };
    const std::vector<uint8_t> record = SimpleCallQueueRecord::MemberEvent(m_nKey, m_id, words);
    return m_pQueue->AddEventToMessageQueue(
        SimpleCallQueueRecord::COMMAND_MEMBER_EVENT, record.data(), uint32_t(record.size()), nullptr, 0);
}

int CSimpleCallSessionManage::SendSessionData(const uint8_t* pData, uint32_t dwLength,
    const CommFuncMemberEntry* pDests, int nDestCount, int nChannel, int nFlags)
{
    // A count of 0 is allowed, even with a null list, and passes null to the kernel.
    if (nDestCount < 0 || (nDestCount > 0 && !pDests))
        return SIMPLECALL_NO_INITIALIZE;
    // The kernel may keep the list past the call: it gets its own copy.
    const std::vector<CommFuncMemberEntry> dests(pDests, pDests + nDestCount);
    // Held across the kernel's send, so Retire cannot clear the session in the middle of it.
    std::lock_guard g(m_lock);
    if (!m_pKernelSession)
        return SIMPLECALL_NO_CHANNEL;
    return m_pKernelSession->SendSessionData(SIMPLECALL_APPLICATION_TYPE, pData, dwLength, 0,
        dests.empty() ? nullptr : dests.data(), int(dests.size()), nChannel, nFlags);
}
