/*
 * Runs one client connection to a server: opens a UDP or TCP socket, announces the member,
 * confirms the announcement on UDP and later leaves the session. StartCommItemInstanceAction sends
 * the first announcement; from there the answers in HandleParticularControlLevelPDU move the state
 * on, while HandleCommItemTimer repeats what is still unanswered. Both work on the same atomic
 * flags, and an exchange on these lets one of them report an outcome to the session entity. The
 * socket must be created and the entity attached before the start action, or nothing is announced.
 */
#include "commkernel/normalclientcommiteminst.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/highsockettcp.h"
#include "commkernel/highsocketudp.h"
#include "commkernel/ibasesessionentity.h"
#include "commkernel/kernellog.h"
#include "commkernel/sessiondataframe.h"

#include <arpa/inet.h>

namespace commkernel {

namespace {

uint32_t ParseAddress(const char* text)
{
    in_addr a {};
    if (!text || !*text || inet_pton(AF_INET, text, &a) != 1)
        return 0;
    return a.s_addr;
}

void AppendSessionID(std::vector<uint8_t>& out, const SessionID& id)
{
    for (int w : id.w)
        AppendBE32(out, uint32_t(w));
}

void AppendGlobalID(std::vector<uint8_t>& out, const GlobalID& id)
{
    AppendBE32(out, uint32_t(id.nUnitType));
    AppendBE32(out, uint32_t(id.nClusterID));
    AppendBE32(out, uint32_t(id.nUnitID));
}

} // namespace

CNormalClientCommItemInst::CNormalClientCommItemInst(IKernelClock* clock)
    : IBaseCommItemInterface(clock)
{
}

CNormalClientCommItemInst::~CNormalClientCommItemInst()
{
    // Stopped here and not left to the base destructor: while this body runs, virtual calls still
    // reach this class's overrides and its members still exist.
    StopCommItem();
}

// The lock covers the lookup alone. Callers use the pointer after it is released, so the entity
// has to outlive that use, and they must test for null.
IBaseSessionEntity* CNormalClientCommItemInst::SessionEntity() const
{
    std::lock_guard g(m_itemLock);
    if (m_ArraySessionEntityExt.empty() || !m_ArraySessionEntityExt[0].bInUse)
        return nullptr;
    return m_ArraySessionEntityExt[0].pSessionEntity;
}

// Gives the item its one socket; while that exists, another call answers -100. The peer is
// optional for UDP (types 1 and 2), but TCP (type 8) needs both address and port. A failed create
// or start shuts the socket down and clears m_pMainSocket, so the call can be made again.
int CNormalClientCommItemInst::CreateNewHighSocketLayerInst(int socketType, const char* localAddress,
    uint16_t localPort, int reportFlag, int, const char* remoteAddress, uint16_t remotePort)
{
    if (m_pMainSocket)
        return -100;
    m_bNeedAnnounce = reportFlag == 1 ? 1 : 0;
    const uint32_t peerAddress = ParseAddress(remoteAddress);
    const uint16_t peerPort = htons(remotePort);
    if (socketType == 1 || socketType == 2) {
        // Published before its threads start: they read it through this item.
        m_nSocketType = socketType;
        auto* socket = new CHighSocketUDP(Clock());
        m_pMainSocket.reset(socket);
        socket->SetOwner(m_pOwnIdentity, this, 0);
        socket->SetPumpSocketSet(m_pPumpSet);
        if (peerAddress && remotePort)
            socket->SetPeer(peerAddress, peerPort);
        if (socket->CreateSocket(localAddress, localPort) != 0 || socket->StartSocket(socketType == 1 ? 257 : 1) != 0) {
            socket->ShutdownHighSocket();
            m_pMainSocket.reset();
            return -5;
        }
        return 0;
    }
    if (socketType == 8) {
        if (!peerAddress || !remotePort)
            return -1;
        m_nSocketType = socketType;
        auto* socket = new CHighSocketTCP(Clock());
        m_pMainSocket.reset(socket);
        socket->SetOwner(m_pOwnIdentity, this, 0);
        socket->SetPeer(peerAddress, peerPort);
        int result = socket->CreateSocket(localAddress, localPort) != 0 ? -5 : 0;
        if (result == 0 && socket->StartSocket(0) != 0)
            result = -10;
        if (result != 0) {
            socket->ShutdownHighSocket();
            m_pMainSocket.reset();
        }
        return result;
    }
    return 0;
}

bool CNormalClientCommItemInst::AcceptSource(uint32_t address, uint16_t port, int peerSlot) const
{
    // A UDP client hears only its server; anything else on its port is noise
    // or forgery.
    if (peerSlot >= 0 || !m_pMainSocket)
        return true;
    const uint32_t peerAddress = m_pMainSocket->GetPeerAddressWord();
    const uint16_t peerPort = m_pMainSocket->GetPeerPortWord();
    // With neither address nor port set there is no server to compare with, so every source
    // passes; one of them is enough to turn the comparison on.
    if (!peerAddress && !peerPort)
        return true;
    return address == peerAddress && port == peerPort;
}

// With an announcement to make, the entity hears that the session is prepared when the answer
// arrives or the tries run out. Otherwise that is reported at once and the keep-alive timers start
// here, since no answer will start them. The item timer is set on both paths because leave
// requests need it too.
int CNormalClientCommItemInst::StartCommItemInstanceAction()
{
    IBaseSessionEntity* entity = SessionEntity();
    if (m_bNeedAnnounce && entity) {
        SendMemberInfoAnnouncementRequest();
    } else {
        if (entity && entity->GetSessionEntityKind() != SESSIONENTITY_P2PMAINLOGIC && !m_bPreparedReported.exchange(true))
            entity->NotifySessionPreparedOK(0);
        if (m_pMainSocket)
            m_pMainSocket->StartKeepAliveTimers();
        if (m_nSocketType == 8 || !m_bNeedAnnounce)
            m_bInitActionComplete = true;
    }
    SetTimer(JOIN_TIMER_MS, TIMER_COMMITEM, 1);
    return 0;
}

// Built afresh for each try, so a repeat carries the entity's current roles and blob. The -1 after
// the global id stands where the later requests put the member index, which comes only with the
// answer. Two roles take 12 bytes with their count; 20 fixed bytes follow, then the blob, which
// has no length word and runs to the end of the PDU.
int CNormalClientCommItemInst::SendMemberInfoAnnouncementRequest()
{
    IBaseSessionEntity* entity = SessionEntity();
    if (!entity)
        return -1;
    const std::vector<int32_t> roles = entity->P2PAssistInts();
    const std::vector<uint8_t> blob = entity->P2PAssistBlob();
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PDUTYPE_MEMBERINFOANNOUNCE_REQUEST);
    AppendSessionID(pdu, entity->GetSessionID());
    AppendGlobalID(pdu, OwnGlobalID());
    AppendBE32(pdu, uint32_t(-1));
    AppendBE32(pdu, uint32_t(m_nSocketType));
    AppendBE32(pdu, 0);
    AppendBE32(pdu, uint32_t(entity->P2PAssistWord()));
    AppendBE32(pdu, uint32_t(roles.size()));
    for (int32_t r : roles)
        AppendBE32(pdu, uint32_t(r));
    AppendBE32(pdu, uint32_t(-1));
    AppendBE32(pdu, 0);
    pdu.push_back(0);
    pdu.push_back(0);
    AppendBE32(pdu, 0);
    pdu.push_back(0);
    pdu.push_back(0);
    AppendBE32(pdu, 0);
    pdu.insert(pdu.end(), blob.begin(), blob.end());
    WriteCommonLog(nullptr, 10, "SendMemberInfoAnnouncementRequest and dwMyXXXExtInfoSize=%d", int(blob.size()));
    return SendControlPDU(pdu, 0, 0, 0);
}

int CNormalClientCommItemInst::SendIAmOKRequest()
{
    IBaseSessionEntity* entity = SessionEntity();
    if (!entity)
        return -1;
    WriteCommonLog(nullptr, 10, "IBaseCommItemInterface::SendIAmOKRequest*******************************************");
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PDUTYPE_IAMOK_REQUEST);
    AppendSessionID(pdu, entity->GetSessionID());
    AppendGlobalID(pdu, OwnGlobalID());
    AppendBE32(pdu, uint32_t(m_nMemberIndex.load()));
    AppendBE32(pdu, uint32_t(m_nCheckNumber.load()));
    return SendControlPDU(pdu, 0, 0, 0);
}

int CNormalClientCommItemInst::SendLeaveSessionRequest(int answerWanted)
{
    IBaseSessionEntity* entity = SessionEntity();
    if (!entity)
        return -1;
    // Only the first graceful request opens the wait and clears the counter. The repeats from
    // HandleCommItemTimer come through here too, and clearing it for them would keep the tries
    // from ever running out.
    if (answerWanted == 1 && m_nLeaveState == LeaveState::NONE) {
        m_nLeaveState = LeaveState::AWAITING_ANSWER;
        m_nLeaveTries = 0;
    }
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PDUTYPE_LEAVESESSION_REQUEST);
    AppendBE32(pdu, 0);
    AppendBE32(pdu, uint32_t(answerWanted));
    AppendSessionID(pdu, entity->GetSessionID());
    AppendGlobalID(pdu, OwnGlobalID());
    AppendBE32(pdu, uint32_t(entity->MemberIndexInSession()));
    AppendBE32(pdu, uint32_t(m_nCheckNumber.load()));
    return SendControlPDU(pdu, 0, 0, 0);
}

int CNormalClientCommItemInst::SendCheckWhetherMemberInSessionRequest(const uint8_t* data, uint32_t length)
{
    WriteCommonLog(nullptr, 100, "TTTTTTTT Enter SendCheckWhetherMemberInSessionRequest and m_bInitActionComplete=%d",
        int(m_bInitActionComplete.load()));
    // Refused until the join is settled, which on an announced UDP connection means the 1304
    // answer or a refusal by the server.
    if (!m_bInitActionComplete)
        return -1;
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PDUTYPE_P2PCONNECTION_ISTHISUSERINSESSION_REQUEST);
    if (data && length)
        pdu.insert(pdu.end(), data, data + length);
    return SendControlPDU(pdu, 0, 0, 0);
}

// Answers -100 for a type it does not handle and 0 for the others, even when the PDU is truncated
// or names another session and is dropped without a change of state.
int CNormalClientCommItemInst::HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload,
    uint32_t length, int, uint32_t, uint16_t, int)
{
    IBaseSessionEntity* entity = SessionEntity();
    CByteStream s(payload, length);
    switch (pduType) {
    case PDUTYPE_MEMBERINFOANNOUNCE_RESPONSE: {
        WriteCommonLog(nullptr, 10, "Recv PDUTYPE_MEMBERINFOANNOUNCE_RESPONSE????????????????????????????????");
        int32_t result = 0;
        s.ReadInt(result);
        // The read is checked before result is believed, since it starts as 0, the value for
        // success. Once an answer was taken or the tries ran out, a refusal is ignored, but a late
        // success can still complete the join.
        if (s.IsFailed() || !entity || (m_bAnnounceAnswered && result != 0))
            return 0;
        if (result == 0) {
            SessionID sid;
            for (int& w : sid.w)
                s.ReadInt(w);
            int32_t memberIndex = -1, checkNum = 0;
            GlobalID server;
            s.ReadInt(memberIndex);
            s.ReadInt(checkNum);
            s.ReadInt(server.nUnitType);
            s.ReadInt(server.nClusterID);
            s.ReadInt(server.nUnitID);
            // Nothing is stored until the whole body has been read and its session id matches, so
            // a partial answer cannot replace the index or check number.
            if (s.IsFailed() || !(sid == entity->GetSessionID()))
                return 0;
            entity->SetMemberIndexInSession(memberIndex);
            entity->SetServerGlobalID(server);
            m_nMemberIndex = memberIndex;
            m_nCheckNumber = checkNum;
            if (m_pMainSocket) {
                m_pMainSocket->SetMemberCheckNum(uint32_t(checkNum));
                m_pMainSocket->SetMemberIndex(memberIndex);
                m_pMainSocket->StartKeepAliveTimers();
            }
        }
        // The exchange keeps this answer and the timer's give-up from both reporting. For
        // SESSIONENTITY_P2PMAINLOGIC the flag is set but no report is made.
        if (!m_bPreparedReported.exchange(true) && entity->GetSessionEntityKind() != SESSIONENTITY_P2PMAINLOGIC)
            entity->NotifySessionPreparedOK(result);
        m_bAnnounceAnswered = 1;
        // A refusal also ends the init phase, which stops the timer from sending 1303. TCP needs
        // no confirmation; UDP stays incomplete until 1304 arrives, and the timer repeats 1303
        // until then without counting tries.
        if (result != 0)
            m_bInitActionComplete = true;
        else if (m_nSocketType == 8)
            m_bInitActionComplete = true;
        else if (!m_bInitActionComplete)
            SendIAmOKRequest();
        return 0;
    }
    case PDUTYPE_IAMOK_RESPONSE:
        m_bInitActionComplete = true;
        return 0;
    case PDUTYPE_LEAVESESSION_RESPONSE: {
        int32_t result = 0;
        SessionID sid;
        s.ReadInt(result);
        for (int& w : sid.w)
            s.ReadInt(w);
        if (s.IsFailed() || !entity || !(sid == entity->GetSessionID()))
            return 0;
        // This answer and the timer's give-up may compete; whichever moves the state to DONE first
        // tells the entity, and the other finds DONE and stays silent.
        if (m_nLeaveState.exchange(LeaveState::DONE) != LeaveState::DONE)
            entity->LeaveSessionComplete();
        return 0;
    }
    case PDUTYPE_P2PCONNECTION_GIVETHATMANYOURINFO_REQUEST:
    case PDUTYPE_P2PCONNECTION_CONNECTTOTHATMAN_REQUEST:
    case PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTBYCONFSVR_NOTICE:
    case PDUTYPE_P2PCONNECTION_USETHISTRANSFERSVR_APPLY:
    case PDUTYPE_P2PCONNECTION_USETHISTRANSFERSVR_RESPONSE:
        if (entity)
            entity->DataChannel_ThrowDataDirectlyFromCommItemInstance(pduType, payload, length);
        return 0;
    case PDUTYPE_P2PCONNECTION_ISTHISUSERINSESSION_RESPONSE: {
        WriteCommonLog(nullptr, 100, "TTTTTTTT Recv PDUTYPE_P2PCONNECTION_ISTHISUSERINSESSION_RESPONSE PDU");
        if (!entity)
            return 0;
        std::vector<uint8_t> data;
        AppendBE32(data, 9);
        if (payload && length)
            data.insert(data.end(), payload, payload + length);
        entity->DealwithSessionChannelData(data.data(), uint32_t(data.size()));
        return 0;
    }
    default:
        return -100;
    }
}

int CNormalClientCommItemInst::HandleCommItemTimer()
{
    IBaseSessionEntity* entity = SessionEntity();
    if (m_bNeedAnnounce && entity) {
        if (!m_bAnnounceAnswered) {
            // The first request went out before the timer was set, so ticks 1 to 8 repeat it and
            // tick 9 gives up with -896: nine requests, and about 18 s at 2000 ms a tick.
            if (++m_nAnnounceTries > MAX_TRIES) {
                m_bAnnounceAnswered = 1;
                if (entity->GetSessionEntityKind() != SESSIONENTITY_P2PMAINLOGIC && !m_bPreparedReported.exchange(true))
                    entity->NotifySessionPreparedOK(-896);
                return -1;
            }
            SendMemberInfoAnnouncementRequest();
        } else if (!m_bInitActionComplete) {
            SendIAmOKRequest();
        }
    }
    if (m_nLeaveState == LeaveState::AWAITING_ANSWER && entity) {
        // Counted like the announcement, but the timer is already running when the first request
        // goes out, so the give-up falls 16 to 18 s after it. The entity is then told the leave is
        // complete, just as if the server had answered.
        if (++m_nLeaveTries > MAX_TRIES) {
            if (m_nLeaveState.exchange(LeaveState::DONE) != LeaveState::DONE)
                entity->LeaveSessionComplete();
        } else {
            SendLeaveSessionRequest(1);
        }
    }
    return 0;
}

int CNormalClientCommItemInst::DealwithStatusNotice(const SessionID&, const GlobalID&, int32_t, uint32_t,
    uint32_t roundTripTime, uint32_t thirdWord)
{
    if (IBaseSessionEntity* entity = SessionEntity())
        entity->UpdateRoundTripTime(roundTripTime, thirdWord);
    return 0;
}

// The first word picks the action and the rest is its data: 12 bytes with word 1 put 8 bytes into
// the socket's report data. The length test up front also keeps length - 4 from wrapping.
int CNormalClientCommItemInst::DealwithConnectionData(const uint8_t* data, uint32_t length)
{
    if (!data || length < 4)
        return 0;
    const uint32_t word = LoadBE32(data);
    if (word == 1) {
        if (length - 4 > MAX_REPORT_DATA)
            return -5;
        return m_pMainSocket ? m_pMainSocket->SetReportData2(length - 4, data + 4) : -1;
    }
    if (word == 8)
        return SendCheckWhetherMemberInSessionRequest(data + 4, length - 4);
    return 0;
}

// A stand-alone item queues the loss to its owner, which handles it in the thread serving that
// queue; the 12 bytes are reason, connection index and check number, big-endian. Otherwise the
// entity is called directly, in the caller's thread.
int CNormalClientCommItemInst::HandleConnectionCloseNotice(int, int peerSlot, int reason)
{
    if (m_bStandAlone) {
        IMsgQueueManage* owner = m_pOwnerQueue.load();
        if (!owner)
            return 0;
        uint8_t data[12];
        StoreBE32(data, uint32_t(reason));
        StoreBE32(data + 4, uint32_t(m_nConnectionIndex.load()));
        StoreBE32(data + 8, uint32_t(m_nConnectionCheckNum.load()));
        return owner->AddEventToMessageQueue(MSGQUEUE_COMMANDID_CONNECTIONCLOSE, data, sizeof data, nullptr, 0);
    }
    if (IBaseSessionEntity* entity = SessionEntity())
        return entity->SessionEntityConnectionClosedNotice(m_nItemIndex, peerSlot, reason);
    WriteCommonLog(LOGFILE_FINALERROR, 10000,
        "CNormalClientCommItemInst::HandleConnectionCloseNotice---m_ArraySessionEntityExt[0].pSessionEntity==NULL");
    return 0;
}

} // namespace commkernel
