// One connection of a simple-call main object: the kernel's channel
// callback for it, and the caller's send face. The kernel hands received
// data to it (inside the kernel's pump); it queues the data as a 3003 record
// for the main object's tick. Owned by the main object; retired (callback
// and channel cleared) when the connection is closed, freed with the main
// object, so a late call from the kernel finds it inert.
#pragma once

#include "interfaces/ibasecommitemfunccomponent.h"
#include "interfaces/imaincommitemchannelcallback.h"
#include "interfaces/iwendmarksimplecall.h"

#include <mutex>

namespace commkernel {
class IMsgQueueManage;
}

class CSimpleCallConnectionManage : public IMainCommItemChannelCallback,
                                    public IWendmarkSimpleCallConnectionAboutSendComponent
{
public:
    CSimpleCallConnectionManage(commkernel::IMsgQueueManage* queue, IWendmarkSimpleCallConnectionAboutCallback* callback);
    virtual ~CSimpleCallConnectionManage() = default;

    void Bind(int nKey1, int nKey2, IBaseCommItemFuncComponent* item);
    // Clears the callback and the channel; after it returns no callback of
    // this connection runs (it waits for one in progress).
    void Retire();
    bool Matches(int nKey1, int nKey2) const { return m_nKey1 == nKey1 && m_nKey2 == nKey2; }
    // Hands a queued record's payload to the caller (owner thread).
    void Deliver(const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t ulAddress, uint16_t nPort);

    // IMainCommItemChannelCallback
    int OnCommItemChannelRecvDataCallback(const uint8_t* pData, uint32_t dwLength, int nPeerSlot,
        uint32_t ulPeerAddress, uint16_t nPeerPort) override;
    int OnCommItemChannelReserved(int, int) override { return 0; }

    // IWendmarkSimpleCallConnectionAboutSendComponent
    int SendData(const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t ulDestAddress,
        uint16_t nDestPort) override;

private:
    commkernel::IMsgQueueManage* m_pQueue;
    int m_nKey1 = -1;
    int m_nKey2 = -1;
    // Held while a callback runs, so that Retire waits for it; the caller may
    // send, close or retire from inside its callback (same thread). Taken
    // before m_lock, never while holding it.
    std::recursive_mutex m_deliveryLock;
    // The fields below; never held while the caller's code runs.
    std::recursive_mutex m_lock;
    IWendmarkSimpleCallConnectionAboutCallback* m_pCallback;
    IBaseCommItemFuncComponent* m_pItem = nullptr;
};
