/*
 * Keeps two tables of slots, one for sessions and one for connections, and runs the life of what
 * sits in them: creation, start, reports to the caller and removal. The caller's thread enters
 * through the CommFunc methods and the timer pump, which reads the sockets and then runs the
 * message queue; HandleMessageOnCommand turns messages into callbacks. Assist environments come in
 * through DealwithSessionAssistAction and SessionAssistWaitMs, which look a session up under the
 * table lock. A removal the caller asks for during a dispatch waits until the dispatch depth is
 * back at 0.
 */
#include "commkernel/sessiongroupmgr.h"

#include "commkernel/tcpsendbatch.h"

#include "commkernel/p2p/p2pmainlogicunitsessionentity.h"

#include "commkernel/bytestream.h"
#include "commkernel/commitemfunccomponent.h"
#include "commkernel/framedefs.h"
#include "commkernel/ibasesessionentity.h"
#include "commkernel/kernellog.h"
#include "commkernel/normalclientsessionentity.h"
#include "commkernel/normalserversessionentity.h"
#include "commkernel/streamsendbuffermanage.h"
#include "commkernel/sessionentityfunccomponent.h"

#include <algorithm>
#include <string>

namespace commkernel {

namespace {

// Dotted IPv4 text into a 16-byte narrow buffer; null stays null (any
// address). Characters outside ASCII make the text unusable.
struct AddressText {
    explicit AddressText(const char16_t* text)
    {
        if (!text)
            return;
        valid = true;
        size_t i = 0;
        for (; i < 15 && text[i]; ++i) {
            if (text[i] > 0x7F) {
                // The text becomes "x" rather than null, because null would be taken as any
                // address.
                buffer[0] = 'x';
                buffer[1] = 0;
                return;
            }
            buffer[i] = char(text[i]);
        }
        buffer[i] = 0;
    }
    const char* get() const { return valid ? buffer : nullptr; }
    char buffer[16] = {};
    bool valid = false;
};

SessionID MakeSessionID(int a, int b, int c, int d)
{
    SessionID s;
    s.w[0] = a;
    s.w[1] = b;
    s.w[2] = c;
    s.w[3] = d;
    return s;
}

} // namespace

// The constructing thread is remembered as the one the entry points should be called on. The order
// in the body matters: the pump set is built on the wake event's handle, and the factory then gets
// the finished set.
CSessionGroupMgr::CSessionGroupMgr(IKernelClock* clock)
    : IMsgQueueManage(clock)
    , m_clock(clock)
    , m_pOwnIdentity(std::make_unique<OwnIdentityBlock>())
    , m_pFactory(std::make_unique<CCommItemFactory>(clock))
    , m_creatorThread(std::this_thread::get_id())
{
    AttachWakeEvent(&m_wakeEvent);
    m_pPumpSet = std::make_shared<CPumpSocketSet>(m_wakeEvent.Handle());
    m_pFactory->SetPumpSocketSet(m_pPumpSet);
}

int CSessionGroupMgr::WakeHandle() const
{
    m_pPumpSet->SetWatched();
    return m_pPumpSet->Handle();
}

CSessionGroupMgr::~CSessionGroupMgr()
{
    // A pending uninitialize has already set m_bUninitialized although nothing was torn down yet,
    // so that case is asked for separately; otherwise the environments and sessions would be left
    // standing.
    if (m_bInitialized && (!m_bUninitialized || m_bUninitPending))
        UninitializeNow();
    // The wake event is a member of this class and is destroyed before the base class, so the
    // queue must let go of it first.
    AttachWakeEvent(nullptr);
    for (auto& list : m_assists)
        list.clear();
}

void CSessionGroupMgr::SetKernelClock(IKernelClock* clock)
{
    // Assist environments, entities and check connections take the clock pointer when they are
    // built. A clock set later is not handed on to them here, so set it before
    // CommFuncObjectInitialize.
    m_clock = clock;
    SetClock(clock);
    m_pFactory->SetClock(clock);
}

void CSessionGroupMgr::CheckThread(const char* function) const
{
    // A call from another thread is only logged; the calling method still goes on.
    if (std::this_thread::get_id() != m_creatorThread)
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "Function %s not be called in same thread!!!", function);
}

int CSessionGroupMgr::CommFuncObjectInitialize(ICommFuncCallback* pCallback, int nSessionTableSize,
    int nConnectionTableSize)
{
    CheckThread("CommFuncObjectInitialize");
    // Table sizes beyond what a process can use are cut down rather than
    // taken as an allocation that fails.
    nSessionTableSize = std::clamp(nSessionTableSize, 0, MAX_TABLE_SIZE);
    nConnectionTableSize = std::clamp(nConnectionTableSize, 0, MAX_TABLE_SIZE);
    m_nSessionTableSize = nSessionTableSize;
    m_nConnectionTableSize = nConnectionTableSize;
    // This is the number of environments per kind: up to 9 sessions give 1, 10 to 20 give 5, more
    // give 10. A table of 20 therefore builds 5 x 4 = 20 environments in total.
    const int nCountAssist = nSessionTableSize <= 9 ? 1 : (nSessionTableSize <= 20 ? 5 : 10);
    WriteCommonLog(nullptr, 600, "CSessionGroupMgr::CommFuncObjectInitialize and nCountAssist=%d", nCountAssist);
    static const int priorities[4] = { THREADPRIORITY_NORMAL, THREADPRIORITY_HIGHEST, THREADPRIORITY_HIGHEST,
        THREADPRIORITY_NORMAL };
    // Every kind gets the same number of environments, so one session index modulo that number
    // picks the environment of any kind. AddToAssists and DestroySession both rely on it and take
    // the count from kind 1.
    for (int kind = 1; kind <= 4; ++kind)
        for (int i = 0; i < nCountAssist; ++i)
            Assists(kind).push_back(
                std::make_unique<CSessionMgrNewThreadEnvAssistClass>(kind, priorities[kind - 1], this, m_clock));
    {
        std::lock_guard g(m_sessionTableLock);
        // The table grows by the given size instead of being set to it. The lock is needed because
        // the assist methods read this table; the connection table below is not touched by them.
        m_sessions.resize(m_sessions.size() + size_t(nSessionTableSize));
    }
    m_connections.resize(m_connections.size() + size_t(nConnectionTableSize));
    m_pCallback = pCallback;
    m_bInitialized = true;
    m_bUninitialized = false;
    return 0;
}

int CSessionGroupMgr::CommFuncSetOwnGlobalID(int nUnitType, int nClusterID, int nUnitID)
{
    m_pOwnIdentity->SetGlobalID(GlobalID { nUnitType, nClusterID, nUnitID });
    return 0;
}

int CSessionGroupMgr::CommFuncSetParameterD(uint32_t dwD)
{
    m_pOwnIdentity->SetD(dwD);
    return 0;
}

int CSessionGroupMgr::CommFuncSetParameterBC(uint32_t dwB, uint32_t dwC)
{
    m_pOwnIdentity->SetBC(dwB, dwC);
    return 0;
}

int CSessionGroupMgr::CommFuncSetParameterA(uint32_t dwA)
{
    m_pOwnIdentity->SetA(dwA);
    return 0;
}

int CSessionGroupMgr::CommFuncSetP2PAssistInfo(int nValue, const int32_t* pList, int nListCount,
    const uint8_t* pBlob, int nBlobLength)
{
    // Checked before anything is stored, so a refused call leaves the earlier values as they were.
    if (nBlobLength > MAX_P2P_BLOB || nBlobLength < 0 || nListCount < 0)
        return -5;
    m_P2PAssistWord = nValue;
    // The list is added to what earlier calls gave, while the word and the blob are replaced: {1,
    // 2} and then {3} leaves 1, 2, 3. Sessions receive these values when they are created, so
    // later changes do not reach existing ones.
    if (pList)
        m_P2PAssistInts.insert(m_P2PAssistInts.end(), pList, pList + nListCount);
    if (pBlob)
        m_P2PAssistBlob.assign(pBlob, pBlob + nBlobLength);
    else
        m_P2PAssistBlob.clear();
    return 0;
}

int CSessionGroupMgr::CommFuncObjectUninitialize()
{
    CheckThread("CommFuncObjectUninitialize");
    // From inside a callback the sessions are still in use up the stack:
    // stop everything once the callback has returned.
    if (m_nDispatchDepth > 0) {
        // EndDispatch looks at this flag when the depth returns to 0 and then does the real work.
        // Setting m_bUninitialized as well makes further pumps return at once.
        m_bUninitPending = true;
        m_bUninitialized = true;
        return 0;
    }
    return UninitializeNow();
}

// Tears down in a fixed order: entities forget the environments, the environments stop, then the
// sessions and last the connections go. Deleting entities while an environment still ran could
// take one away in the middle of its work.
int CSessionGroupMgr::UninitializeNow()
{
    m_bUninitPending = false;
    // No entity wakes an environment once it is gone.
    for (auto& r : m_sessions)
        if (r.pEntity)
            r.pEntity->ClearAssistEnvironments();
    for (int kind : { 2, 3, 4, 1 }) {
        for (auto& a : Assists(kind)) {
            a->StopEnvironment();
            a.reset();
        }
        Assists(kind).clear();
    }
    // The environment lists are empty by now, so DestroySession skips its step of taking the
    // session out of them.
    for (auto& r : m_sessions) {
        if ((r.state == RecordState::IN_USE || r.state == RecordState::CLOSING) && r.pEntity) {
            // The argument 0 is the same one CommFuncDestroySession passes when the session is
            // removed at once.
            r.pEntity->SessionEntityDoDestoryPrepareAction(0);
            DestroySession(r.nSessionKey, r.sessionID);
        }
    }
    {
        std::lock_guard g(m_sessionTableLock);
        m_sessions.clear();
    }
    for (size_t i = 0; i < m_connections.size(); ++i)
        RemoveCommItemRecord(int(i), m_connections[i].nConnectionCheckNum);
    m_connections.clear();
    m_deferredDestroy.clear();
    m_bUninitialized = true;
    return 0;
}

int CSessionGroupMgr::CommFuncObjectTimerPump()
{
    if (m_bUninitialized)
        return 0;
    // What the callbacks of one pump send on a TCP connection is written
    // in one go when the pump ends.
    CTCPSendBatch batch;
    // What waits on the sessions' UDP sockets is taken first, so what it
    // brings reaches the caller in this same pump.
    ++m_nDispatchDepth;
    {
        // What the sockets bring is run below, without a wake-up.
        PumpScope scope(this);
        m_pPumpSet->ReadReadySockets();
    }
    // A callback may have asked to uninitialize while the sockets were read. The teardown has then
    // just been done, and the queue must not run on empty tables.
    if (EndDispatch())
        return 0;
    // Cleared before the queue runs, not after: a message posted during the run signals the event
    // again, and clearing it afterwards would lose that signal.
    m_wakeEvent.Clear();
    RunMessageQueueOnce();
    return 0;
}

// Returns a free slot, -10 when the SessionID is already in use, or -100 when there is no slot.
// The scan goes on past the first free slot because the duplicate may sit behind it: with slot 0
// free and the same ID in slot 3 the answer is -10.
int CSessionGroupMgr::FindFreeSessionRecord(const SessionID& sessionID) const
{
    if (m_sessions.empty())
        return -100;
    int freeIndex = -1;
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        // A closing record keeps its slot but does not count as a duplicate, so its SessionID can
        // be taken again before the old session is gone.
        if (m_sessions[i].state == RecordState::IN_USE && m_sessions[i].sessionID == sessionID)
            return -10;
        if (freeIndex < 0 && m_sessions[i].state == RecordState::FREE)
            freeIndex = int(i);
    }
    return freeIndex < 0 ? -100 : freeIndex;
}

// Both the key and the SessionID must match. Calls from outside leave closingToo false, so a
// closing session is already out of their reach; the removal itself passes true, or it would not
// find the record it has to free.
int CSessionGroupMgr::FindSessionRecord(int key, const SessionID& sessionID, bool closingToo) const
{
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        const auto& r = m_sessions[i];
        if ((r.state == RecordState::IN_USE || (closingToo && r.state == RecordState::CLOSING)) && r.nSessionKey == key
            && r.sessionID == sessionID)
            return int(i);
    }
    return -1;
}

// Builds the entity and its component for a record the caller has already claimed and filled in;
// the key and SessionID are read from that record. Returns -10 for an unknown kind and leaves
// undoing the claim to the caller.
int CSessionGroupMgr::CreateSessionEntity(int index, int kind, int maxMembers, int transferType, int needMemberManage,
    int optionBits, IMainSessionEntityChannelCallback* callback, int recvTimerMode)
{
    SessionRecord& r = m_sessions[size_t(index)];
    std::unique_ptr<IBaseSessionEntity> entity;
    if (kind == SESSIONENTITY_NORMALSERVER || kind == SESSIONENTITY_NORMALCLIENT) {
        std::unique_ptr<CManageCommItemInSessionEntity> managed;
        if (kind == SESSIONENTITY_NORMALSERVER)
            managed = std::make_unique<CNormalServerSessionEntity>(m_clock);
        else
            managed = std::make_unique<CNormalClientSessionEntity>(m_clock);
        managed->SetCommItemFactory(m_pFactory.get());
        entity = std::move(managed);
    } else if (kind == SESSIONENTITY_P2PMAINLOGIC) {
        auto p2p = std::make_unique<CP2PMainLogicUnitSessionEntity>(m_clock);
        p2p->SetCommItemFactory(m_pFactory.get());
        entity = std::move(p2p);
    } else {
        return -10;
    }
    // The P2P settings go in before InitSessionEntity, so the entity has them when it is
    // initialized.
    entity->SetP2PAssistWord(m_P2PAssistWord);
    entity->SetP2PAssistBlob(m_P2PAssistBlob.data(), uint32_t(m_P2PAssistBlob.size()));
    entity->AddP2PAssistInts(m_P2PAssistInts);
    entity->InitSessionEntity(m_pOwnIdentity.get(), index, r.nSessionKey, r.sessionID, maxMembers, transferType,
        needMemberManage, optionBits, callback, recvTimerMode, this);
    auto component = std::make_unique<CSessionEntityFuncComponent>(entity.get());
    // Entity and component are built without the lock and published together under it. Until then
    // the record is in use with a null entity, which the assist methods check for and skip.
    std::lock_guard g(m_sessionTableLock);
    r.pEntity = std::move(entity);
    r.pComponent = std::move(component);
    return 0;
}

int CSessionGroupMgr::CommFuncCreateNewSession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
    int nSessionID3, int nMaxMemberCount, int nTransferType, int bNeedMemberManage, int nSessionKind, int nOptionBits,
    IMainSessionEntityChannelCallback* pCallback, int nRecvTimerMode)
{
    CheckThread("CommFuncCreateNewSession");
    // Transfer types 1 and 2 are accepted only with receive timer mode 2.
    // CommFuncAttachSessionToPureServerConnection applies the same rule but answers -4.
    if ((nTransferType == 1 || nTransferType == 2) && nRecvTimerMode != 2)
        return -5;
    // The member count is checked for the server kind only; the other kinds pass theirs on
    // unchecked.
    if (nSessionKind == SESSIONENTITY_NORMALSERVER && (nMaxMemberCount < 1 || nMaxMemberCount > MAX_MEMBER_COUNT))
        return -5;
    const SessionID sid = MakeSessionID(nSessionID0, nSessionID1, nSessionID2, nSessionID3);
    const int index = FindFreeSessionRecord(sid);
    // A duplicate SessionID (-10) and a full table (-100) both reach the caller as -100.
    if (index < 0)
        return -100;
    if (nSessionKind != SESSIONENTITY_NORMALSERVER && nSessionKind != SESSIONENTITY_NORMALCLIENT
        && nSessionKind != SESSIONENTITY_P2PMAINLOGIC)
        return -10; // the record is not taken
    SessionRecord& r = m_sessions[size_t(index)];
    {
        std::lock_guard g(m_sessionTableLock);
        // The identity is stored before the entity is created because CreateSessionEntity reads
        // the key and SessionID from the record.
        r.state = RecordState::IN_USE;
        r.sessionID = sid;
        r.nSessionKey = nSessionKey;
        r.nTransferType = nTransferType;
    }
    if (CreateSessionEntity(index, nSessionKind, nMaxMemberCount, nTransferType, bNeedMemberManage, nOptionBits,
            pCallback, nRecvTimerMode)
        != 0) {
        std::lock_guard g(m_sessionTableLock);
        // Resetting the whole record gives the slot back; left in use without an entity, it would
        // block both the slot and the SessionID.
        r = SessionRecord {};
        return -10;
    }
    // A server and a P2P session are ready at once; a client when it has
    // joined its server.
    if (nSessionKind == SESSIONENTITY_NORMALSERVER || nSessionKind == SESSIONENTITY_P2PMAINLOGIC)
        r.pEntity->NotifySessionPreparedOK(0);
    return 0;
}

int CSessionGroupMgr::CommFuncRequestSomeRoles(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
    int nSessionID3, int nRoleKey, int nMaxHolderCount)
{
    const int index = FindSessionRecord(nSessionKey, MakeSessionID(nSessionID0, nSessionID1, nSessionID2, nSessionID3), false);
    if (index < 0 || !m_sessions[size_t(index)].pEntity)
        return -100;
    return m_sessions[size_t(index)].pEntity->AddRoleRequest(nRoleKey, nMaxHolderCount);
}

int CSessionGroupMgr::CommFuncAttachNewConnectionToSession(int nSessionKey, int nSessionID0, int nSessionID1,
    int nSessionID2, int nSessionID3, int nSocketType, const char16_t* pszLocalAddress, int nLocalPort,
    const char16_t* pszRemoteAddress, int nRemotePort)
{
    CheckThread("CommFuncAttachNewConnectionToSession");
    const int index = FindSessionRecord(nSessionKey, MakeSessionID(nSessionID0, nSessionID1, nSessionID2, nSessionID3), false);
    if (index < 0 || !m_sessions[size_t(index)].pEntity)
        return -100;
    // Tested before the casts to uint16_t, where 65536 would silently turn into 0.
    if (nLocalPort < 0 || nLocalPort > 65535 || nRemotePort < 0 || nRemotePort > 65535)
        return -5;
    // These objects own the converted text, so the pointers from get() hold only until this method
    // returns.
    const AddressText local(pszLocalAddress), remote(pszRemoteAddress);
    return m_sessions[size_t(index)].pEntity->CreateNewCommItemInstance(nSocketType, local.get(), uint16_t(nLocalPort),
        remote.get(), uint16_t(nRemotePort));
}

// Puts a connection into the first free slot and returns its index. Item and component are moved
// out of the caller's pointers only when a slot is found; on -100 they still belong to the caller.
int CSessionGroupMgr::AddCommItemRecord(int kind, CommItemPtr& item, std::unique_ptr<CCommItemFuncComponent>& component,
    IMainCommItemChannelCallback* callback, int* index, int* checkNum)
{
    for (size_t i = 0; i < m_connections.size(); ++i) {
        ConnectionRecord& r = m_connections[i];
        if (r.state != RecordState::FREE)
            continue;
        r.state = RecordState::IN_USE;
        // Raised at each use of the slot, so index and check number together name one connection.
        // If slot 3 was handed out with number 1, then freed and used again, it now has number 2
        // and the old pair (3, 1) is refused.
        ++r.nConnectionCheckNum;
        r.nKind = kind;
        r.pItem = std::move(item);
        r.pComponent = std::move(component);
        r.pCallback = callback;
        if (index)
            *index = int(i);
        if (checkNum)
            *checkNum = r.nConnectionCheckNum;
        return int(i);
    }
    return -100;
}

int CSessionGroupMgr::RemoveCommItemRecord(int index, int checkNum)
{
    WriteCommonLog(nullptr, 100,
        "GGGGG Enter CSessionGroupMgr::RemoveCommItemRecord and nConnectionIndex=%d and nConnectionCheckNum=%d", index,
        checkNum);
    // A second removal with the same pair ends here with -1, so callers need not remember whether
    // a connection has already gone.
    if (!IsConnectionValid(index, checkNum))
        return -1;
    ConnectionRecord& r = m_connections[size_t(index)];
    // The component was built on a pointer to the item, so it goes first.
    r.pComponent.reset();
    r.pItem.reset();
    if (r.pCheck) {
        // A check connection is stopped before it is deleted.
        r.pCheck->Stop();
        r.pCheck.reset();
    }
    r.state = RecordState::FREE;
    r.nKind = 0;
    r.pCallback = nullptr;
    return 0;
}

bool CSessionGroupMgr::IsConnectionValid(int index, int checkNum) const
{
    return index >= 0 && size_t(index) < m_connections.size()
        && m_connections[size_t(index)].state == RecordState::IN_USE
        && m_connections[size_t(index)].nConnectionCheckNum == checkNum;
}

int CSessionGroupMgr::CommFuncCreateNewPureServerConnection(int nSocketType, const char16_t* pszLocalAddress,
    int nLocalPort, int nMaxSessionCount, int* pnConnectionIndex, int* pnConnectionCheckNum)
{
    CheckThread("CommFuncCreateNewPureServerConnection");
    if (!m_pFactory)
        return -1;
    if (nLocalPort < 0 || nLocalPort > 65535 || nMaxSessionCount < 0)
        return -2;
    const AddressText local(pszLocalAddress);
    CommItemPtr item = m_pFactory->CreateNewServerCommItem(m_pOwnIdentity.get(), nSocketType, local.get(),
        uint16_t(nLocalPort), 0, nMaxSessionCount, 1, 0);
    if (!item)
        return -2;
    // The pointer is taken now because AddCommItemRecord moves the item into the record. The item
    // starts only once it is stored there; when the table is full, the local pointer still owns it
    // and frees it on return.
    IBaseCommItemInterface* started = item.get();
    std::unique_ptr<CCommItemFuncComponent> noComponent;
    if (AddCommItemRecord(COMMITEM_NORMALSERVER, item, noComponent, nullptr, pnConnectionIndex, pnConnectionCheckNum)
        < 0)
        return -5;
    started->StartCommItemInstanceAction();
    return 0;
}

// Creates a server session on a connection made by CommFuncCreateNewPureServerConnection. The
// arguments are checked first, then a session record is claimed, the entity built and attached,
// and only after a successful attach is the session reported as prepared.
int CSessionGroupMgr::CommFuncAttachSessionToPureServerConnection(int nSessionKey, int nSessionID0, int nSessionID1,
    int nSessionID2, int nSessionID3, int nMaxMemberCount, int nTransferType, int bNeedMemberManage, int nOptionBits,
    IMainSessionEntityChannelCallback* pCallback, int nRecvTimerMode, int nConnectionIndex, int nConnectionCheckNum)
{
    CheckThread("CommFuncAttachSessionToPureServerConnection");
    if (nConnectionIndex < 0 || size_t(nConnectionIndex) >= m_connections.size())
        return -1;
    ConnectionRecord& c = m_connections[size_t(nConnectionIndex)];
    if (c.state == RecordState::FREE)
        return -2;
    // A stale reference must not attach to whatever reuses the record.
    if (!c.pItem || c.nKind != COMMITEM_NORMALSERVER || c.pComponent || c.nConnectionCheckNum != nConnectionCheckNum)
        return -3;
    if (((nTransferType == 1 || nTransferType == 2) && nRecvTimerMode != 2) || nMaxMemberCount < 1
        || nMaxMemberCount > MAX_MEMBER_COUNT)
        return -4;
    const SessionID sid = MakeSessionID(nSessionID0, nSessionID1, nSessionID2, nSessionID3);
    const int index = FindFreeSessionRecord(sid);
    if (index < 0)
        return -100;
    SessionRecord& r = m_sessions[size_t(index)];
    {
        std::lock_guard g(m_sessionTableLock);
        r.state = RecordState::IN_USE;
        r.sessionID = sid;
        r.nSessionKey = nSessionKey;
        r.nTransferType = nTransferType;
    }
    // The result needs no check: the one error is an unknown kind, and this kind is fixed.
    CreateSessionEntity(index, SESSIONENTITY_NORMALSERVER, nMaxMemberCount, nTransferType, bNeedMemberManage,
        nOptionBits, pCallback, nRecvTimerMode);
    // The cast holds because the server kind is always built as a class derived from
    // CManageCommItemInSessionEntity.
    auto* entity = static_cast<CManageCommItemInSessionEntity*>(r.pEntity.get());
    if (entity->AttachToPureServerConnection(c.pItem.get()) < 0) {
        // No session slot left on the connection: the record is freed again.
        entity->SessionEntityDestroyPrepare();
        SessionRecord freed;
        {
            std::lock_guard g(m_sessionTableLock);
            // The swap empties the record under the lock, while the entity itself is deleted
            // later, when the local goes out of scope and the lock is no longer held.
            std::swap(freed, r);
        }
        return -100;
    }
    entity->NotifySessionPreparedOK(0);
    return 0;
}

// Stores a check connection in the connection table. Such a record has a null pItem and uses
// pCheck instead, which is why the address and port getters choose between the two.
int CSessionGroupMgr::AddCheckRecord(int kind, std::unique_ptr<IAloneUDPCheckConnection> check, int* index,
    int* checkNum)
{
    int i = -1, c = -1;
    CommItemPtr noItem;
    std::unique_ptr<CCommItemFuncComponent> noComponent;
    if (AddCommItemRecord(kind, noItem, noComponent, nullptr, &i, &c) < 0) {
        // No slot was free: the check is stopped here and deleted when the parameter goes out of
        // scope.
        check->Stop();
        return -15;
    }
    IAloneUDPCheckConnection* item = check.get();
    m_connections[size_t(i)].pCheck = std::move(check);
    // The check learns its queue, index and check number before it starts, because its result
    // message has to carry that pair.
    item->SetOwnerQueue(this, i, c);
    item->Start();
    if (index)
        *index = i;
    if (checkNum)
        *checkNum = c;
    return 0;
}

int CSessionGroupMgr::CommFuncCreateNewAloneUDPCheckServerConnection(const char16_t* pszLocalAddress, int nMainPort,
    int nServerLinkPort, int nCheckBasePort, int nCheckSocketCount, const CommFuncCheckServerRecord* pOthers,
    int nOtherCount, int* pnConnectionIndex, int* pnConnectionCheckNum)
{
    CheckThread("CommFuncCreateNewAloneUDPCheckServerConnection");
    if (!m_pUDPCheckFactory)
        return -5;
    for (int port : { nMainPort, nServerLinkPort, nCheckBasePort })
        if (port < 0 || port > 65535)
            return -10;
    if (nOtherCount < 0 || (nOtherCount > 0 && !pOthers))
        return -10;
    std::vector<std::pair<std::string, uint16_t>> others;
    for (int i = 0; i < nOtherCount; ++i) {
        // The record's text need not be terminated within its 16 characters.
        char16_t text[17] = {};
        std::copy(pOthers[i].szAddress, pOthers[i].szAddress + 16, text);
        // The address is copied into a std::string within this statement, before the temporary
        // converter goes away.
        others.emplace_back(AddressText(text).buffer, pOthers[i].nPort);
    }
    const AddressText local(pszLocalAddress);
    auto check = m_pUDPCheckFactory->CreateServer(m_pOwnIdentity.get(), m_clock, local.get(), uint16_t(nMainPort),
        uint16_t(nServerLinkPort), uint16_t(nCheckBasePort), nCheckSocketCount, others);
    if (!check)
        return -10;
    return AddCheckRecord(COMMITEM_UDPCHECKSERVER, std::move(check), pnConnectionIndex, pnConnectionCheckNum);
}

int CSessionGroupMgr::CommFuncCreateNewAloneUDPCheckClientConnection(const char16_t* pszLocalAddress, int nLocalPort,
    const char16_t* pszServerAddress, int nServerPort, int* pnConnectionIndex, int* pnConnectionCheckNum)
{
    CheckThread("CommFuncCreateNewAloneUDPCheckClientConnection");
    if (!m_pUDPCheckFactory)
        return -5;
    // The local port may be 0, but the server port may not, since there must be a port to send to.
    if (nLocalPort < 0 || nLocalPort > 65535 || nServerPort <= 0 || nServerPort > 65535)
        return -10;
    const AddressText local(pszLocalAddress), server(pszServerAddress);
    auto check = m_pUDPCheckFactory->CreateClient(m_pOwnIdentity.get(), m_clock, local.get(), uint16_t(nLocalPort),
        server.get(), uint16_t(nServerPort));
    if (!check)
        return -10;
    return AddCheckRecord(COMMITEM_UDPCHECKCLIENT, std::move(check), pnConnectionIndex, pnConnectionCheckNum);
}

// Mode 1 builds a server item and mode 2 a client item; any other mode leaves the item null and
// returns null. The returned component belongs to the connection record and becomes invalid when
// that connection is removed.
IBaseCommItemFuncComponent* CSessionGroupMgr::CommFuncCreateNewAloneConnection(int nMode, int nSocketType,
    const char16_t* pszLocalAddress, int nLocalPort, const char16_t* pszRemoteAddress, int nRemotePort,
    IMainCommItemChannelCallback* pCallback, int* pnConnectionIndex, int* pnConnectionCheckNum)
{
    CheckThread("CommFuncCreateNewAloneConnection");
    if (!m_pFactory || nLocalPort < 0 || nLocalPort > 65535 || nRemotePort < 0 || nRemotePort > 65535)
        return nullptr;
    const AddressText local(pszLocalAddress), remote(pszRemoteAddress);
    CommItemPtr owned;
    if (nMode == 1)
        owned = m_pFactory->CreateNewServerCommItem(m_pOwnIdentity.get(), nSocketType, local.get(), uint16_t(nLocalPort),
            STANDALONE_ITEM_INDEX, 1, 0, 1);
    else if (nMode == 2)
        owned = m_pFactory->CreateNewClientCommItem(m_pOwnIdentity.get(), nSocketType, local.get(), uint16_t(nLocalPort),
            remote.get(), uint16_t(nRemotePort), STANDALONE_ITEM_INDEX, 0, 1);
    if (!owned)
        return nullptr;
    // Plain pointers are kept because AddCommItemRecord moves both owners into the record.
    IBaseCommItemInterface* item = owned.get();
    auto ownedComponent = std::make_unique<CCommItemFuncComponent>(item);
    CCommItemFuncComponent* component = ownedComponent.get();
    int index = -1, checkNum = -1;
    // On failure the item and face are still ours and are freed here.
    if (AddCommItemRecord(nMode == 1 ? COMMITEM_NORMALSERVER : COMMITEM_NORMALCLIENT, owned, ownedComponent, pCallback,
            &index, &checkNum)
        < 0)
        return nullptr;
    // The owner queue and the index pair are set before the start, so that what the item reports
    // from then on can name its record.
    item->SetOwnerQueue(this, index, checkNum);
    item->StartCommItemInstanceAction();
    if (pnConnectionIndex)
        *pnConnectionIndex = index;
    if (pnConnectionCheckNum)
        *pnConnectionCheckNum = checkNum;
    return component;
}

int CSessionGroupMgr::CommFuncDestroySession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
    int nSessionID3, int nDestroyMode)
{
    CheckThread("CommFuncDestroySession");
    const SessionID sid = MakeSessionID(nSessionID0, nSessionID1, nSessionID2, nSessionID3);
    const int index = FindSessionRecord(nSessionKey, sid, false);
    if (index < 0)
        return -1;
    // Mode 1 prepares the entity with 0 and removes the session; other modes pass 1 and leave the
    // record in use, with no removal requested here.
    if (IBaseSessionEntity* entity = m_sessions[size_t(index)].pEntity.get())
        entity->SessionEntityDoDestoryPrepareAction(nDestroyMode != 1 ? 1 : 0);
    if (nDestroyMode == 1)
        RequestDestroySession(nSessionKey, sid);
    return 0;
}

// Removes at once outside a dispatch. During one, the entity may still be in use further up the
// stack, so the session is only marked as closing and queued for EndDispatch.
void CSessionGroupMgr::RequestDestroySession(int key, const SessionID& sessionID)
{
    if (m_nDispatchDepth > 0) {
        const int index = FindSessionRecord(key, sessionID, true);
        if (index >= 0) {
            std::lock_guard g(m_sessionTableLock);
            m_sessions[size_t(index)].state = RecordState::CLOSING;
        }
        m_deferredDestroy.emplace_back(key, sessionID);
        return;
    }
    DestroySession(key, sessionID);
}

// Frees a session record in steps that keep other threads away from the entity: leave the
// environments, cut the wake-up links, prepare, take the entity out of the table, delete it.
// Returns -1 when no record matches, so a repeated request does no harm.
int CSessionGroupMgr::DestroySession(int key, const SessionID& sessionID)
{
    WriteCommonLog(nullptr, 800, "Enter CSessionGroupMgr::DestroySession");
    const int index = FindSessionRecord(key, sessionID, true);
    if (index >= 0) {
        SessionRecord& r = m_sessions[size_t(index)];
        if (IBaseSessionEntity* entity = r.pEntity.get()) {
            const size_t n = Assists(1).size();
            if (n > 0) {
                // The slot is the same index modulo n that AddToAssists used. Kinds the session
                // never joined are asked as well.
                for (int kind : { 2, 3, 4, 1 })
                    if (size_t(index % int(n)) < Assists(kind).size())
                        Assists(kind)[size_t(index) % n]->NewThreadEnvAssistRemoveCertainSessionEntityInstance(index,
                            r.sessionID);
            }
            entity->ClearAssistEnvironments();
            entity->SessionEntityDestroyPrepare();
            std::unique_ptr<IBaseSessionEntity> doomed;
            {
                std::lock_guard g(m_sessionTableLock);
                // Taken out under the lock, so the assist methods see a null entity from here on;
                // the deletion follows at the end of the outer block, without the lock.
                doomed = std::move(r.pEntity);
            }
        }
        r.pComponent.reset();
        std::lock_guard g(m_sessionTableLock);
        // The slot becomes free last, when nothing of the old session is left in it.
        r.state = RecordState::FREE;
        // UninitializeNow passes the record's own SessionID by reference, so the parameter must
        // not be read after this line.
        r.sessionID = SessionID {};
    }
    WriteCommonLog(nullptr, 800, "CSessionGroupMgr::DestroySession 99999999999 bFind=%d", int(index >= 0));
    return index >= 0 ? 0 : -1;
}

int CSessionGroupMgr::CommFuncDestroyCertainConnection(int nConnectionIndex, int nConnectionCheckNum)
{
    CheckThread("CommFuncDestroyCertainConnection");
    return RemoveCommItemRecord(nConnectionIndex, nConnectionCheckNum);
}

int CSessionGroupMgr::CommFuncGetOwnGlobalID(int* pnUnitType, int* pnClusterID, int* pnUnitID)
{
    // One copy is taken so that the three numbers come from the same read. Null pointers are
    // skipped.
    const GlobalID id = m_pOwnIdentity->GetGlobalID();
    if (pnUnitType)
        *pnUnitType = id.nUnitType;
    if (pnClusterID)
        *pnClusterID = id.nClusterID;
    if (pnUnitID)
        *pnUnitID = id.nUnitID;
    return 0;
}

uint32_t CSessionGroupMgr::CommFuncGetParameterD()
{
    return m_pOwnIdentity->GetD();
}

int CSessionGroupMgr::CommFuncGetParameterBC(uint32_t* pdwB, uint32_t* pdwC)
{
    if (pdwB)
        *pdwB = m_pOwnIdentity->GetB();
    if (pdwC)
        *pdwC = m_pOwnIdentity->GetC();
    return 0;
}

int CSessionGroupMgr::CommFuncGetParameterA(uint32_t* pdwA)
{
    if (pdwA)
        *pdwA = m_pOwnIdentity->GetA();
    return 0;
}

// Returns -1 for an index outside the table and -50 for a slot that is free or has another check
// number. The outputs are written only on success.
int CSessionGroupMgr::CommFuncGetConnectionLocalAddress(int nConnectionIndex, int nConnectionCheckNum,
    uint32_t* pulAddress, uint32_t* pulNetmask)
{
    if (nConnectionIndex < 0 || size_t(nConnectionIndex) >= m_connections.size())
        return -1;
    if (!IsConnectionValid(nConnectionIndex, nConnectionCheckNum))
        return -50;
    uint32_t address = 0, mask = 0;
    const ConnectionRecord& c = m_connections[size_t(nConnectionIndex)];
    // A record in use holds either an item or a check connection, so a null pItem means pCheck is
    // there.
    if ((c.pItem ? c.pItem->GetLocalAddress(address, mask) : c.pCheck->GetLocalAddress(address, mask)) != 0)
        return -1;
    if (pulAddress)
        *pulAddress = address;
    if (pulNetmask)
        *pulNetmask = mask;
    return 0;
}

int CSessionGroupMgr::CommFuncGetConnectionLocalPort(int nConnectionIndex, int nConnectionCheckNum, uint16_t* pnPort)
{
    if (nConnectionIndex < 0 || size_t(nConnectionIndex) >= m_connections.size())
        return -1;
    if (!IsConnectionValid(nConnectionIndex, nConnectionCheckNum))
        return -50;
    uint16_t port = 0;
    const ConnectionRecord& c = m_connections[size_t(nConnectionIndex)];
    const int r = c.pItem ? c.pItem->GetLocalPort(port) : c.pCheck->GetLocalPort(port);
    if (r == 0 && pnPort)
        *pnPort = port;
    return r;
}

int CSessionGroupMgr::CommFuncGetConnectionPeerAddress(int nConnectionIndex, int nConnectionCheckNum, int nPeerSlot,
    uint32_t* pulAddress, uint16_t* pnPort)
{
    // An index outside the table gives -5 here, where the local address and port getters give -1.
    if (nConnectionIndex < 0 || size_t(nConnectionIndex) >= m_connections.size())
        return -5;
    if (!IsConnectionValid(nConnectionIndex, nConnectionCheckNum))
        return -50;
    uint32_t address = 0;
    uint16_t port = 0;
    // Check connections have no item and so no peer slots to ask about.
    if (!m_connections[size_t(nConnectionIndex)].pItem)
        return -10;
    const int r = m_connections[size_t(nConnectionIndex)].pItem->GetPeerAddress(nPeerSlot, address, port);
    if (r == 0) {
        if (pulAddress)
            *pulAddress = address;
        if (pnPort)
            *pnPort = port;
    }
    return r;
}

// Runs one round of a session's work for an assist environment: kind 1 runs the entity's message
// queue, the others pump the channel timers of that kind. A session that is gone is no error and
// gives 0; only an index outside the table gives -5.
int CSessionGroupMgr::DealwithSessionAssistAction(int kind, int sessionIndex, const SessionID& sessionID)
{
    IBaseSessionEntity* entity = nullptr;
    {
        std::lock_guard g(m_sessionTableLock);
        if (sessionIndex < 0 || size_t(sessionIndex) >= m_sessions.size())
            return -5;
        const SessionRecord& r = m_sessions[size_t(sessionIndex)];
        // The SessionID is compared because the slot may have been given to another session since
        // the environment noted the index.
        if (r.state != RecordState::IN_USE || !(r.sessionID == sessionID) || !r.pEntity)
            return 0;
        // The lock ends with this block, so a long round of one session does not hold up the
        // environments working on others.
        entity = r.pEntity.get();
    }
    // The entity stays: it leaves this environment, under the
    // environment's lock that the caller holds, before it is deleted.
    if (kind == 1)
        entity->RunMessageQueueOnce();
    else
        entity->PumpChannelTimers(kind);
    return 0;
}

uint32_t CSessionGroupMgr::SessionAssistWaitMs(int kind, int sessionIndex, const SessionID& sessionID)
{
    IBaseSessionEntity* entity = nullptr;
    {
        std::lock_guard g(m_sessionTableLock);
        // For a session that is gone the idle wait is returned, so it gives its environment no
        // reason to wake early.
        if (sessionIndex < 0 || size_t(sessionIndex) >= m_sessions.size())
            return IDLE_WAIT_MS;
        const SessionRecord& r = m_sessions[size_t(sessionIndex)];
        if (r.state != RecordState::IN_USE || !(r.sessionID == sessionID) || !r.pEntity)
            return IDLE_WAIT_MS;
        entity = r.pEntity.get();
    }
    // Safe outside the table lock for the reason given above.
    return entity->NextAssistWaitMs(kind);
}

void CSessionGroupMgr::AddToAssists(int index)
{
    const size_t n = Assists(1).size();
    if (n == 0)
        return;
    // Sessions are spread by their slot: with 5 environments per kind, session 7 goes to number 2.
    // DestroySession repeats this calculation, so the two must stay alike.
    const size_t nIndexAssist = size_t(index) % n;
    WriteCommonLog(nullptr, 600, "MSGQUEUE_COMMANDID_SESSIONPREPAREDOK and nCountAssist=%d and nIndexAssist=%d", int(n),
        int(nIndexAssist));
    const SessionRecord& r = m_sessions[size_t(index)];
    // Kind 1 runs every session's queue; the send-buffer kinds take a session
    // only where its buffers have work, so an environment without any never
    // starts its thread.
    for (int kind = 1; kind <= 4; ++kind) {
        if (kind != 1 && !CStreamSendBufferManage::HasAssistantWork(kind, r.nTransferType))
            continue;
        if (nIndexAssist < Assists(kind).size()) {
            // New work of the entity (a timer, a frame to send) wakes the
            // environment that does it.
            if (r.pEntity)
                r.pEntity->SetAssistEnvironment(kind, Assists(kind)[nIndexAssist].get());
            Assists(kind)[nIndexAssist]->NewThreadEnvAssistAddNewSessionEntityInstance(index, r.sessionID);
        }
    }
}

// Handles one message from the group's queue. The raised depth makes removals asked for by the
// callbacks wait for EndDispatch at the bottom, so a case must leave with break; a return would
// leave the depth raised for good.
int CSessionGroupMgr::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1,
    uint32_t length1, const uint8_t* data2, uint32_t length2)
{
    ++m_nDispatchDepth;
    // Commands in this range are offered to the sessions in turn until one answers 0. The entity
    // gets the command as an offset, so MSGQUEUE_COMMANDID_TIMER arrives as 0.
    if (command >= MSGQUEUE_COMMANDID_TIMER && command <= MSGQUEUE_COMMANDID_SESSION_MEMBERLEFT) {
        for (size_t i = 0; i < m_sessions.size(); ++i) {
            if (m_sessions[i].state == RecordState::IN_USE && m_sessions[i].pEntity
                && m_sessions[i].pEntity->HandleGroupCommand(subValue, data1, length1, command - MSGQUEUE_COMMANDID_TIMER)
                    == 0)
                break;
        }
    }
    CByteStream s(data1, length1);
    switch (command) {
    case MSGQUEUE_COMMANDID_CONNECTIONCLOSE: {
        int32_t reason = 0, index = 0, checkNum = 0;
        s.ReadInt(reason);
        s.ReadInt(index);
        s.ReadInt(checkNum);
        // The connection may have been removed after the message was posted; the check number then
        // no longer fits and the message is dropped.
        if (!s.IsFailed() && IsConnectionValid(index, checkNum)) {
            if (m_pCallback)
                m_pCallback->CommFuncConnectionClosed(reason, index, checkNum);
            // The caller was told first, while the pair was still valid. If the callback already
            // removed the connection, this call just returns -1.
            RemoveCommItemRecord(index, checkNum);
        }
        break;
    }
    case MSGQUEUE_COMMANDID_SERVERCONNECTIONCLOSE: {
        int32_t reason = 0, slot = 0;
        s.ReadInt(reason);
        s.ReadInt(slot);
        // One peer of a server went away, so no record is removed. The fixed check number tells
        // the caller that the second value is a peer slot and not a connection index.
        if (!s.IsFailed() && m_pCallback)
            m_pCallback->CommFuncConnectionClosed(reason, slot, SERVER_PEER_CLOSED_CHECKNUM);
        break;
    }
    case MSGQUEUE_COMMANDID_CONNECTIONDATA: {
        // The caller's data and the 18-byte addressing part.
        CByteStream a(data2, length2);
        int32_t index = 0, checkNum = 0, slot = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        // Four words and one 16-bit port: 4 x 4 + 2 = 18 bytes.
        a.ReadInt(index);
        a.ReadInt(checkNum);
        a.ReadInt(slot);
        a.ReadDWORD(address);
        a.ReadWORD(port);
        if (a.IsFailed() || !IsConnectionValid(index, checkNum))
            break;
        if (IMainCommItemChannelCallback* callback = m_connections[size_t(index)].pCallback)
            callback->OnCommItemChannelRecvDataCallback(data1, length1, slot, address, port);
        break;
    }
    case MSGQUEUE_COMMANDID_SESSIONPREPAREDOK: {
        int32_t key = 0, result = 0, index = 0;
        SessionID sid;
        s.ReadInt(key);
        for (int& w : sid.w)
            s.ReadInt(w);
        s.ReadInt(result);
        s.ReadInt(index);
        if (s.IsFailed() || index < 0 || size_t(index) >= m_sessions.size())
            break;
        SessionRecord& r = m_sessions[size_t(index)];
        // State, key and SessionID must all still match, since the slot may have been freed or
        // reused while the message waited.
        if (r.state != RecordState::IN_USE || r.nSessionKey != key || !(r.sessionID == sid))
            break;
        IBaseSessionEntityFuncComponent* component = r.pComponent.get();
        if (result != 0) {
            // This deletes the component taken above, so the pointer is cleared and the caller
            // gets null together with the error result.
            DestroySession(key, sid);
            component = nullptr;
        } else {
            // Only a prepared session joins the environments, and it does so before the caller is
            // told.
            AddToAssists(index);
        }
        if (m_pCallback)
            m_pCallback->CommFuncNewSessionPreparedOK(result, key, sid.w[0], sid.w[1], sid.w[2], sid.w[3], component);
        break;
    }
    case MSGQUEUE_COMMANDID_SESSIONCLOSE: {
        int32_t index = 0, key = 0, reason = 0;
        SessionID sid;
        s.ReadInt(index);
        s.ReadInt(key);
        for (int& w : sid.w)
            s.ReadInt(w);
        s.ReadInt(reason);
        if (s.IsFailed() || index < 0 || size_t(index) >= m_sessions.size())
            break;
        SessionRecord& r = m_sessions[size_t(index)];
        if (r.state != RecordState::IN_USE || r.nSessionKey != key || !(r.sessionID == sid))
            break;
        {
            std::lock_guard g(m_sessionTableLock);
            // Marked before the callback, so a CommFuncDestroySession for this session from inside
            // it finds nothing and returns -1 instead of destroying it twice.
            r.state = RecordState::CLOSING;
        }
        if (m_pCallback)
            m_pCallback->CommFuncSessionClosed(key, sid.w[0], sid.w[1], sid.w[2], sid.w[3], reason);
        // Queued rather than done here; EndDispatch removes the session once the callback has
        // returned.
        m_deferredDestroy.emplace_back(key, sid);
        break;
    }
    case MSGQUEUE_COMMANDID_UDPCHECKRESULT: {
        int32_t index = 0, checkNum = 0, result = 0, status = -1;
        uint32_t address = 0;
        s.ReadInt(index);
        s.ReadInt(checkNum);
        s.ReadInt(result);
        // Status and address are in the message only when the result is 0. Reading them after a
        // failure would overrun the data and drop the message; the caller gets -1 and 0 for them
        // instead.
        if (result == 0) {
            s.ReadInt(status);
            s.ReadDWORD(address);
        }
        if (!s.IsFailed() && IsConnectionValid(index, checkNum) && m_pCallback)
            m_pCallback->CommFuncUDPCheckResult(result, result == 0 ? status : -1, result == 0 ? address : 0);
        break;
    }
    default:
        break;
    }
    EndDispatch();
    return 0;
}

// Ends what a raised depth began and, at depth 0, does the work put off meanwhile. Returns true
// only when everything was torn down, which tells the pump to stop.
bool CSessionGroupMgr::EndDispatch()
{
    --m_nDispatchDepth;
    // Uninitialize comes before the single removals: it destroys the queued sessions too and
    // clears their list.
    if (m_nDispatchDepth == 0 && m_bUninitPending) {
        UninitializeNow();
        return true;
    }
    if (m_nDispatchDepth == 0 && !m_deferredDestroy.empty()) {
        // The list is moved to a local first, so a request queued during the loop goes into the
        // emptied member and does not disturb the iteration.
        auto pending = std::move(m_deferredDestroy);
        m_deferredDestroy.clear();
        for (const auto& [key, sid] : pending)
            DestroySession(key, sid);
    }
    return false;
}

size_t CSessionGroupMgr::AssistCount(int kind) const
{
    // Kinds run from 1 to 4 while the array starts at 0; another kind counts as having no
    // environments.
    return kind >= 1 && kind <= 4 ? m_assists[kind - 1].size() : 0;
}

size_t CSessionGroupMgr::AssistSessionCount(int kind) const
{
    size_t n = 0;
    if (kind >= 1 && kind <= 4)
        for (const auto& env : m_assists[kind - 1])
            n += env->SessionCount();
    return n;
}

bool CSessionGroupMgr::AssistThreadRunning(int kind) const
{
    if (kind < 1 || kind > 4)
        return false;
    return std::any_of(m_assists[kind - 1].begin(), m_assists[kind - 1].end(),
        [](const auto& env) { return env->IsWorking(); });
}

uint64_t CSessionGroupMgr::AssistPasses(int kind) const
{
    uint64_t n = 0;
    if (kind >= 1 && kind <= 4)
        for (const auto& env : m_assists[kind - 1])
            n += env->Passes();
    return n;
}

int CSessionGroupMgr::SessionState(int index) const
{
    return index >= 0 && size_t(index) < m_sessions.size() ? int(m_sessions[size_t(index)].state) : -1;
}

IBaseSessionEntity* CSessionGroupMgr::SessionEntity(int index) const
{
    // The record keeps ownership, so the pointer is good only until the session is destroyed. It
    // is null for a free slot or an index outside the table.
    return index >= 0 && size_t(index) < m_sessions.size() ? m_sessions[size_t(index)].pEntity.get() : nullptr;
}

} // namespace commkernel
