// The session-group object behind ICommFuncObjectCall: the session and
// connection tables, the assist thread environments and its own queue, which
// the caller pumps (operation 7) and from which every caller callback comes.
#pragma once

#include "commkernel/aloneudpcheckfactory.h"
#include "commkernel/commitemfactory.h"
#include "commkernel/commitemfunccomponent.h"
#include "commkernel/ibasesessionentity.h"
#include "commkernel/msgqueuemanage.h"
#include "commkernel/ownidentityblock.h"
#include "commkernel/pumpsocketset.h"
#include "commkernel/recordstate.h"
#include "commkernel/sessionentityfunccomponent.h"
#include "commkernel/sessionmgrnewthreadenvassistclass.h"
#include "commkernel/sessionsnewthreadenvassist.h"
#include "interfaces/icommfuncobjectcall.h"
#include "platform/wakeevent.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace commkernel {

class CSessionGroupMgr : public IMsgQueueManage, public ICommFuncObjectCall, public ISessionsNewThreadEnvAssist {
public:
    static constexpr int MAX_P2P_BLOB = 512;
    static constexpr int MAX_TABLE_SIZE = 65535;
    // A server's member table is made in full at creation.
    static constexpr int MAX_MEMBER_COUNT = 65535;

    explicit CSessionGroupMgr(IKernelClock* clock = nullptr);
    // Uninitialises first when the caller did not: no thread outlives it.
    ~CSessionGroupMgr() override;

    // ICommFuncObjectCall
    int CommFuncObjectInitialize(ICommFuncCallback* pCallback, int nSessionTableSize, int nConnectionTableSize) override;
    int CommFuncSetOwnGlobalID(int nUnitType, int nClusterID, int nUnitID) override;
    int CommFuncSetParameterD(uint32_t dwD) override;
    int CommFuncSetParameterBC(uint32_t dwB, uint32_t dwC) override;
    int CommFuncSetParameterA(uint32_t dwA) override;
    int CommFuncSetP2PAssistInfo(int nValue, const int32_t* pList, int nListCount, const uint8_t* pBlob,
        int nBlobLength) override;
    int CommFuncObjectUninitialize() override;
    int CommFuncObjectTimerPump() override;
    int CommFuncCreateNewSession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2, int nSessionID3,
        int nMaxMemberCount, int nTransferType, int bNeedMemberManage, int nSessionKind, int nOptionBits,
        IMainSessionEntityChannelCallback* pCallback, int nRecvTimerMode) override;
    int CommFuncRequestSomeRoles(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2, int nSessionID3,
        int nRoleKey, int nMaxHolderCount) override;
    int CommFuncAttachNewConnectionToSession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, int nSocketType, const char16_t* pszLocalAddress, int nLocalPort,
        const char16_t* pszRemoteAddress, int nRemotePort) override;
    int CommFuncCreateNewPureServerConnection(int nSocketType, const char16_t* pszLocalAddress, int nLocalPort,
        int nMaxSessionCount, int* pnConnectionIndex, int* pnConnectionCheckNum) override;
    int CommFuncAttachSessionToPureServerConnection(int nSessionKey, int nSessionID0, int nSessionID1,
        int nSessionID2, int nSessionID3, int nMaxMemberCount, int nTransferType, int bNeedMemberManage,
        int nOptionBits, IMainSessionEntityChannelCallback* pCallback, int nRecvTimerMode, int nConnectionIndex,
        int nConnectionCheckNum) override;
    int CommFuncCreateNewAloneUDPCheckServerConnection(const char16_t* pszLocalAddress, int nMainPort,
        int nServerLinkPort, int nCheckBasePort, int nCheckSocketCount, const CommFuncCheckServerRecord* pOthers,
        int nOtherCount, int* pnConnectionIndex, int* pnConnectionCheckNum) override;
    int CommFuncCreateNewAloneUDPCheckClientConnection(const char16_t* pszLocalAddress, int nLocalPort,
        const char16_t* pszServerAddress, int nServerPort, int* pnConnectionIndex, int* pnConnectionCheckNum) override;
    IBaseCommItemFuncComponent* CommFuncCreateNewAloneConnection(int nMode, int nSocketType,
        const char16_t* pszLocalAddress, int nLocalPort, const char16_t* pszRemoteAddress, int nRemotePort,
        IMainCommItemChannelCallback* pCallback, int* pnConnectionIndex, int* pnConnectionCheckNum) override;
    int CommFuncDestroySession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2, int nSessionID3,
        int nDestroyMode) override;
    int CommFuncDestroyCertainConnection(int nConnectionIndex, int nConnectionCheckNum) override;
    int CommFuncGetOwnGlobalID(int* pnUnitType, int* pnClusterID, int* pnUnitID) override;
    uint32_t CommFuncGetParameterD() override;
    int CommFuncGetParameterBC(uint32_t* pdwB, uint32_t* pdwC) override;
    int CommFuncGetParameterA(uint32_t* pdwA) override;
    int CommFuncGetConnectionLocalAddress(int nConnectionIndex, int nConnectionCheckNum, uint32_t* pulAddress,
        uint32_t* pulNetmask) override;
    int CommFuncGetConnectionLocalPort(int nConnectionIndex, int nConnectionCheckNum, uint16_t* pnPort) override;
    int CommFuncGetConnectionPeerAddress(int nConnectionIndex, int nConnectionCheckNum, int nPeerSlot,
        uint32_t* pulAddress, uint16_t* pnPort) override;

    int DealwithSessionAssistAction(int kind, int sessionIndex, const SessionID& sessionID) override;
    uint32_t SessionAssistWaitMs(int kind, int sessionIndex, const SessionID& sessionID) override;
    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override;

    // Readable while callbacks wait for the caller's next pump: a caller
    // that watches it pumps at once instead of on its next period. -1 when
    // it could not be made (the period alone then serves).
    // Asking for it tells the kernel that the caller watches it: from then
    // on it also becomes readable when a datagram reaches one of the group's
    // UDP sockets, and the pump reads the datagram itself (see
    // CPumpSocketSet).
    int WakeHandle() const;

    // For tests: the clock every object made from now on uses.
    void SetKernelClock(IKernelClock* clock);
    // Makes the stand-alone UDP-check connections (borrowed; without one
    // operations 13 and 14 fail).
    void SetUDPCheckFactory(IAloneUDPCheckFactory* factory) { m_pUDPCheckFactory = factory; }
    size_t AssistCount(int kind) const;
    // Sessions served by the environments of a kind, and whether any of
    // them runs its thread.
    size_t AssistSessionCount(int kind) const;
    bool AssistThreadRunning(int kind) const;
    // How often the environments of a kind have run their sessions' work.
    uint64_t AssistPasses(int kind) const;
    // How many datagrams the pump read from the sockets itself.
    uint64_t PumpedDatagrams() const { return m_pPumpSet->PumpedDatagrams(); }
    // The record's RecordState value, -1 for an index outside the table.
    int SessionState(int index) const;
    IBaseSessionEntity* SessionEntity(int index) const;

private:
    // A session's entity and the caller's face of it are owned here; the
    // face is handed to the caller, who uses it until the session is closed.
    struct SessionRecord {
        RecordState state = RecordState::FREE; // free, in use or closing
        SessionID sessionID;
        std::unique_ptr<IBaseSessionEntity> pEntity;
        int nSessionKey = 0;
        std::unique_ptr<CSessionEntityFuncComponent> pComponent;
        int nTransferType = 0;
    };
    // A connection's comm item (or check item) and face are owned here; the
    // callback is the caller's.
    struct ConnectionRecord {
        RecordState state = RecordState::FREE; // free or in use
        int nConnectionCheckNum = 0;
        int nKind = 0;
        CommItemPtr pItem;
        std::unique_ptr<CCommItemFuncComponent> pComponent;
        IMainCommItemChannelCallback* pCallback = nullptr;
        std::unique_ptr<IAloneUDPCheckConnection> pCheck;
    };

    void CheckThread(const char* function) const;
    int FindFreeSessionRecord(const SessionID& sessionID) const;
    int FindSessionRecord(int key, const SessionID& sessionID, bool closingToo) const;
    int CreateSessionEntity(int recordIndex, int kind, int maxMembers, int transferType, int needMemberManage,
        int optionBits, IMainSessionEntityChannelCallback* callback, int recvTimerMode);
    int DestroySession(int key, const SessionID& sessionID);
    void RequestDestroySession(int key, const SessionID& sessionID);
    // Takes the item and face when a record is free; otherwise they stay with
    // the caller.
    int AddCommItemRecord(int kind, CommItemPtr& item, std::unique_ptr<CCommItemFuncComponent>& component,
        IMainCommItemChannelCallback* callback, int* index, int* checkNum);
    int AddCheckRecord(int kind, std::unique_ptr<IAloneUDPCheckConnection> check, int* index, int* checkNum);
    int RemoveCommItemRecord(int index, int checkNum);
    void AddToAssists(int index);
    std::vector<std::unique_ptr<CSessionMgrNewThreadEnvAssistClass>>& Assists(int kind) { return m_assists[kind - 1]; }
    bool IsConnectionValid(int index, int checkNum) const;

    IKernelClock* m_clock;
    platform::WakeEvent m_wakeEvent;
    std::shared_ptr<CPumpSocketSet> m_pPumpSet;
    ICommFuncCallback* m_pCallback = nullptr;
    // Written only on the caller's thread; the assist threads read it, so
    // writes and their reads take this lock.
    mutable std::mutex m_sessionTableLock;
    std::vector<SessionRecord> m_sessions;
    std::vector<ConnectionRecord> m_connections;
    int m_nSessionTableSize = 0;
    int m_nConnectionTableSize = 0;
    int32_t m_P2PAssistWord = 0;
    std::vector<int32_t> m_P2PAssistInts;
    std::vector<uint8_t> m_P2PAssistBlob;
    std::unique_ptr<OwnIdentityBlock> m_pOwnIdentity;
    std::unique_ptr<CCommItemFactory> m_pFactory;
    IAloneUDPCheckFactory* m_pUDPCheckFactory = nullptr;
    bool m_bUninitialized = false;
    bool m_bInitialized = false;
    std::vector<std::unique_ptr<CSessionMgrNewThreadEnvAssistClass>> m_assists[4];
    std::thread::id m_creatorThread;
    // Sessions the caller destroyed from inside a callback of the session
    // itself are freed when that callback has returned.
    int m_nDispatchDepth = 0;
    std::vector<std::pair<int, SessionID>> m_deferredDestroy;
    bool m_bUninitPending = false;
    int UninitializeNow();
    // Ends one level of dispatch: at the outermost, what the callbacks asked
    // for meanwhile (destroying sessions, uninitialising) is done now. True
    // when the object was uninitialised.
    bool EndDispatch();
};

} // namespace commkernel
