// The kernel's object for one session: identity, roles, the nine data
// channels with their send buffers, the receive records (one per sender and
// channel) and the caller's per-session callback. The normal server and
// client entities derive from it through CManageCommItemInSessionEntity.
#pragma once

#include "commkernel/ibasecommiteminterface.h"
#include "interfaces/imainsessionentitychannelcallback.h"
#include "commkernel/msgqueuemanage.h"
#include "commkernel/ownidentityblock.h"
#include "commkernel/recvbuffermanage.h"
#include "commkernel/senddatamanagecomponent.h"
#include "commkernel/sessiondataframe.h"
#include "commkernel/sessionid.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace commkernel {

class CStreamSendBufferManage;
class CSessionBlockSender;
class CSessionEntityDataCallbackAssistant;
class CStreamRecvDataAssistant;

enum SessionEntityKind : int {
    SESSIONENTITY_NORMALSERVER = 1,
    SESSIONENTITY_NORMALCLIENT = 2,
    SESSIONENTITY_P2PMAINLOGIC = 5,
};

constexpr int SESSION_CHANNEL_COUNT = 9;
constexpr uint32_t SESSION_PURGE_TIMER_MS = 10000;
constexpr int SESSION_PURGE_EVERY_TICKS = 15;
constexpr uint32_t SESSION_RECV_IDLE_MS = 300000;

struct RoleRecord {
    int nRoleKey = 0;
    int nMaxHolders = 0;
    std::vector<MemberEntry> holders;
};

class IBaseSessionEntity : public ISendDataManageComponent,
                           public IMsgQueueManage,
                           public IBufferManageAssistFunction {
public:
    explicit IBaseSessionEntity(IKernelClock* clock);
    ~IBaseSessionEntity() override;

    // Slots 2 to 26 (0 and 1 come from ISendDataManageComponent).
    virtual int CreateNewCommItemInstance(int socketType, const char* localAddress, uint16_t localPort,
        const char* remoteAddress, uint16_t remotePort)
        = 0;
    virtual int ReleaseAllCommItems() = 0;
    virtual int SessionEntityDoDestoryPrepareAction(int graceful) = 0;
    virtual int LeaveSessionComplete() = 0;
    virtual int PrepareMemberTable() = 0;
    virtual int ClearMemberTable() = 0;
    virtual int HandleSessionEntityMainTimerLoop(uint32_t timerID) = 0;
    virtual int CallSendData(uint32_t applicationType, const uint8_t* data, uint32_t length, int priority,
        const std::vector<MemberEntry>& dests, int channel, int options)
        = 0;
    // The sender's address, port and peer slot let the server check that the
    // frame came from that member's own connection.
    virtual int RelayMemberData(const GlobalID& sender, int32_t senderIndex, const uint8_t* data, uint32_t length,
        int commItemIndex, int32_t word7, int32_t word8, uint32_t sourceAddress, uint16_t sourcePort, int peerSlot)
        = 0;
    virtual int Reserved11(int, int, int, int, int) { return 0; }
    virtual int Reserved12(int, int, int, int, int) { return 0; }
    virtual int Reserved13(int, int, int, int, int, int) { return 0; }
    virtual int DealwithSessionChannelData(const uint8_t* data, uint32_t length) = 0;
    virtual int CallGetCertainMemberWANAboutInfo(const GlobalID& id, int index, uint32_t& address, uint16_t& port)
        = 0;
    virtual int GetCertainMemberIndex(const GlobalID& id, int& index) = 0;
    virtual int MemberJoinedInSession(const GlobalID& id, int commItemIndex, uint32_t address, uint16_t port,
        int peerSlot, int32_t memberValue, const std::vector<int32_t>& roles, const uint8_t* data, uint32_t length,
        int& memberIndex, int& checkNum)
        = 0;
    virtual int MemberIsCompleteAttendNow(const GlobalID& id, int index, int checkNum) = 0;
    virtual int MemberLeftSession(const GlobalID& id, int index, int checkNum, int reason) = 0;
    virtual int SessionEntityConnectionClosedNotice(int commItemIndex, int peerSlot, int reason) = 0;
    virtual int MemberStatusReport(const SessionID& sessionID, const GlobalID& id, int index, uint32_t address,
        uint16_t port, uint32_t checkNum, uint32_t roundTripTime, const uint8_t* data, uint32_t length)
        = 0;
    virtual int UpdateRoundTripTime(uint32_t value, uint32_t flag) = 0;
    virtual int GetSessionEntityKind() const = 0;
    // 0 when a ready member holds that GlobalID at that index and its
    // connection is the given source (address and port, or the TCP slot).
    virtual int CheckMemberSource(const GlobalID&, int, uint32_t, uint16_t, int) { return -1; }
    // 0 when a ready member holds that GlobalID at that index and its
    // connection comes from that address (any port: a member's other
    // sockets, such as its P2P sockets, share its address).
    virtual int CheckMemberHost(const GlobalID&, int, uint32_t, int) { return -1; }
    // 0 when session data of `dataSender` that came in a frame of
    // `frameSender` through the comm item record may be taken.
    virtual int AcceptSessionData(int, const GlobalID&, const GlobalID&) { return 0; }
    // A server's test of a member's frame for itself, in one step: the
    // sender holds that index from that connection (CheckMemberSource) and
    // its data may be taken (AcceptSessionData's test).
    virtual int AcceptMemberFrame(int, const GlobalID&, int, uint32_t, uint16_t, int, const GlobalID&) { return -1; }
    // MemberIsCompleteAttendNow, with the member's answer sent by `answer`
    // (called once, whatever the result) in the same step as the member
    // becomes ready: no frame sent to the member can overtake the answer, and
    // nothing the member sends on reading it finds the member not ready.
    virtual int MemberIsCompleteAttendWithAnswer(const GlobalID& id, int index, int checkNum,
        const std::function<void()>& answer)
    {
        answer();
        return MemberIsCompleteAttendNow(id, index, checkNum);
    }

    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override;

    int InitSessionEntity(OwnIdentityBlock* identity, int sessionIndex, int sessionKey, const SessionID& sessionID,
        int maxMembers, int transferType, int needMemberManage, int optionBits,
        IMainSessionEntityChannelCallback* callback, int recvTimerMode, IMsgQueueManage* groupQueue);
    void SetP2PAssistBlob(const uint8_t* data, uint32_t length);
    void AddP2PAssistInts(const std::vector<int32_t>& ints);
    void SetP2PAssistWord(int32_t value) { m_P2PAssistWord = value; }

    // Reports to the session group.
    int SessionEntityDoDestoryPrepareActionOK();
    int NotifySessionPreparedOK(int result);
    int PostSessionClose(int reason);
    int DataChannel_ThrowDataDirectlyFromCommItemInstance(uint32_t pduType, const uint8_t* data, uint32_t length);

    // Commands of the session group's queue; always -1 so every entity sees
    // every command.
    int HandleGroupCommand(int32_t subValue, const uint8_t* data, uint32_t length, int32_t commandOffset);

    int AddRoleRequest(int roleKey, int maxHolders);
    int RequestSomeRoles(const std::vector<int32_t>& keys, const GlobalID& member, int memberIndex);
    int ReleaseMemberRoles(const std::vector<int32_t>& keys, const GlobalID& member, int memberIndex);

    // Send side.
    CStreamSendBufferManage* LockChannelSendBuffer(int channel, int noCreate);
    CSessionBlockSender* LockChannelBlockSender(int channel);
    // Also wakes the thread that probes block items (kind 4): a new item
    // moves its probe. A send window tells its own thread when it fills
    // (AnnounceAssistWork), not on every send.
    int UnlockChannel(int channel);
    void AnnounceAssistWork(int kind) override;
    int PumpChannelTimers(int kind);
    // The environments that do this entity's assist work, kinds 1 to 4
    // (borrowed). Kind 1 runs the entity's own queue, so a timer set or a
    // command queued here wakes it.
    void SetAssistEnvironment(int kind, IBaseThreadManage* environment);
    void ClearAssistEnvironments();
    // Milliseconds until the entity's work of that assist kind is due.
    uint32_t NextAssistWaitMs(int kind);
    int PassFrameAckToChannel(int channel, const GlobalID& member, int32_t sequence);
    int PassResendRequestToChannel(int channel, const uint8_t* data, uint32_t length, const GlobalID& member);
    // Type-4 block: pieces of 1088 bytes, each sent at once to `members`.
    int SendBlockData(CSessionBlockSender* sender, uint32_t applicationType, const uint8_t* data, uint32_t length,
        const uint8_t* extra, uint32_t extraLength, int priority, const std::vector<MemberEntry>& dests,
        const std::vector<MemberSendItem>& members);
    int SendSingleBlockFrame(const std::vector<MemberEntry>& dests, const uint8_t* extra, uint32_t extraLength,
        const uint8_t* data, uint32_t length, const std::vector<MemberSendItem>& members);
    // A class-8 frame; the buffer holds length + 144 bytes.
    int WriteSessionDataFrame(std::vector<uint8_t>& out, int32_t registrationIndex, int32_t checkNum,
        int32_t channel, const uint8_t* payload, uint32_t length) const;

    // Receive side.
    int AddSessionStreamData(int commItemIndex, const GlobalID& sender, int channel, const SessionDataPiece& piece);
    int DealwithRecvHistory(int commItemIndex, const GlobalID& sender, int channel, const uint8_t* data,
        uint32_t length);
    int RemoveCertainRecvBufferHandle(const GlobalID& sender);
    // Set while a checkout of the receive buffers waits in the group queue.
    std::atomic<bool> m_bCheckoutPosted { false };
    int TickRecvBuffers();
    int PurgeIdleRecvRecords();
    size_t RecvRecordCount() const;

    // Runs before deletion: channels and receive records are waited for and
    // freed, comm items released, the member table cleared.
    int SessionEntityDestroyPrepare();

    const SessionID& GetSessionID() const { return m_SessionID; }
    int GetSessionIndex() const { return m_nSessionIndex; }
    int GetSessionKey() const { return m_nSessionKey; }
    int GetTransferType() const { return m_nTransferType; }
    int GetRecvTimerMode() const { return m_nRecvTimerMode; }
    int GetMaxMemberCount() const { return m_nMaxMemberCount; }
    int NeedMemberManage() const { return m_bNeedMemberManage; }
    void SetOptionBits(int value, int mask);
    int GetOptionBits() const;
    int32_t P2PAssistWord() const { return m_P2PAssistWord; }
    std::vector<int32_t> P2PAssistInts() const;
    std::vector<uint8_t> P2PAssistBlob() const;
    int MemberIndexInSession() const;
    void SetMemberIndexInSession(int index);
    GlobalID ServerGlobalID() const;
    void SetServerGlobalID(const GlobalID& id);
    GlobalID OwnGlobalID() const;
    OwnIdentityBlock* OwnIdentity() const { return m_pOwnIdentity; }
    IMainSessionEntityChannelCallback* Callback() const { return m_pCallback; }
    uint32_t Now() const { return Clock()->NowMs(); }
    int MaxActiveMemberRecordIndex() const { return m_nMaxActiveMemberRecordIndex; }

protected:
    struct ChannelRecord {
        std::unique_ptr<CStreamSendBufferManage> sendBuffer;
        std::unique_ptr<CSessionBlockSender> blockSender;
        int nLockCount = 0;
    };
    struct RecvRecord {
        bool bInUse = false;
        GlobalID sender;
        int nChannel = 0;
        int nHistoryNumber = int(NO_DATA_INDEX);
        uint32_t nLastTick = 0;
        std::unique_ptr<CStreamRecvDataAssistant> assistant;
        std::unique_ptr<IBaseRecvBufferManage> buffer;
        int nLockCount = 0;
    };

    RecvRecord* LockRecvRecord(const GlobalID& sender, int channel);
    void UnlockRecvRecord(RecvRecord* record);
    void FreeRecvRecord(RecvRecord& record);

    OwnIdentityBlock* m_pOwnIdentity = nullptr;
    IMsgQueueManage* m_pGroupQueue = nullptr;
    int m_nSessionIndex = -1;
    int m_nSessionKey = 0;
    SessionID m_SessionID;
    int m_nMaxMemberCount = 0;
    int m_nTransferType = 0;
    int m_bNeedMemberManage = 0;
    int m_nRecvTimerMode = 0;
    IMainSessionEntityChannelCallback* m_pCallback = nullptr;
    int m_nAttachRecordIndex = -1;
    int m_nAttachRecordCheckNum = -1;
    int m_nMaxActiveMemberRecordIndex = -1;

    mutable std::mutex m_memberLock; // used by the derived entities
    mutable std::recursive_mutex m_recvLock;
    mutable std::mutex m_channelLock;
    mutable std::mutex m_roleLock;
    mutable std::mutex m_miscLock;

    std::atomic<bool> m_bDestroying { false };
    std::unique_ptr<CSessionEntityDataCallbackAssistant> m_pDataCallbackAssistant;
    std::vector<RoleRecord> m_arrRoles;
    ChannelRecord m_arrChannels[SESSION_CHANNEL_COUNT];
    std::vector<std::unique_ptr<RecvRecord>> m_arrRecvRecords;
    int m_nPurgeTickCount = 0;

private:
    // UnlockChannel without waking anybody, for work that only the assist
    // threads themselves or acknowledgements do.
    int UnlockChannelQuiet(int channel);

    std::mutex m_assistLock;
    IBaseThreadManage* m_assistEnvironments[5] {}; // by kind, under the assist lock
    int m_nOptionBits = 0;
    int m_nMemberIndexInSession = -1;
    GlobalID m_ServerGlobalID;
    int32_t m_P2PAssistWord = 0;
    std::vector<int32_t> m_arrP2PAssistInts;
    std::vector<uint8_t> m_P2PAssistBlob;
};

} // namespace commkernel
