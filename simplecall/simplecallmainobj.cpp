/*
 * Loads a communication kernel library, drives it from a hidden window's timer and wake handle,
 * and relays sessions and connections between it and the caller. Creating a session makes a
 * handler, registers it with the kernel and lists it as Requested; the kernel's prepared notice
 * turns it to Prepared, and only then do its queued records reach the caller. Closing retires the
 * handler and drops the list entry, while the handler object stays until teardown. FuncInitialize
 * has to succeed first, as the other operations refuse without a kernel object.
 */
#include "simplecall/simplecallmainobj.h"

#include "commkernel/kernellog.h"
#include "platform/messagewindow.h"
#include "simplecall/simplecallconnectionmanage.h"
#include "simplecall/simplecallqueuerecord.h"
#include "simplecall/simplecallsessionmanage.h"

#include <QSocketNotifier>

#include <algorithm>

namespace {

constexpr uint32_t TICK_MS = 50;
constexpr int SOCKET_UDP = 2;
constexpr int SOCKET_TCP = 8;
constexpr int TRANSFER_STREAM = 1;
constexpr int TRANSFER_BLOCK_UDP = 3;
constexpr int CLIENT_SESSION_MEMBERS = 100;
constexpr int SESSION_KIND_CLIENT = 2;
constexpr int ALONE_SERVER = 1;
constexpr int ALONE_CLIENT = 2;
// The kernel takes stream sessions only with the timer-checked receive mode.
constexpr int KERNEL_STREAM_RECEIVE_MODE = 2;
constexpr int KERNEL_DESTROY_AT_ONCE = 1;
constexpr int LOG_LEVEL = 100;

int SocketKind(int nType)
{
    return nType == SIMPLECALL_TCP ? SOCKET_TCP : nType == SIMPLECALL_UDP ? SOCKET_UDP : 0;
}

// Has to accept the same types as SocketKind: FuncCreateClientSession checks only this one, then
// passes SocketKind's result to the kernel unchecked.
int TransferType(int nType)
{
    return nType == SIMPLECALL_TCP ? TRANSFER_STREAM : nType == SIMPLECALL_UDP ? TRANSFER_BLOCK_UDP : 0;
}

// For TCP the caller's mode is not passed on, but the session handler still keeps it and acts on
// it. A TCP session with SIMPLECALL_DELIVER_IN_TICK therefore gives the kernel 2 and still queues
// its data.
int KernelReceiveMode(int nType, int nDeliveryMode)
{
    return nType == SIMPLECALL_TCP ? KERNEL_STREAM_RECEIVE_MODE : nDeliveryMode;
}

bool ValidDeliveryMode(int nMode)
{
    return nMode == SIMPLECALL_DELIVER_AT_ONCE || nMode == SIMPLECALL_DELIVER_IN_TICK
        || nMode == SIMPLECALL_DELIVER_AT_ONCE_VOICE;
}

// Anchor for finding the library's own folder.
void ModuleAnchor() {}

} // namespace

CSimpleCallMainObj::CSimpleCallMainObj() = default;

CSimpleCallMainObj::~CSimpleCallMainObj() { TearDown(); }

// Deletes the object at once when no tick or record handling is on the stack. Otherwise it only
// marks the object, and OnTick deletes it when the outermost tick ends.
void CSimpleCallMainObj::Destroy()
{
    if (m_nTickDepth > 0) {
        m_bDestroyPending = true;
        // Stopping the timer and the notifier keeps new ticks from starting. The window itself has
        // to live on, since its handler may be on the stack.
        if (m_window)
            m_window->KillTimer(reinterpret_cast<uintptr_t>(this));
        if (m_wake)
            m_wake->setEnabled(false);
        return;
    }
    delete this;
}

void CSimpleCallMainObj::TearDown()
{
    // Deleting the window also deletes its child notifier, so m_wake only needs clearing. After a
    // put-off destroy the window has already been released, and this does nothing.
    m_window.reset();
    m_wake = nullptr;
    // Handlers go quiet first, so nothing reaches the caller while the
    // kernel winds down.
    for (auto& h : m_sessionHandlers)
        h->Retire();
    for (auto& h : m_connectionHandlers)
        h->Retire();
    if (m_pKernel) {
        // Reverse order of FuncInitialize: the kernel object is wound down and handed back to the
        // library that made it, before that library is itself uninitialized.
        m_pKernel->CommFuncObjectUninitialize();
        m_pfnDestroy(m_pKernel);
        m_pKernel = nullptr;
    }
    if (m_pfnUninitialize)
        m_pfnUninitialize();
    // These point into the kernel library and would dangle after Unload.
    m_pfnInitialize = nullptr;
    m_pfnUninitialize = nullptr;
    m_pfnCreate = nullptr;
    m_pfnDestroy = nullptr;
    m_sessions.clear();
    m_connections.clear();
    m_sessionHandlers.clear();
    m_connectionHandlers.clear();
    m_kernelLibrary.Unload();
}

// Binds the kernel in steps: load the library, resolve the four required entry points, create and
// configure the kernel object, then start the timer and the optional wake watch. The calling
// thread needs a running Qt event loop, or the notifier never fires.
int CSimpleCallMainObj::FuncInitialize(
    int nUnitType, int nClusterID, int nUnitID, IWendmarkSimpleCallback* pCallback, int nScale)
{
    // A second binding would leave the first kernel object running unowned.
    if (m_pKernel || m_kernelLibrary.IsLoaded())
        return SIMPLECALL_ALREADY_INITIALIZED;
    // May be null: the session and connection notices check it before each use.
    m_pCallback = pCallback;
    commkernel::WriteCommonLog(nullptr, LOG_LEVEL, "CSimpleCallMainObj::FuncInitialize   ");
    // The address of a function in this library tells which module's folder to search, so the
    // kernel is found beside this library and not beside the host program.
    const std::string folder = platform::ModuleDirOf(reinterpret_cast<const void*>(&ModuleAnchor));
    if (!m_kernelLibrary.Load("WendmarkCommNut.dll", folder))
        return SIMPLECALL_NO_KERNEL;
    commkernel::WriteCommonLog(nullptr, LOG_LEVEL, "CSimpleCallMainObj::FuncInitialize   0");
    m_pfnInitialize = reinterpret_cast<PFN_CommFuncInitialize>(m_kernelLibrary.Symbol("CommFuncInitialize"));
    m_pfnUninitialize = reinterpret_cast<PFN_CommFuncUninitialize>(m_kernelLibrary.Symbol("CommFuncUninitialize"));
    m_pfnCreate = reinterpret_cast<PFN_CreateCommFuncObject>(m_kernelLibrary.Symbol("CreateCommFuncObject"));
    m_pfnDestroy = reinterpret_cast<PFN_DestroyCommFuncObject>(m_kernelLibrary.Symbol("DestroyCommFuncObject"));
    // Reports the first entry point that is missing, in this order: with both create and destroy
    // absent, the result is SIMPLECALL_NO_CREATE.
    const int missing = !m_pfnInitialize ? SIMPLECALL_NO_INITIALIZE
        : !m_pfnUninitialize             ? SIMPLECALL_NO_UNINITIALIZE
        : !m_pfnCreate                   ? SIMPLECALL_NO_CREATE
        : !m_pfnDestroy                  ? SIMPLECALL_NO_DESTROY
                                         : 0;
    // Undoes the load, so that a later FuncInitialize is not refused as already initialized.
    if (missing) {
        m_pfnInitialize = nullptr;
        m_pfnUninitialize = nullptr;
        m_pfnCreate = nullptr;
        m_pfnDestroy = nullptr;
        m_kernelLibrary.Unload();
        return missing;
    }
    commkernel::WriteCommonLog(nullptr, LOG_LEVEL, "CSimpleCallMainObj::FuncInitialize   01");
    m_pfnInitialize();
    m_pKernel = m_pfnCreate();
    if (!m_pKernel) {
        m_pfnUninitialize();
        return SIMPLECALL_NO_KERNEL;
    }
    // The kernel sends its notices to this object. A scale below 1 is raised to 1: 0 and -3 both
    // become 1, while 4 stays 4.
    m_pKernel->CommFuncObjectInitialize(this, std::max(nScale, 1), 9);
    m_pKernel->CommFuncSetOwnGlobalID(nUnitType, nClusterID, nUnitID);
    commkernel::WriteCommonLog(nullptr, LOG_LEVEL, "CSimpleCallMainObj::FuncInitialize   012");
    m_window = std::make_unique<platform::MessageWindow>([this](uint32_t msg, WPARAM id, LPARAM) {
        if (msg == platform::WM_TIMER_MSG && id == reinterpret_cast<uintptr_t>(this))
            OnTick();
    });
    m_window->SetTimer(reinterpret_cast<uintptr_t>(this), TICK_MS);
    // The kernel says when callbacks wait: they are delivered at once, and
    // the tick stays for the timers. Owned by the window, which it serves.
    const auto wakeHandle
        = reinterpret_cast<PFN_CommFuncGetWakeHandle>(m_kernelLibrary.Symbol("CommFuncGetWakeHandle"));
    // The wake handle is optional. If the symbol is absent or the handle is negative, the 50 ms
    // timer alone drives delivery.
    const int wake = wakeHandle ? wakeHandle(m_pKernel) : -1;
    if (wake >= 0) {
        m_wake = new QSocketNotifier(qintptr(wake), QSocketNotifier::Read, m_window.get());
        QObject::connect(m_wake, &QSocketNotifier::activated, m_window.get(), [this] { OnTick(); });
    }
    commkernel::WriteCommonLog(nullptr, LOG_LEVEL, "CSimpleCallMainObj::FuncInitialize   0123");
    return 0;
}

// Both the queue run and the pump can enter the caller's code, which may destroy this object or
// run a nested event loop that ticks again. The depth count keeps the object alive until the
// outermost tick ends.
void CSimpleCallMainObj::OnTick()
{
    ++m_nTickDepth;
    RunMessageQueueOnce();
    // A callback in the queue run may have asked for destruction; the pump is then skipped.
    if (m_pKernel && !m_bDestroyPending)
        m_pKernel->CommFuncObjectTimerPump();
    --m_nTickDepth;
    // With two nested ticks, a destroy in the inner one finds the depth back at 1 and waits; the
    // outer one brings it to 0 and deletes. No member may be touched after that.
    if (m_bDestroyPending && m_nTickDepth == 0) {
        // The window that runs this tick goes with the object: let it go
        // once its handler has returned.
        m_window.release()->deleteLater();
        delete this;
    }
}

// Turns a queued record back into a call on its handler. A record carries keys and no pointers, so
// one whose session or connection was closed in the meantime finds no entry and is dropped. The
// result is 0 whether the record was delivered or dropped.
int CSimpleCallMainObj::HandleMessageOnCommand(
    int32_t command, int32_t, const uint8_t* data1, uint32_t length1, const uint8_t*, uint32_t)
{
    if (m_bDestroyPending)
        return 0;
    // Counted here as well as in OnTick, so a Destroy from inside the callback is put off.
    ++m_nTickDepth;
    switch (command) {
    case SimpleCallQueueRecord::COMMAND_MEMBER_EVENT:
    case SimpleCallQueueRecord::COMMAND_SESSION_DATA: {
        SimpleCallQueueRecord::Session r;
        const bool ok = command == SimpleCallQueueRecord::COMMAND_MEMBER_EVENT
            ? SimpleCallQueueRecord::ReadMemberEvent(data1, length1, &r)
            : SimpleCallQueueRecord::ReadSessionData(data1, length1, &r);
        // A malformed record is treated like an unknown session. Being listed is not enough
        // either: a Requested session has not been announced to the caller yet, so its records are
        // dropped.
        auto it = ok ? FindSession(r.key, r.id) : m_sessions.end();
        if (it == m_sessions.end() || it->state != SessionState::Prepared)
            break;
        // The handler outlives the call even if the caller destroys the
        // session inside it.
        CSimpleCallSessionManage* handler = it->handler;
        if (command == SimpleCallQueueRecord::COMMAND_MEMBER_EVENT)
            handler->DeliverMemberEvent(r.words);
        else
            handler->DeliverData(r.payload, r.length, r.words);
        break;
    }
    case SimpleCallQueueRecord::COMMAND_CONNECTION_DATA: {
        SimpleCallQueueRecord::Connection c;
        if (!SimpleCallQueueRecord::ReadConnectionData(data1, length1, &c))
            break;
        auto it = FindConnection(c.key1, c.key2);
        // The iterator is not used after Deliver, because the callback may close the connection
        // and erase the entry.
        if (it != m_connections.end())
            it->handler->Deliver(c.payload, c.length, c.peerSlot, c.address, c.port);
        break;
    }
    default:
        break;
    }
    --m_nTickDepth;
    return 0;
}

// A session is identified by its key and all four id words, so key 7 with 1,2,3,4 and key 7 with
// 1,2,3,5 are two sessions. Adding or removing entries can invalidate the iterator, so it must not
// be kept across the caller's code.
std::vector<CSimpleCallMainObj::SessionEntry>::iterator CSimpleCallMainObj::FindSession(
    int key, const std::array<int, 4>& id)
{
    return std::find_if(
        m_sessions.begin(), m_sessions.end(), [&](const SessionEntry& e) { return e.key == key && e.id == id; });
}

std::vector<CSimpleCallMainObj::ConnectionEntry>::iterator CSimpleCallMainObj::FindConnection(int key1, int key2)
{
    return std::find_if(m_connections.begin(), m_connections.end(),
        [&](const ConnectionEntry& e) { return e.key1 == key1 && e.key2 == key2; });
}

// Erasing drops only the list entry. The handler object stays in m_sessionHandlers until TearDown,
// so a pointer still held elsewhere does not dangle before then.
void CSimpleCallMainObj::RemoveSession(std::vector<SessionEntry>::iterator it)
{
    it->handler->Retire();
    m_sessions.erase(it);
}

void CSimpleCallMainObj::RemoveConnection(std::vector<ConnectionEntry>::iterator it)
{
    it->handler->Retire();
    m_connections.erase(it);
}

// The checks come before the handler is made, so a refusal leaves nothing behind. On success the
// handler is not listed yet: the calling method has to add it to m_sessions, or retire it when the
// kernel refuses.
int CSimpleCallMainObj::NewSessionHandler(int nType, int nDeliveryMode, int key, const std::array<int, 4>& id,
    IWendmarkSimpleCallSessionAboutCallback* callback, CSimpleCallSessionManage** handler)
{
    if (!m_pKernel)
        return SIMPLECALL_NO_KERNEL;
    if (!TransferType(nType) || !ValidDeliveryMode(nDeliveryMode))
        return SIMPLECALL_NO_INITIALIZE;
    // A session is listed once.
    if (FindSession(key, id) != m_sessions.end())
        return SIMPLECALL_NO_UNINITIALIZE;
    // The vector holds owning pointers, so its growth does not move the handlers and the raw
    // pointer handed out stays good.
    m_sessionHandlers.push_back(std::make_unique<CSimpleCallSessionManage>(this, nDeliveryMode, key, id, callback));
    *handler = m_sessionHandlers.back().get();
    return 0;
}

// The new connection is not entered in m_connections, so FuncCloseConnection does not find it; it
// is closed with FuncDestroyCertainConnection.
int CSimpleCallMainObj::FuncCreatePureServerConnection(
    int nType, const char16_t* pszLocalAddress, int nLocalPort, int nMaxSessionCount, int* pnKey1, int* pnKey2)
{
    if (!m_pKernel)
        return SIMPLECALL_NO_KERNEL;
    if (!SocketKind(nType))
        return SIMPLECALL_NO_INITIALIZE;
    return m_pKernel->CommFuncCreateNewPureServerConnection(
        SocketKind(nType), pszLocalAddress, nLocalPort, nMaxSessionCount, pnKey1, pnKey2);
}

int CSimpleCallMainObj::FuncDestroyCertainConnection(int nKey1, int nKey2)
{
    if (!m_pKernel)
        return SIMPLECALL_NO_KERNEL;
    return m_pKernel->CommFuncDestroyCertainConnection(nKey1, nKey2);
}

int CSimpleCallMainObj::FuncAttachSessionToPureServerConnection(int nKey1, int nKey2, int nSessionKey,
    int nSessionID0, int nSessionID1, int nSessionID2, int nSessionID3, int nType, int nDeliveryMode,
    int nMaxMemberCount, IWendmarkSimpleCallSessionAboutCallback* pCallback)
{
    const std::array<int, 4> id { nSessionID0, nSessionID1, nSessionID2, nSessionID3 };
    CSimpleCallSessionManage* handler = nullptr;
    if (const int refused = NewSessionHandler(nType, nDeliveryMode, nSessionKey, id, pCallback, &handler))
        return refused;
    const int r = m_pKernel->CommFuncAttachSessionToPureServerConnection(nSessionKey, nSessionID0, nSessionID1,
        nSessionID2, nSessionID3, nMaxMemberCount, TransferType(nType), 1, 0, handler,
        KernelReceiveMode(nType, nDeliveryMode), nKey1, nKey2);
    if (r != 0) {
        handler->Retire();
        return r;
    }
    // The caller gets the session's send face later, with the prepared notice.
    m_sessions.push_back(SessionEntry { SessionState::Requested, nSessionKey, id, handler });
    return 0;
}

int CSimpleCallMainObj::FuncCreateClientSession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
    int nSessionID3, int nType, int nDeliveryMode, const char16_t* pszLocalAddress, int nLocalPort,
    const char16_t* pszAddress, int nPort, IWendmarkSimpleCallSessionAboutCallback* pCallback)
{
    const std::array<int, 4> id { nSessionID0, nSessionID1, nSessionID2, nSessionID3 };
    CSimpleCallSessionManage* handler = nullptr;
    if (const int refused = NewSessionHandler(nType, nDeliveryMode, nSessionKey, id, pCallback, &handler))
        return refused;
    // A refusal at this step always comes back as the same code, while a failed connection below
    // returns the kernel's own code.
    if (m_pKernel->CommFuncCreateNewSession(nSessionKey, nSessionID0, nSessionID1, nSessionID2, nSessionID3,
            CLIENT_SESSION_MEMBERS, TransferType(nType), 1, SESSION_KIND_CLIENT, 0, handler,
            KernelReceiveMode(nType, nDeliveryMode))
        != 0) {
        handler->Retire();
        return SIMPLECALL_NO_UNINITIALIZE;
    }
    const int r = m_pKernel->CommFuncAttachNewConnectionToSession(nSessionKey, nSessionID0, nSessionID1,
        nSessionID2, nSessionID3, SocketKind(nType), pszLocalAddress, nLocalPort, pszAddress, nPort);
    if (r != 0) {
        // The session the kernel made without a connection would wait forever.
        m_pKernel->CommFuncDestroySession(nSessionKey, nSessionID0, nSessionID1, nSessionID2, nSessionID3,
            KERNEL_DESTROY_AT_ONCE);
        handler->Retire();
        return r;
    }
    m_sessions.push_back(SessionEntry { SessionState::Requested, nSessionKey, id, handler });
    return 0;
}

int CSimpleCallMainObj::FuncDestroySession(
    int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2, int nSessionID3)
{
    if (!m_pKernel)
        return SIMPLECALL_NO_KERNEL;
    auto it = FindSession(nSessionKey, { nSessionID0, nSessionID1, nSessionID2, nSessionID3 });
    if (it == m_sessions.end())
        return SIMPLECALL_NO_INITIALIZE;
    // Quiet first: a kernel thread in the middle of a delivery finishes it.
    it->handler->Retire();
    const int r = m_pKernel->CommFuncDestroySession(
        nSessionKey, nSessionID0, nSessionID1, nSessionID2, nSessionID3, KERNEL_DESTROY_AT_ONCE);
    // The entry goes even when the kernel refuses, since its handler is already retired; the
    // refusal shows only in the result.
    RemoveSession(it);
    return r != 0 ? SIMPLECALL_CLOSE_REFUSED : 0;
}

// Makes a connection that belongs to no session and returns its handler as the send face. This
// object keeps ownership, so the caller must not delete it. Failure gives null and leaves the key
// outputs unwritten.
IWendmarkSimpleCallConnectionAboutSendComponent* CSimpleCallMainObj::FuncCreateAloneConnection(int nSide, int nType,
    const char16_t* pszLocalAddress, int nLocalPort, const char16_t* pszRemoteAddress, int nRemotePort,
    IWendmarkSimpleCallConnectionAboutCallback* pCallback, int* pnKey1, int* pnKey2)
{
    if (!m_pKernel || !SocketKind(nType))
        return nullptr;
    m_connectionHandlers.push_back(std::make_unique<CSimpleCallConnectionManage>(this, pCallback));
    CSimpleCallConnectionManage* handler = m_connectionHandlers.back().get();
    int key1 = -1, key2 = -1;
    // Any side other than 1 counts as client, so 0 or 5 is passed on as 2.
    IBaseCommItemFuncComponent* item = m_pKernel->CommFuncCreateNewAloneConnection(
        nSide == ALONE_SERVER ? ALONE_SERVER : ALONE_CLIENT, SocketKind(nType), pszLocalAddress, nLocalPort,
        pszRemoteAddress, nRemotePort, handler, &key1, &key2);
    if (!item) {
        handler->Retire();
        return nullptr;
    }
    // The keys are known only once the kernel has made the connection, so the handler is bound
    // afterwards. Queued records find their connection by the same two keys.
    handler->Bind(key1, key2, item);
    m_connections.push_back(ConnectionEntry { key1, key2, handler });
    if (pnKey1)
        *pnKey1 = key1;
    if (pnKey2)
        *pnKey2 = key2;
    return handler;
}

// Works only on connections listed by FuncCreateAloneConnection. As with sessions, the entry is
// dropped even if the kernel refuses.
int CSimpleCallMainObj::FuncCloseConnection(int nKey1, int nKey2)
{
    if (!m_pKernel)
        return SIMPLECALL_NO_KERNEL;
    auto it = FindConnection(nKey1, nKey2);
    if (it == m_connections.end())
        return SIMPLECALL_NO_INITIALIZE;
    it->handler->Retire();
    const int r = m_pKernel->CommFuncDestroyCertainConnection(nKey1, nKey2);
    RemoveConnection(it);
    return r != 0 ? SIMPLECALL_CLOSE_REFUSED : 0;
}

int CSimpleCallMainObj::FuncGetConnectionPeerAddress(
    int nKey1, int nKey2, int nPeerSlot, uint32_t* pulAddress, uint16_t* pnPort)
{
    if (!m_pKernel)
        return SIMPLECALL_NO_KERNEL;
    if (FindConnection(nKey1, nKey2) == m_connections.end())
        return SIMPLECALL_NO_INITIALIZE;
    return m_pKernel->CommFuncGetConnectionPeerAddress(nKey1, nKey2, nPeerSlot, pulAddress, pnPort);
}

// Acts once for each request: a notice for a session that is unlisted or already Prepared changes
// nothing and returns an error.
int CSimpleCallMainObj::CommFuncNewSessionPreparedOK(int nResult, int nSessionKey, int nSessionID0, int nSessionID1,
    int nSessionID2, int nSessionID3, IBaseSessionEntityFuncComponent* pComponent)
{
    commkernel::WriteCommonLog(nullptr, LOG_LEVEL, "Enter CSimpleCallMainObj::CommFuncNewSessionPreparedOK");
    auto it = FindSession(nSessionKey, { nSessionID0, nSessionID1, nSessionID2, nSessionID3 });
    if (it == m_sessions.end() || it->state != SessionState::Requested)
        return SIMPLECALL_NO_KERNEL;
    // Success without a component counts as failure: nResult 0 with a null component reaches the
    // caller as -1, while 5 stays 5. The entry is removed first, so the caller may request the
    // same session again from inside the notice.
    if (nResult != 0 || !pComponent) {
        RemoveSession(it);
        if (m_pCallback)
            m_pCallback->FuncCommNewSessionPreparedOK(
                nSessionKey, nSessionID0, nSessionID1, nSessionID2, nSessionID3, nResult ? nResult : -1, nullptr);
        return 0;
    }
    // The kernel session and the state are set before the caller is told, so it can already send
    // from inside the notice.
    it->handler->SetKernelSession(pComponent);
    it->state = SessionState::Prepared;
    CSimpleCallSessionManage* handler = it->handler;
    if (m_pCallback)
        m_pCallback->FuncCommNewSessionPreparedOK(
            nSessionKey, nSessionID0, nSessionID1, nSessionID2, nSessionID3, 0, handler);
    return 0;
}

int CSimpleCallMainObj::CommFuncSessionClosed(
    int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2, int nSessionID3, int nReason)
{
    // The kernel has let the session go: its face must not be used again.
    auto it = FindSession(nSessionKey, { nSessionID0, nSessionID1, nSessionID2, nSessionID3 });
    if (it != m_sessions.end())
        RemoveSession(it);
    // The caller is told even if the session was not listed. The entry is already gone, so the
    // same key and id can be used again from inside the callback.
    if (m_pCallback)
        m_pCallback->FuncCommSessionClosed(nSessionKey, nSessionID0, nSessionID1, nSessionID2, nSessionID3, nReason);
    return 0;
}

int CSimpleCallMainObj::CommFuncConnectionClosed(int nReason, int nConnection, int nConnectionCheckNum)
{
    // The caller is told before the lookup, because the callback may itself close the connection
    // and erase the entry; an iterator taken earlier could be stale. Unlisted connections, such as
    // pure server ones, are reported too and then return SIMPLECALL_NO_INITIALIZE.
    if (m_pCallback)
        m_pCallback->FuncCommConnectionClosed(nConnection, nConnectionCheckNum, nReason);
    auto it = FindConnection(nConnection, nConnectionCheckNum);
    if (it == m_connections.end())
        return SIMPLECALL_NO_INITIALIZE;
    RemoveConnection(it);
    return 0;
}
