// One session-group object of the communication kernel, driven from the
// thread that starts it: the library is loaded by name from the program
// folder, and CommFuncObjectTimerPump runs on that thread as soon as the
// kernel's wake handle says callbacks wait, and from a 20 ms timer for the
// kernel's own timers, so every kernel callback arrives there.
#pragma once

#include "interfaces/icommfuncobjectcall.h"

#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

class CommKernelHost : public ICommFuncCallback
{
public:
    CommKernelHost();
    virtual ~CommKernelHost();
    CommKernelHost(const CommKernelHost&) = delete;
    CommKernelHost& operator=(const CommKernelHost&) = delete;

    // Loads the kernel (once per process), makes and initialises the object
    // and starts the pump. False with a reason when any step fails.
    bool Start(int nConnections, QString* pError = nullptr, int nSessions = 8);
    void Stop();
    bool IsStarted() const { return m_pObject != nullptr; }
    ICommFuncObjectCall* Object() const { return m_pObject; }

    std::function<void(int nReason, int nConnection, int nCheckNum)> onConnectionClosed;
    std::function<void(int nResult, int nNatStatus, uint32_t ulPublicAddress)> onUDPCheckResult;
    // Sessions: ready (result 0 and its component) or failed, and closed. The
    // session id comes as its four words.
    std::function<void(int nResult, int nKey, const int* pID, IBaseSessionEntityFuncComponent* pComponent)>
        onSessionPrepared;
    std::function<void(int nKey, const int* pID, int nReason)> onSessionClosed;

    int CommFuncNewSessionPreparedOK(int, int, int, int, int, int, IBaseSessionEntityFuncComponent*) override;
    int CommFuncSessionClosed(int, int, int, int, int, int) override;
    int CommFuncConnectionClosed(int nReason, int nConnection, int nConnectionCheckNum) override;
    int CommFuncUDPCheckResult(int nResult, int nNatStatus, uint32_t ulPublicAddress) override;

private:
    ICommFuncObjectCall* m_pObject = nullptr;
    std::unique_ptr<QTimer> m_pump;
    std::unique_ptr<QSocketNotifier> m_wake;
    bool m_bHoldsLibrary = false;
};
