// The simple-call library's main object: binds its own communication kernel
// (loaded as "WendmarkCommNut" from the library's folder), creates and closes
// connections and sessions on it, and hands what the kernel delivers to the
// caller's callbacks on the thread that called FuncInitialize. A hidden
// window there ticks every 50 ms: the queue's timers, the queued records
// (3001/3002/3003), then the kernel's pump. All operations run on that
// thread; session sends may come from any thread.
// Created by CreateSimpleCallMainObject, destroyed by
// DestroySimpleCallMainObject; destroying it inside one of its own callbacks
// is put off until the callback returns.
#pragma once

#include "commkernel/msgqueuemanage.h"
#include "interfaces/icommfuncobjectcall.h"
#include "interfaces/iwendmarksimplecall.h"
#include "platform/libraryloader.h"

#include <array>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {
class MessageWindow;
}
class CSimpleCallConnectionManage;
class CSimpleCallSessionManage;

class CSimpleCallMainObj : public IWendmarkSimpleCall, public commkernel::IMsgQueueManage, public ICommFuncCallback
{
public:
    CSimpleCallMainObj();
    ~CSimpleCallMainObj() override;

    // DestroySimpleCallMainObject: now, or after the running tick.
    void Destroy();

    // IWendmarkSimpleCall
    int FuncInitialize(int nUnitType, int nClusterID, int nUnitID, IWendmarkSimpleCallback* pCallback,
        int nScale) override;
    int FuncCreatePureServerConnection(int nType, const char16_t* pszLocalAddress, int nLocalPort,
        int nMaxSessionCount, int* pnKey1, int* pnKey2) override;
    int FuncDestroyCertainConnection(int nKey1, int nKey2) override;
    int FuncAttachSessionToPureServerConnection(int nKey1, int nKey2, int nSessionKey, int nSessionID0,
        int nSessionID1, int nSessionID2, int nSessionID3, int nType, int nDeliveryMode, int nMaxMemberCount,
        IWendmarkSimpleCallSessionAboutCallback* pCallback) override;
    int FuncCreateClientSession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2, int nSessionID3,
        int nType, int nDeliveryMode, const char16_t* pszLocalAddress, int nLocalPort, const char16_t* pszAddress,
        int nPort, IWendmarkSimpleCallSessionAboutCallback* pCallback) override;
    int FuncDestroySession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3) override;
    IWendmarkSimpleCallConnectionAboutSendComponent* FuncCreateAloneConnection(int nSide, int nType,
        const char16_t* pszLocalAddress, int nLocalPort, const char16_t* pszRemoteAddress, int nRemotePort,
        IWendmarkSimpleCallConnectionAboutCallback* pCallback, int* pnKey1, int* pnKey2) override;
    int FuncCloseConnection(int nKey1, int nKey2) override;
    int FuncGetConnectionPeerAddress(int nKey1, int nKey2, int nPeerSlot, uint32_t* pulAddress,
        uint16_t* pnPort) override;

    // IMsgQueueManage
    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override;

    // ICommFuncCallback
    int CommFuncNewSessionPreparedOK(int nResult, int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, IBaseSessionEntityFuncComponent* pComponent) override;
    int CommFuncSessionClosed(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2, int nSessionID3,
        int nReason) override;
    int CommFuncConnectionClosed(int nReason, int nConnection, int nConnectionCheckNum) override;
    int CommFuncUDPCheckResult(int, int, uint32_t) override { return 0; }

private:
    enum class SessionState { Requested = 1, Prepared = 2 };
    struct SessionEntry {
        SessionState state = SessionState::Requested;
        int key = 0;
        std::array<int, 4> id {};
        CSimpleCallSessionManage* handler = nullptr;
    };
    struct ConnectionEntry {
        int key1 = 0, key2 = 0;
        CSimpleCallConnectionManage* handler = nullptr;
    };

    void OnTick();
    void TearDown();
    std::vector<SessionEntry>::iterator FindSession(int key, const std::array<int, 4>& id);
    std::vector<ConnectionEntry>::iterator FindConnection(int key1, int key2);
    void RemoveSession(std::vector<SessionEntry>::iterator it);
    void RemoveConnection(std::vector<ConnectionEntry>::iterator it);
    // The handler of a new session, or the code that refuses it.
    int NewSessionHandler(int nType, int nDeliveryMode, int key, const std::array<int, 4>& id,
        IWendmarkSimpleCallSessionAboutCallback* callback, CSimpleCallSessionManage** handler);

    std::unique_ptr<platform::MessageWindow> m_window;
    // Watches the kernel's wake handle; a child of the window.
    QSocketNotifier* m_wake = nullptr;
    platform::Library m_kernelLibrary;
    PFN_CommFuncInitialize m_pfnInitialize = nullptr;
    PFN_CommFuncUninitialize m_pfnUninitialize = nullptr;
    PFN_CreateCommFuncObject m_pfnCreate = nullptr;
    PFN_DestroyCommFuncObject m_pfnDestroy = nullptr;
    IWendmarkSimpleCallback* m_pCallback = nullptr;
    ICommFuncObjectCall* m_pKernel = nullptr;
    std::vector<SessionEntry> m_sessions;
    std::vector<ConnectionEntry> m_connections;
    // Every handler made, live or retired: the kernel may still hold a
    // retired one, so all go only after the kernel object.
    std::vector<std::unique_ptr<CSimpleCallSessionManage>> m_sessionHandlers;
    std::vector<std::unique_ptr<CSimpleCallConnectionManage>> m_connectionHandlers;
    int m_nTickDepth = 0;
    bool m_bDestroyPending = false;
};
