/*
 * Ties one kernel object to the Qt event loop. Start takes a count on the process-wide library,
 * makes an object with this host as its callback and lets a timer and, where the kernel offers a
 * handle, a socket notifier call the pump. What the kernel reports comes in through the CommFunc
 * methods, which hand it to the matching std::function if one is set. Stop takes all of this down
 * again, and the destructor calls it.
 */
#include "outside/corelogic/commkernelhost.h"

#include "platform/libraryloader.h"

#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <mutex>

namespace {

// The kernel library is process-wide: loaded and initialised with the first
// host, uninitialised with the last.
struct KernelLibrary {
    std::mutex lock;
    // Held by pointer so that the destructor below can let go of it without destroying it.
    std::unique_ptr<platform::Library> lib = std::make_unique<platform::Library>();
    int users = 0;
    PFN_CommFuncInitialize init = nullptr;
    PFN_CommFuncUninitialize uninit = nullptr;
    PFN_CreateCommFuncObject create = nullptr;
    PFN_DestroyCommFuncObject destroy = nullptr;
    // Optional: a kernel without it is pumped on the period alone.
    PFN_CommFuncGetWakeHandle wakeHandle = nullptr;

    // Only the first user loads and initialises; later ones just raise the count. A failure leaves
    // the count at 0, so the next host tries again, and skips the load if the library is already
    // in.
    bool Acquire(QString* error)
    {
        std::lock_guard g(lock);
        if (users == 0) {
            if (!lib->IsLoaded() && !lib->Load("CorvelCommNut.dll")) {
                if (error)
                    *error = QString::fromStdString("cannot load the communication kernel: " + lib->ErrorString());
                return false;
            }
            init = reinterpret_cast<PFN_CommFuncInitialize>(lib->Symbol("CommFuncInitialize"));
            uninit = reinterpret_cast<PFN_CommFuncUninitialize>(lib->Symbol("CommFuncUninitialize"));
            create = reinterpret_cast<PFN_CreateCommFuncObject>(lib->Symbol("CreateCommFuncObject"));
            destroy = reinterpret_cast<PFN_DestroyCommFuncObject>(lib->Symbol("DestroyCommFuncObject"));
            wakeHandle = reinterpret_cast<PFN_CommFuncGetWakeHandle>(lib->Symbol("CommFuncGetWakeHandle"));
            // The order matters: init is called only once all four required entry points are known
            // to be there.
            if (!init || !uninit || !create || !destroy || init() != 0) {
                if (error)
                    *error = QStringLiteral("the communication kernel lacks its entry points or failed to start");
                return false;
            }
        }
        ++users;
        return true;
    }
    void Release()
    {
        std::lock_guard g(lock);
        // The count is tested first, so a surplus release neither goes negative nor uninitialises
        // a second time.
        if (users > 0 && --users == 0)
            uninit();
    }
    // At exit, or when this library is unloaded, a host that was never
    // stopped still has kernel threads running: the kernel stays mapped
    // under them rather than being unloaded beneath their feet.
    ~KernelLibrary()
    {
        // Giving up the pointer leaves the Library object undestroyed on purpose.
        if (users > 0)
            (void)lib.release();
    }
};

KernelLibrary& Kernel()
{
    static KernelLibrary k;
    return k;
}

constexpr int PUMP_PERIOD_MS = 20;

} // namespace

CommKernelHost::CommKernelHost() = default;

CommKernelHost::~CommKernelHost() { Stop(); }

bool CommKernelHost::Start(int nConnections, QString* pError, int nSessions)
{
    // Starting a running host changes nothing, and the new connection and session numbers are
    // ignored.
    if (m_pObject)
        return true;
    if (!Kernel().Acquire(pError))
        return false;
    // Remembers that one count is owed, so that Stop gives it back exactly once.
    m_bHoldsLibrary = true;
    m_pObject = Kernel().create();
    if (!m_pObject || m_pObject->CommFuncObjectInitialize(this, nSessions, nConnections) != 0) {
        if (pError)
            *pError = QStringLiteral("the communication kernel object could not be made");
        // An object that was made but would not initialise is destroyed without being
        // uninitialised, and the library count goes back, so a later Start begins afresh.
        if (m_pObject)
            Kernel().destroy(m_pObject);
        m_pObject = nullptr;
        Kernel().Release();
        m_bHoldsLibrary = false;
        return false;
    }
    const auto pump = [this] {
        if (m_pObject)
            m_pObject->CommFuncObjectTimerPump();
    };
    m_pump = std::make_unique<QTimer>();
    QObject::connect(m_pump.get(), &QTimer::timeout, pump);
    m_pump->start(PUMP_PERIOD_MS);
    // Callbacks that wait are delivered at once; the period stays for the
    // kernel's own timers.
    const int wake = Kernel().wakeHandle ? Kernel().wakeHandle(m_pObject) : -1;
    // With a negative handle there is no notifier, and a waiting callback may sit for up to a
    // whole 20 ms period.
    if (wake >= 0) {
        m_wake = std::make_unique<QSocketNotifier>(qintptr(wake), QSocketNotifier::Read);
        QObject::connect(m_wake.get(), &QSocketNotifier::activated, pump);
    }
    return true;
}

// The notifier and timer go first so that neither can pump an object being taken down. The library
// is released last, because destroying the object still calls into it. Calling Stop again, or
// without a Start, does nothing.
void CommKernelHost::Stop()
{
    m_wake.reset();
    m_pump.reset();
    if (m_pObject) {
        m_pObject->CommFuncObjectUninitialize();
        Kernel().destroy(m_pObject);
        m_pObject = nullptr;
    }
    if (m_bHoldsLibrary) {
        Kernel().Release();
        m_bHoldsLibrary = false;
    }
}

int CommKernelHost::CommFuncNewSessionPreparedOK(int nResult, int nSessionKey, int nSessionID0, int nSessionID1,
    int nSessionID2, int nSessionID3, IBaseSessionEntityFuncComponent* pComponent)
{
    // The handler gets a pointer to this local array, so it must copy the four words if it needs
    // them after it returns.
    const int id[4] = { nSessionID0, nSessionID1, nSessionID2, nSessionID3 };
    if (onSessionPrepared)
        onSessionPrepared(nResult, nSessionKey, id, pComponent);
    return 0;
}

int CommKernelHost::CommFuncSessionClosed(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
    int nSessionID3, int nReason)
{
    const int id[4] = { nSessionID0, nSessionID1, nSessionID2, nSessionID3 };
    if (onSessionClosed)
        onSessionClosed(nSessionKey, id, nReason);
    return 0;
}

int CommKernelHost::CommFuncConnectionClosed(int nReason, int nConnection, int nConnectionCheckNum)
{
    if (onConnectionClosed)
        onConnectionClosed(nReason, nConnection, nConnectionCheckNum);
    return 0;
}

int CommKernelHost::CommFuncUDPCheckResult(int nResult, int nNatStatus, uint32_t ulPublicAddress)
{
    if (onUDPCheckResult)
        onUDPCheckResult(nResult, nNatStatus, ulPublicAddress);
    return 0;
}
