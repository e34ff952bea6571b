/*
 * Passes data between a channel item and a message queue. Received data is checked for its
 * four-byte application type, stripped of it and queued as a record with the bound keys; Deliver
 * hands data to the callback, and SendData goes out through the item. m_lock guards the keys and
 * pointers, while m_deliveryLock is held for a whole callback.
 */
#include "simplecall/simplecallconnectionmanage.h"

#include "commkernel/kernellog.h"
#include "commkernel/msgqueuemanage.h"
#include "simplecall/simplecallqueuerecord.h"

namespace {

uint32_t ApplicationType(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

CSimpleCallConnectionManage::CSimpleCallConnectionManage(
    commkernel::IMsgQueueManage* queue, IWendmarkSimpleCallConnectionAboutCallback* callback)
    : m_pQueue(queue)
    , m_pCallback(callback)
{
}

void CSimpleCallConnectionManage::Bind(int nKey1, int nKey2, IBaseCommItemFuncComponent* item)
{
    std::lock_guard g(m_lock);
    m_nKey1 = nKey1;
    m_nKey2 = nKey2;
    m_pItem = item;
}

void CSimpleCallConnectionManage::Retire()
{
    // Waits for a running callback to finish, so none is still under way when this returns.
    // Deliver takes the two locks in the same order; reversing them here could deadlock.
    std::lock_guard delivery(m_deliveryLock);
    std::lock_guard g(m_lock);
    m_pCallback = nullptr;
    m_pItem = nullptr;
}

void CSimpleCallConnectionManage::Deliver(
    const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t ulAddress, uint16_t nPort)
{
    std::lock_guard delivery(m_deliveryLock);
    IWendmarkSimpleCallConnectionAboutCallback* callback = nullptr;
    {
        // Held just for the copy, so SendData and Bind on other threads need not wait for the
        // callback.
        std::lock_guard g(m_lock);
        callback = m_pCallback;
    }
    if (callback)
        callback->FuncCommConnectionData(pData, dwLength, nPeerSlot, ulAddress, nPort);
}

int CSimpleCallConnectionManage::OnCommItemChannelRecvDataCallback(
    const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t ulPeerAddress, uint16_t nPeerPort)
{
    commkernel::WriteCommonLog(
        nullptr, 100, "OnCommItemChannelRecvDataCallback and nRemotePortNetOrder=%d", int(nPeerPort));
    // Only the library's own application type is taken.
    if (!pData || dwLength < 4 || ApplicationType(pData) != SIMPLECALL_APPLICATION_TYPE)
        return 0;
    SimpleCallQueueRecord::Connection c;
    {
        // Both keys are read under one lock, so a record cannot mix those of two Bind calls.
        std::lock_guard g(m_lock);
        if (!m_pCallback)
            return 0;
        c.key1 = m_nKey1;
        c.key2 = m_nKey2;
    }
    c.peerSlot = nPeerSlot;
    c.address = ulPeerAddress;
    c.port = nPeerPort;
    c.payload = pData + 4;
    // Twelve bytes received leave eight; exactly four still queue a record, with length 0.
    c.length = dwLength - 4;
    const std::vector<uint8_t> record = SimpleCallQueueRecord::ConnectionData(c);
    return m_pQueue->AddEventToMessageQueue(
        SimpleCallQueueRecord::COMMAND_CONNECTION_DATA, record.data(), uint32_t(record.size()), nullptr, 0);
}

int CSimpleCallConnectionManage::SendData(
    const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t ulDestAddress, uint16_t nDestPort)
{
    // Held through the send, so Retire or Bind cannot change the item in the middle of it.
    std::lock_guard g(m_lock);
    if (!m_pItem)
        return SIMPLECALL_NO_CHANNEL;
    return m_pItem->SendApplicationData(SIMPLECALL_APPLICATION_TYPE, pData, dwLength, nPeerSlot, ulDestAddress, nDestPort);
}
