// One end of a connection: owns its main high socket, keeps the table of the
// sessions it serves (each with a lock count that keeps the session attached
// while a socket thread works in it), routes received frames by class and
// reports stand-alone traffic to the session group's queue.
#pragma once

#include "commkernel/basehighsocketlayer.h"
#include "commkernel/commitemcallbackforhighsocket.h"
#include "commkernel/msgqueuemanage.h"
#include "commkernel/ownidentityblock.h"
#include "commkernel/pumpsocketset.h"
#include "commkernel/sessionid.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace commkernel {

class IBaseSessionEntity;

enum CommItemKind : int {
    COMMITEM_NORMALSERVER = 1,
    COMMITEM_NORMALCLIENT = 2,
    COMMITEM_UDPCHECKSERVER = 3,
    COMMITEM_UDPCHECKCLIENT = 4,
    COMMITEM_P2PMAINLOGICUNIT = 6,
};

struct SessionEntityExtRecord {
    bool bInUse = false;
    SessionID sessionID;
    IBaseSessionEntity* pSessionEntity = nullptr;
    int32_t nCheckNum = 0;
    int nLockCount = 0;
};

class IBaseCommItemInterface : public IMsgQueueManage, public ICommItemCallbackForHighSocket {
public:
    static constexpr uint32_t DETACH_WAIT_MS = 300;
    // The record index and check number that look a session up by its ID.
    static constexpr int FIND_BY_SESSIONID = -1;

    explicit IBaseCommItemInterface(IKernelClock* clock = nullptr);
    ~IBaseCommItemInterface() override;

    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override;

    virtual int GetCommItemKind() const = 0;
    virtual int StopCommItemInstanceAction() { return 0; }
    // Addresses are dotted texts (null: any); ports host order.
    virtual int CreateNewHighSocketLayerInst(int socketType, const char* localAddress, uint16_t localPort,
        int reportFlag, int itemValue, const char* remoteAddress, uint16_t remotePort)
        = 0;
    virtual int StartCommItemInstanceAction() { return 0; }
    virtual int HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload, uint32_t length,
        int socketNumber, uint32_t address, uint16_t port, int peerSlot);
    virtual int HandleRemainingCommand(int32_t, int32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t)
    {
        return 0;
    }
    virtual int HandleConnectionCloseNotice(int socketNumber, int peerSlot, int reason);
    virtual int DealwithStatusReport(const SessionID& sessionID, const GlobalID& sender, int32_t memberIndex,
        uint32_t address, uint16_t port, uint32_t checkNum, uint32_t roundTripTime, const uint8_t* data,
        uint32_t length);
    virtual int DealwithStatusNotice(const SessionID&, const GlobalID&, int32_t, uint32_t, uint32_t, uint32_t)
    {
        return 0;
    }
    virtual int HandleCommItemTimer() { return 0; }
    virtual int DealwithConnectionData(const uint8_t*, uint32_t) { return 0; }
    // Offer of an application frame: >0 sent, 0 caller sends it on the main
    // socket, <0 error.
    virtual int SendDataByChosenHighSocket(const uint8_t*, uint32_t, int, uint32_t, uint16_t) { return 0; }

    // Stores the values, starts the queue thread, makes the session slots.
    int InitCommItem(OwnIdentityBlock* identity, int kind, int itemIndex, int sessionSlots, int standAlone);
    int SetOwnerQueue(IMsgQueueManage* queue, int connectionIndex, int connectionCheckNum);

    int AttachSessionEntityRecord(const SessionID& sessionID, IBaseSessionEntity* entity, int alsoToSocket);
    int DetachSessionEntityRecord(const SessionID& sessionID);
    int FindSessionEntityRecord(const SessionID& sessionID, int& index, int& checkNum);
    // Index and check FIND_BY_SESSIONID find by SessionID. The index, or
    // -2/-5/-6/-7.
    int LockCertainSessionEntityRecord(int checkNum, const SessionID& sessionID, int index,
        IBaseSessionEntity** entity = nullptr);
    int UnlockSessionEntityRecord(int index);
    int SessionSlotCount() const;

    // Threads end, socket closes, sessions detached. Before every deletion.
    int StopCommItem();

    int GetLocalAddress(uint32_t& address, uint32_t& netmask) const;
    int GetLocalPort(uint16_t& port) const;
    int GetPeerAddress(int peerSlot, uint32_t& address, uint16_t& port) const;
    // The path behind SendApplicationData: 0, -1000, -2000 or the socket's.
    int SendApplicationFrame(const uint8_t* frame, uint32_t length, int peerSlot, uint32_t address, uint16_t port);
    // Through the main socket; -2000 without one.
    int SendFrameOnMainSocket(const uint8_t* frame, uint32_t length, uint32_t address, uint16_t port, int peerSlot);
    // A class-1 frame around the PDU.
    int SendControlPDU(const std::vector<uint8_t>& pdu, uint32_t address, uint16_t port, int peerSlot);

    int GetItemIndex() const { return m_nItemIndex; }
    int GetSocketType() const { return m_nSocketType; }
    bool IsStandAlone() const { return m_bStandAlone; }
    IBaseHighSocketLayer* MainSocket() const { return m_pMainSocket.get(); }
    // Before the socket is made: a UDP main socket is read by the session
    // group's pump too.
    void SetPumpSocketSet(std::shared_ptr<CPumpSocketSet> set) { m_pPumpSet = std::move(set); }
    GlobalID OwnGlobalID() const;

    // ICommItemCallbackForHighSocket
    int OnHighSocketFrameData(int type1Flag, uint32_t frameClass, int socketNumber, const GlobalID& sender,
        int32_t senderMemberIndex, int32_t word7, int32_t word8, const uint8_t* payload, uint32_t payloadLength,
        int peerSlot, uint32_t sourceAddress, uint16_t sourcePort) override;
    int OnHighSocketFrameAck(const GlobalID& sender, int32_t word7, int32_t word8, const SessionID& sessionID,
        int32_t channel, int32_t sequence) override;
    int OnHighSocketSessionFeedback(const GlobalID& sender, int32_t word7, int32_t word8, const SessionID& sessionID,
        int32_t channel, const uint8_t* payload, uint32_t payloadLength) override;
    int OnHighSocketStatusReport(int socketNumber, const SessionID& sessionID, const GlobalID& sender,
        int32_t memberIndex, uint32_t sourceAddress, uint16_t sourcePort, uint32_t memberCheckNum,
        uint32_t roundTripTime, const uint8_t* reportData1, uint32_t length1, const uint8_t* reportData2,
        uint32_t length2) override;
    int OnHighSocketStatusNotice(int socketNumber, const SessionID& sessionID, const GlobalID& sender,
        int32_t memberIndex, uint32_t memberCheckNum, uint32_t roundTripTime, uint32_t thirdWord) override;
    int OnHighSocketConnectionLost(int socketNumber, int peerSlot, int reason) override;
    bool IsDeliveryFull() const override;
    bool IsDeliveryOverfull() const override;

protected:
    // What was handed over waits undelivered past `times` its bound.
    bool IsUndeliveredPast(size_t times) const;
    // Frames a session item accepts from this source (a client item only
    // listens to its server).
    virtual bool AcceptSource(uint32_t, uint16_t, int) const { return true; }
    // Session frames this item takes from a sender at an address and port
    // (a direct P2P path only from its peer).
    virtual bool AcceptSessionFrameFrom(const GlobalID&, uint32_t, uint16_t) const { return true; }
    void RouteSessionData(int type1Flag, const GlobalID& sender, int32_t senderMemberIndex, int32_t word7,
        int32_t word8, const uint8_t* payload, uint32_t length, int peerSlot, uint32_t address, uint16_t port);

    OwnIdentityBlock* m_pOwnIdentity = nullptr;
    int m_nKind = 0;
    int m_nItemIndex = -1;
    int m_nSocketType = 0;
    bool m_bStandAlone = false;
    // Set after the socket's threads run, read by them.
    std::atomic<IMsgQueueManage*> m_pOwnerQueue { nullptr };
    std::atomic<int> m_nConnectionIndex { -1 };
    std::atomic<int> m_nConnectionCheckNum { -1 };
    std::unique_ptr<IBaseHighSocketLayer> m_pMainSocket;
    std::shared_ptr<CPumpSocketSet> m_pPumpSet;

    mutable std::mutex m_itemLock;
    std::vector<SessionEntityExtRecord> m_ArraySessionEntityExt;
    bool m_bStopped = false;
};

// Holds one session record's lock count for the length of a call.
class SessionRecordGuard {
public:
    SessionRecordGuard(IBaseCommItemInterface* item, int checkNum, const SessionID& id, int index)
        : m_item(item)
    {
        m_index = item->LockCertainSessionEntityRecord(checkNum, id, index, &m_entity);
        if (m_index < 0)
            m_entity = nullptr;
    }
    // The record of the session with that ID.
    SessionRecordGuard(IBaseCommItemInterface* item, const SessionID& id)
        : SessionRecordGuard(item, IBaseCommItemInterface::FIND_BY_SESSIONID, id,
              IBaseCommItemInterface::FIND_BY_SESSIONID)
    {
    }
    ~SessionRecordGuard()
    {
        if (m_index >= 0)
            m_item->UnlockSessionEntityRecord(m_index);
    }
    SessionRecordGuard(const SessionRecordGuard&) = delete;
    SessionRecordGuard& operator=(const SessionRecordGuard&) = delete;
    IBaseSessionEntity* Entity() const { return m_entity; }
    int Result() const { return m_index; }

private:
    IBaseCommItemInterface* m_item;
    IBaseSessionEntity* m_entity = nullptr;
    int m_index = -1;
};

} // namespace commkernel
