// One session of a simple-call main object: the kernel's channel callback
// for it, and the caller's send face. Member events, and session data in
// delivery mode 2, are queued as 3001/3002 records for the main object's
// tick; data in modes 1 and 3 goes to the caller at once on the kernel's
// thread. Sends may come from any thread. Owned by the main object; retired
// when the session goes, freed with the main object.
#pragma once

#include "interfaces/ibasesessionentityfunccomponent.h"
#include "interfaces/imainsessionentitychannelcallback.h"
#include "interfaces/iwendmarksimplecall.h"

#include <array>
#include <mutex>

namespace commkernel {
class IMsgQueueManage;
}

class CSimpleCallSessionManage : public IMainSessionEntityChannelCallback,
                                 public IWendmarkSimpleCallSessionAboutSendComponent
{
public:
    CSimpleCallSessionManage(commkernel::IMsgQueueManage* queue, int nDeliveryMode, int nSessionKey,
        const std::array<int, 4>& id, IWendmarkSimpleCallSessionAboutCallback* callback);
    virtual ~CSimpleCallSessionManage() = default;

    // The kernel's send face once the session is ready.
    void SetKernelSession(IBaseSessionEntityFuncComponent* session);
    // Clears the callback and the kernel's face; after it returns no
    // callback of this session runs (it waits for one in progress).
    void Retire();
    bool Matches(int nSessionKey, const std::array<int, 4>& id) const { return m_nKey == nSessionKey && m_id == id; }
    int Key() const { return m_nKey; }
    const std::array<int, 4>& ID() const { return m_id; }

    // Hand queued records to the caller (owner thread).
    void DeliverMemberEvent(const int32_t* words);
    void DeliverData(const uint8_t* pData, uint32_t dwLength, const int32_t* words);

    // IMainSessionEntityChannelCallback
    int OnSessionRecvData(const uint8_t* pData, uint32_t dwLength, int nChannel, int nPriority, int nSenderUnitType,
        int nSenderClusterID, int nSenderUnitID, int nExtWord) override;
    int OnSessionDataError(int, const uint8_t*, uint32_t) override { return 0; }
    int OnSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID, int nMemberIndex,
        int nMemberValue, const int32_t* pRoles, int nRoleCount, const uint8_t* pExtraData,
        uint32_t dwExtraLength) override;
    int OnSessionMemberData(const uint8_t*, uint32_t) override { return 0; }
    int OnSessionDirectData(const uint8_t*, uint32_t) override { return 0; }

    // IWendmarkSimpleCallSessionAboutSendComponent
    int SendSessionData(const uint8_t* pData, uint32_t dwLength, const CommFuncMemberEntry* pDests, int nDestCount,
        int nChannel, int nFlags) override;

private:
    IWendmarkSimpleCallSessionAboutCallback* Callback();

    commkernel::IMsgQueueManage* m_pQueue;
    const int m_nDeliveryMode;
    const int m_nKey;
    const std::array<int, 4> m_id;
    // Held while a callback runs, so that Retire waits for it; the caller may
    // send, close or retire from inside its callback (same thread). Taken
    // before m_lock, never while holding it.
    std::recursive_mutex m_deliveryLock;
    // The fields below; never held while the caller's code runs.
    std::recursive_mutex m_lock;
    IWendmarkSimpleCallSessionAboutCallback* m_pCallback;
    IBaseSessionEntityFuncComponent* m_pKernelSession = nullptr;
};
