/*
 * Links the high sockets' callbacks to the session entities and message queues. Incoming frames
 * reach OnHighSocketFrameData on the thread that read them: control PDUs are queued for this
 * item's own message thread, application data goes to the owner's queue, and session data is
 * routed at once to a session entity. Entities live in a fixed table of records guarded by
 * m_itemLock, and a lock count on each record keeps its entity attached while a caller uses it.
 * InitCommItem sizes that table, so it has to run before an entity can be attached. StopCommItem
 * ends the threads and the main socket first, then empties the table.
 */
#include "commkernel/ibasecommiteminterface.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/highsockettcp.h"
#include "commkernel/ibasesessionentity.h"
#include "commkernel/kernellog.h"
#include "commkernel/sessiondataframe.h"

#include <chrono>
#include <thread>

namespace commkernel {

IBaseCommItemInterface::IBaseCommItemInterface(IKernelClock* clock)
    : IMsgQueueManage(clock)
{
}

// Only the threads are stopped here, before the members they use go away. Detaching the records
// and shutting down the main socket is left to StopCommItem.
IBaseCommItemInterface::~IBaseCommItemInterface()
{
    StopAllThreads();
}

int IBaseCommItemInterface::InitCommItem(OwnIdentityBlock* identity, int kind, int itemIndex, int sessionSlots,
    int standAlone)
{
    m_pOwnIdentity = identity;
    m_nKind = kind;
    m_nItemIndex = itemIndex;
    m_bStandAlone = standAlone == 1;
    // A result of 0 counts as failure, but it is only logged: initialisation goes on and still
    // answers 0.
    if (StartMessageQueueThread(THREADPRIORITY_NORMAL) == 0)
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
    std::lock_guard g(m_itemLock);
    // A negative slot count gives an empty table, in which every attach fails. The size stays
    // fixed until StopCommItem clears it, so an index stays valid as a position.
    m_ArraySessionEntityExt.assign(size_t(std::max(sessionSlots, 0)), SessionEntityExtRecord {});
    return 0;
}

int IBaseCommItemInterface::SetOwnerQueue(IMsgQueueManage* queue, int connectionIndex, int connectionCheckNum)
{
    // Only a stand-alone item has an owner queue; OnHighSocketFrameData checks the same flag
    // before it uses one.
    if (!m_bStandAlone)
        return -1;
    // The queue last: a socket thread that sees it sees the numbers too.
    m_nConnectionIndex = connectionIndex;
    m_nConnectionCheckNum = connectionCheckNum;
    m_pOwnerQueue = queue;
    return 0;
}

// Takes the first free record and answers -1 when none is left. A session ID that is already
// attached is not refused: it gets a second record, and lookups by ID keep finding the one with
// the lower index.
int IBaseCommItemInterface::AttachSessionEntityRecord(const SessionID& sessionID, IBaseSessionEntity* entity,
    int alsoToSocket)
{
    std::lock_guard g(m_itemLock);
    for (auto& r : m_ArraySessionEntityExt) {
        if (r.bInUse)
            continue;
        r.bInUse = true;
        // Each use of a record gets a new number, so an index and number remembered from an
        // earlier use no longer match. If a caller noted 7 and the record was freed and taken
        // again, it now holds 14 and LockCertainSessionEntityRecord answers -7.
        r.nCheckNum += 7;
        r.pSessionEntity = entity;
        r.sessionID = sessionID;
        r.nLockCount = 0;
        if (alsoToSocket == 1 && m_pMainSocket)
            m_pMainSocket->SetSessionID(sessionID);
        return 0;
    }
    return -1;
}

// Blocks until the record's lock count is 0, so that the entity is not in use through it when this
// returns. A thread that itself holds a lock on the record must not call this, since it would wait
// for itself forever. Answers -1 if no record has the session ID, also when another thread freed
// it during the wait.
int IBaseCommItemInterface::DetachSessionEntityRecord(const SessionID& sessionID)
{
    for (;;) {
        {
            std::lock_guard g(m_itemLock);
            bool found = false;
            for (auto& r : m_ArraySessionEntityExt) {
                if (!r.bInUse || !(r.sessionID == sessionID))
                    continue;
                found = true;
                if (r.nLockCount == 0) {
                    // The check number is left as it is: the next attach counts on from it, which
                    // is what tells old references from new ones.
                    r.bInUse = false;
                    r.sessionID = SessionID {};
                    r.pSessionEntity = nullptr;
                    return 0;
                }
            }
            if (!found)
                return -1;
        }
        // Sleeps with m_itemLock released, because UnlockSessionEntityRecord needs it to bring the
        // count down. The record stays in use meanwhile, so it can still be found and locked.
        std::this_thread::sleep_for(std::chrono::milliseconds(DETACH_WAIT_MS));
    }
}

// Takes no lock on the record, so it may be freed as soon as this returns. The index and check
// number are meant to be handed to LockCertainSessionEntityRecord, which tests both again.
int IBaseCommItemInterface::FindSessionEntityRecord(const SessionID& sessionID, int& index, int& checkNum)
{
    std::lock_guard g(m_itemLock);
    for (size_t i = 0; i < m_ArraySessionEntityExt.size(); ++i) {
        const auto& r = m_ArraySessionEntityExt[i];
        if (r.bInUse && r.sessionID == sessionID) {
            index = int(i);
            checkNum = r.nCheckNum;
            return 0;
        }
    }
    index = -1;
    checkNum = -1;
    return -1;
}

// On success raises the lock count and answers the record's index, which the caller must give back
// to UnlockSessionEntityRecord. Failures are negative and leave the entity pointer untouched: -5
// for a bad index or a half-given search by ID, -2 for an ID not found, -6 for a free record, -7
// for a record that now belongs to another use.
int IBaseCommItemInterface::LockCertainSessionEntityRecord(int checkNum, const SessionID& sessionID, int index,
    IBaseSessionEntity** entity)
{
    std::lock_guard g(m_itemLock);
    // Search by session ID needs the special value in both the index and the check number; with it
    // in the index alone the call is refused.
    if (index == FIND_BY_SESSIONID) {
        if (checkNum != FIND_BY_SESSIONID)
            return -5;
        for (size_t i = 0; i < m_ArraySessionEntityExt.size(); ++i) {
            auto& r = m_ArraySessionEntityExt[i];
            if (r.bInUse && r.sessionID == sessionID) {
                ++r.nLockCount;
                if (entity)
                    *entity = r.pSessionEntity;
                return int(i);
            }
        }
        return -2;
    }
    if (index < 0 || size_t(index) >= m_ArraySessionEntityExt.size())
        return -5;
    auto& r = m_ArraySessionEntityExt[size_t(index)];
    if (!r.bInUse)
        return -6;
    if (r.nCheckNum != checkNum || !(r.sessionID == sessionID))
        return -7;
    ++r.nLockCount;
    if (entity)
        *entity = r.pSessionEntity;
    return index;
}

int IBaseCommItemInterface::UnlockSessionEntityRecord(int index)
{
    std::lock_guard g(m_itemLock);
    if (index < 0 || size_t(index) >= m_ArraySessionEntityExt.size())
        return -1;
    auto& r = m_ArraySessionEntityExt[size_t(index)];
    // Refusing a count of 0 keeps an extra unlock from driving it negative, after which
    // DetachSessionEntityRecord would not see 0 at the right time.
    if (!r.bInUse || r.nLockCount <= 0)
        return -1;
    --r.nLockCount;
    return 0;
}

// Counts free records as well as used ones; 0 before InitCommItem and after StopCommItem.
int IBaseCommItemInterface::SessionSlotCount() const
{
    std::lock_guard g(m_itemLock);
    return int(m_ArraySessionEntityExt.size());
}

int IBaseCommItemInterface::StopCommItem()
{
    // A repeated call does nothing and answers 0.
    if (m_bStopped)
        return 0;
    m_bStopped = true;
    StopAllThreads();
    StopCommItemInstanceAction();
    if (m_pMainSocket)
        m_pMainSocket->ShutdownHighSocket();
    // The IDs are copied first because DetachSessionEntityRecord takes m_itemLock itself and may
    // wait for other threads to unlock through it. An ID attached twice is listed twice, so both
    // its records are freed.
    std::vector<SessionID> attached;
    {
        std::lock_guard g(m_itemLock);
        for (const auto& r : m_ArraySessionEntityExt)
            if (r.bInUse)
                attached.push_back(r.sessionID);
    }
    for (const auto& id : attached)
        DetachSessionEntityRecord(id);
    std::lock_guard g(m_itemLock);
    m_ArraySessionEntityExt.clear();
    return 0;
}

int IBaseCommItemInterface::GetLocalAddress(uint32_t& address, uint32_t& netmask) const
{
    if (!m_pMainSocket)
        return -1;
    address = m_pMainSocket->GetLocalAddress();
    netmask = m_pMainSocket->GetNetmask();
    return 0;
}

// Without a main socket this answers -5, as GetPeerAddress does, while GetLocalAddress answers -1.
// The output is then left unset.
int IBaseCommItemInterface::GetLocalPort(uint16_t& port) const
{
    if (!m_pMainSocket)
        return -5;
    port = m_pMainSocket->GetLocalPort();
    return 0;
}

int IBaseCommItemInterface::GetPeerAddress(int peerSlot, uint32_t& address, uint16_t& port) const
{
    if (!m_pMainSocket)
        return -5;
    auto* tcp = dynamic_cast<CHighSocketTCP*>(m_pMainSocket.get());
    // Peer slots are looked up on a TCP socket only; another kind of main socket answers -10.
    if (!tcp)
        return -10;
    return tcp->GetPeerAddress(peerSlot, address, port);
}

int IBaseCommItemInterface::SendApplicationFrame(const uint8_t* frame, uint32_t length, int peerSlot,
    uint32_t address, uint16_t port)
{
    // The chosen socket is asked first: a positive answer ends the send, a negative one becomes
    // -1000, and 0 lets the main socket send the frame.
    const int offer = SendDataByChosenHighSocket(frame, length, peerSlot, address, port);
    if (offer > 0)
        return 0;
    if (offer < 0)
        return -1000;
    return SendFrameOnMainSocket(frame, length, address, port, peerSlot);
}

int IBaseCommItemInterface::SendFrameOnMainSocket(const uint8_t* frame, uint32_t length, uint32_t address,
    uint16_t port, int peerSlot)
{
    if (!m_pMainSocket)
        return -2000;
    return m_pMainSocket->SendFrame(frame, length, address, port, peerSlot);
}

// Wraps the PDU in a control frame and always uses the main socket, without the choice
// SendApplicationFrame makes. Answers -2000 when there is none.
int IBaseCommItemInterface::SendControlPDU(const std::vector<uint8_t>& pdu, uint32_t address, uint16_t port,
    int peerSlot)
{
    CByteStream frame(pdu.size() + FRAME_HEADER_SIZE);
    WriteControlFrame(frame, pdu.data(), uint32_t(pdu.size()));
    return SendFrameOnMainSocket(frame.GetBuffer(), uint32_t(frame.GetSize()), address, port, peerSlot);
}

GlobalID IBaseCommItemInterface::OwnGlobalID() const
{
    return m_pOwnIdentity ? m_pOwnIdentity->GetGlobalID() : GlobalID {};
}

int IBaseCommItemInterface::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1,
    uint32_t length1, const uint8_t* data2, uint32_t length2)
{
    if (command == MSGQUEUE_COMMANDID_TIMER && uint32_t(subValue) == TIMER_COMMITEM)
        return HandleCommItemTimer();
    if (command == MSGQUEUE_COMMANDID_CONTROLPDU) {
        if (!data1 || length1 < 4)
            return 0;
        // A control PDU opens with its type as a big-endian word; the handler gets the bytes after
        // it.
        const uint32_t type = LoadBE32(data1);
        int32_t socketNumber = -1, slot = -1;
        uint32_t address = 0;
        uint16_t port = 0;
        // The 14 bytes are what OnHighSocketFrameData packed: socket number 4, peer slot 4,
        // address 4, port 2. The order of reading must match the order of writing there. Without
        // them the source stays at -1, -1, 0 and 0.
        if (data2 && length2 >= 14) {
            CByteStream s(data2, length2);
            s.ReadInt(socketNumber);
            s.ReadInt(slot);
            s.ReadDWORD(address);
            s.ReadWORD(port);
        }
        // A nonzero answer ends the message here; only 0 lets the PDU go on to
        // HandleRemainingCommand.
        if (HandleParticularControlLevelPDU(type, data1 + 4, length1 - 4, socketNumber, address, port, slot) != 0)
            return 0;
    }
    return HandleRemainingCommand(command, subValue, data1, length1, data2, length2);
}

int IBaseCommItemInterface::HandleParticularControlLevelPDU(uint32_t, const uint8_t*, uint32_t, int, uint32_t,
    uint16_t, int)
{
    // Being nonzero, this default stops a control PDU from reaching HandleRemainingCommand.
    return -100;
}

int IBaseCommItemInterface::HandleConnectionCloseNotice(int, int, int)
{
    return 0;
}

int IBaseCommItemInterface::DealwithStatusReport(const SessionID&, const GlobalID&, int32_t, uint32_t, uint16_t,
    uint32_t, uint32_t, const uint8_t*, uint32_t)
{
    // A UDP socket sends its notice only when the report is answered with 0, so this default
    // leaves the peer without one.
    return -100;
}

int IBaseCommItemInterface::OnHighSocketFrameData(int type1Flag, uint32_t frameClass, int socketNumber,
    const GlobalID& sender, int32_t senderMemberIndex, int32_t word7, int32_t word8, const uint8_t* payload,
    uint32_t payloadLength, int peerSlot, uint32_t sourceAddress, uint16_t sourcePort)
{
    // A frame from a source that is not accepted is dropped with 0, before its class is looked at.
    if (!AcceptSource(sourceAddress, sourcePort, peerSlot))
        return 0;
    if (frameClass == FRAMECLASS_CONTROLPDU) {
        if (!payload || payloadLength == 0)
            return 0;
        uint8_t part2[14];
        CByteStream s(part2, sizeof part2);
        s.WriteInt(socketNumber);
        s.WriteInt(peerSlot);
        s.WriteDWORD(sourceAddress);
        s.WriteWORD(sourcePort);
        return AddEventToMessageQueue(MSGQUEUE_COMMANDID_CONTROLPDU, payload, payloadLength, part2, sizeof part2);
    }
    if (frameClass == FRAMECLASS_APPDATA) {
        // Loaded once, so that the null check and the call below use the same pointer even if
        // SetOwnerQueue runs meanwhile.
        IMsgQueueManage* owner = m_pOwnerQueue.load();
        if (!m_bStandAlone || !owner)
            return 0;
        // Two connection numbers, the peer slot and the address at 4 bytes each and the port at 2
        // make 18. The numbers let the owner tell which connection the data came from.
        uint8_t part2[18];
        CByteStream s(part2, sizeof part2);
        s.WriteInt(m_nConnectionIndex.load());
        s.WriteInt(m_nConnectionCheckNum.load());
        s.WriteInt(peerSlot);
        s.WriteDWORD(sourceAddress);
        s.WriteWORD(sourcePort);
        return owner->AddEventToMessageQueue(MSGQUEUE_COMMANDID_CONNECTIONDATA, payload, payloadLength, part2,
            sizeof part2);
    }
    if (frameClass == FRAMECLASS_SESSIONDATA)
        RouteSessionData(type1Flag, sender, senderMemberIndex, word7, word8, payload, payloadLength, peerSlot,
            sourceAddress, sourcePort);
    return 0;
}

// Decides by item kind and destinations whether a frame is taken here, passed on, or both. Each
// early return drops the frame altogether, so one that fails parsing or is refused by the entity
// is not relayed either.
void IBaseCommItemInterface::RouteSessionData(int type1Flag, const GlobalID& sender, int32_t senderMemberIndex,
    int32_t word7, int32_t word8, const uint8_t* payload, uint32_t length, int peerSlot, uint32_t address,
    uint16_t port)
{
    CSessionDataFrame f;
    if (!f.Parse(payload, length))
        return;
    bool deliver = false;
    bool relay = false;
    switch (m_nKind) {
    case COMMITEM_NORMALSERVER:
        relay = true;
        break;
    case COMMITEM_NORMALCLIENT:
    case COMMITEM_UDPCHECKSERVER:
    case COMMITEM_UDPCHECKCLIENT:
        deliver = true;
        break;
    case COMMITEM_P2PMAINLOGICUNIT:
        deliver = true;
        break;
    default:
        return;
    }
    if (!AcceptSessionFrameFrom(sender, address, port))
        return;
    const GlobalID own = OwnGlobalID();
    // A frame for this node alone is taken and not passed on, even on a server. With two
    // destinations, one of them this node, a server keeps its default and only relays.
    if (f.dests.size() == 1 && f.dests[0].id == own) {
        deliver = true;
        relay = false;
    }
    int delivered = 0;
    if (deliver) {
        SessionRecordGuard guard(this, f.sessionID);
        IBaseSessionEntity* entity = guard.Entity();
        if (!entity)
            return;
        // A server takes data for itself only from a member's own connection.
        if (m_nKind == COMMITEM_NORMALSERVER
                ? entity->AcceptMemberFrame(m_nItemIndex, sender, senderMemberIndex, address, port, peerSlot, f.sender)
                    != 0
                : entity->AcceptSessionData(m_nItemIndex, sender, f.sender) != 0)
            return;
        // P2P data that names further hops in its route header is passed on
        // as well as taken.
        if (entity->GetSessionEntityKind() == SESSIONENTITY_P2PMAINLOGIC && f.nExtraLength > 0)
            relay = true;
        if (f.nKind == SESSIONDATA_KIND_DATA) {
            SessionDataPiece piece;
            // TCP sockets carry stream frames like a type-1 UDP socket.
            const bool stream = type1Flag == 1;
            if (!f.ParseDataPiece(stream, piece))
                return;
            piece.nSenderIndex = senderMemberIndex;
            piece.nWord7 = word7;
            piece.nWord8 = word8;
            // The channel is filled in only when the frame came straight from its originator. Data
            // of A on channel 3 gives 3 when A sent the frame, but 0 when B passed it on.
            piece.nWord13 = f.sender == sender ? f.nChannel : 0;
            delivered = entity->AddSessionStreamData(m_nItemIndex, f.sender, f.nChannel, piece);
        } else if (f.nKind == SESSIONDATA_KIND_HISTORY) {
            delivered = entity->DealwithRecvHistory(m_nItemIndex, f.sender, f.nChannel, f.pRest, f.nRestLength);
        }
    }
    // On a server, data the entity took with a nonzero result is not relayed; a frame that skipped
    // delivery still has 0 here and goes on. Other kinds relay whatever the result was.
    if (relay && (delivered == 0 || m_nKind != COMMITEM_NORMALSERVER)) {
        SessionRecordGuard guard(this, f.sessionID);
        if (IBaseSessionEntity* entity = guard.Entity())
            entity->RelayMemberData(sender, senderMemberIndex, f.pFromDests, f.nFromDestsLength, m_nItemIndex, word7,
                word8, address, port, peerSlot);
    }
}

// Words 7 and 8 of the frame pick the record together with the session ID. If that yields no
// entity, the guard's own result is returned.
int IBaseCommItemInterface::OnHighSocketFrameAck(const GlobalID& sender, int32_t word7, int32_t word8,
    const SessionID& sessionID, int32_t channel, int32_t sequence)
{
    SessionRecordGuard guard(this, word8, sessionID, word7);
    if (IBaseSessionEntity* entity = guard.Entity())
        return entity->PassFrameAckToChannel(channel, sender, sequence);
    return guard.Result();
}

int IBaseCommItemInterface::OnHighSocketSessionFeedback(const GlobalID& sender, int32_t word7, int32_t word8,
    const SessionID& sessionID, int32_t channel, const uint8_t* payload, uint32_t payloadLength)
{
    SessionRecordGuard guard(this, word8, sessionID, word7);
    if (IBaseSessionEntity* entity = guard.Entity())
        return entity->PassResendRequestToChannel(channel, payload, payloadLength, sender);
    return guard.Result();
}

// Only the second data block is handed on; the socket number and the first block are dropped. The
// answer goes back to the socket, which decides by it whether to send a notice.
int IBaseCommItemInterface::OnHighSocketStatusReport(int, const SessionID& sessionID, const GlobalID& sender,
    int32_t memberIndex, uint32_t sourceAddress, uint16_t sourcePort, uint32_t memberCheckNum, uint32_t roundTripTime,
    const uint8_t*, uint32_t, const uint8_t* reportData2, uint32_t length2)
{
    return DealwithStatusReport(sessionID, sender, memberIndex, sourceAddress, sourcePort, memberCheckNum,
        roundTripTime, reportData2, length2);
}

int IBaseCommItemInterface::OnHighSocketStatusNotice(int, const SessionID& sessionID, const GlobalID& sender,
    int32_t memberIndex, uint32_t memberCheckNum, uint32_t roundTripTime, uint32_t thirdWord)
{
    return DealwithStatusNotice(sessionID, sender, memberIndex, memberCheckNum, roundTripTime, thirdWord);
}

// Runs directly on the thread that noticed the loss, not through the message queue. The UDP
// dead-peer check passes -1 as the peer slot.
int IBaseCommItemInterface::OnHighSocketConnectionLost(int socketNumber, int peerSlot, int reason)
{
    return HandleConnectionCloseNotice(socketNumber, peerSlot, reason);
}

bool IBaseCommItemInterface::IsDeliveryFull() const
{
    return IsUndeliveredPast(1);
}

bool IBaseCommItemInterface::IsDeliveryOverfull() const
{
    return IsUndeliveredPast(2);
}

// Either limit, in either this item's queue or the owner's, is enough. With 300 records of 1 KB
// the first level is reached by count (256), the second is not (512 records or 8 MiB).
bool IBaseCommItemInterface::IsUndeliveredPast(size_t times) const
{
    // Sixty-four frames of the largest size, or a few hundred small ones
    // (each may be a request the owner works on): the owner works through
    // them in one pump, so that waiting behind them is short for everybody.
    constexpr size_t MAX_UNDELIVERED_BYTES = 4 * 1024 * 1024;
    constexpr size_t MAX_UNDELIVERED_RECORDS = 256;
    const auto full = [times](const IMsgQueueManage* queue) {
        return queue->PendingBytes() >= times * MAX_UNDELIVERED_BYTES
            || queue->PendingRecords() >= times * MAX_UNDELIVERED_RECORDS;
    };
    // Without an owner queue only this item's own queue counts.
    const IMsgQueueManage* owner = m_pOwnerQueue.load();
    return full(this) || (owner && full(owner));
}

} // namespace commkernel
