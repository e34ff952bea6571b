/*
 * Turns control PDUs from peers into calls on the session they name, and sends the answers back.
 * HandleParticularControlLevelPDU picks a handler by type; the handler reads the payload through a
 * byte stream, looks the session up through a SessionRecordGuard, calls the session entity and
 * builds a big-endian answer for SendControlPDU. Membership itself is kept by the entity, not
 * here. The same item also creates its one main socket, passes owner commands to a listening TCP
 * socket, and tells its sessions, or the owner of a stand-alone server, when a connection closes.
 */
#include "commkernel/normalservercommiteminst.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/highsockettcp.h"
#include "commkernel/highsocketudp.h"
#include "commkernel/ibasesessionentity.h"
#include "commkernel/kernellog.h"
#include "commkernel/normalserversessionentity.h"
#include "commkernel/sessiondataframe.h"
#include "interfaces/ibasecommitemfunccomponent.h"
#ifdef OXU_KERNEL_JOIN_SEAM
#include "commkernel/jointestseam.h"
#endif

#include <chrono>
#include <thread>

namespace commkernel {

namespace {

// The callers here ignore the result and test IsFailed() once after their last read, so a short
// payload is noticed there, before the values are used.
bool ReadSessionID(CByteStream& s, SessionID& id)
{
    for (int& w : id.w)
        s.ReadInt(w);
    return !s.IsFailed();
}

bool ReadGlobalID(CByteStream& s, GlobalID& id)
{
    s.ReadInt(id.nUnitType);
    s.ReadInt(id.nClusterID);
    s.ReadInt(id.nUnitID);
    return !s.IsFailed();
}

// Writes the words in the order ReadSessionID takes them, so an id that was read can be echoed
// unchanged.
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

CNormalServerCommItemInst::CNormalServerCommItemInst(IKernelClock* clock)
    : IBaseCommItemInterface(clock)
{
}

CNormalServerCommItemInst::~CNormalServerCommItemInst()
{
    // Stopped here, while this class's part of the object still exists, because the socket's
    // threads work through this item.
    StopCommItem();
}

// An item has one main socket for its life: a second call gets -100 and leaves the first
// untouched. Types 1 and 2 make a UDP socket, type 8 a listening TCP socket; other types make no
// socket and return 0. A socket that cannot be created or started is shut down and dropped, and
// the call returns -5.
int CNormalServerCommItemInst::CreateNewHighSocketLayerInst(int socketType, const char* localAddress,
    uint16_t localPort, int reportFlag, int, const char*, uint16_t)
{
    WriteCommonLog(nullptr, 10, "Enter CNormalServerCommItemInst::CreateNewHighSocketLayerInst***");
    if (m_pMainSocket) {
        WriteCommonLog(nullptr, 10, "CNormalServerCommItemInst::CreateNewHighSocketLayerInst -100");
        return -100;
    }
    if (socketType == 1 || socketType == 2) {
        // Published before its threads start: they read it through this item.
        m_nSocketType = socketType;
        auto* socket = new CHighSocketUDP(Clock());
        m_pMainSocket.reset(socket);
        socket->SetOwner(m_pOwnIdentity, this, 0);
        socket->SetPumpSocketSet(m_pPumpSet);
        uint32_t flags = CHighSocketUDP::UDPFLAG_LARGERECVBUFFER;
        // Types 1 and 2 share the UDP class and differ only in this flag.
        if (socketType == 1)
            flags |= CHighSocketUDP::UDPFLAG_TYPE1;
        if (reportFlag == 1)
            flags |= CHighSocketUDP::UDPFLAG_ACCEPTREPORTDATA;
        // StartSocket runs only if CreateSocket succeeded. Clearing the pointer after a failure
        // matters: a leftover socket would make the next attempt return -100.
        if (socket->CreateSocket(localAddress, localPort) != 0 || socket->StartSocket(flags) != 0) {
            socket->ShutdownHighSocket();
            m_pMainSocket.reset();
            return -5;
        }
        return 0;
    }
    if (socketType == 8) {
        m_nSocketType = socketType;
        auto* socket = new CHighSocketTCP(Clock());
        m_pMainSocket.reset(socket);
        socket->SetOwner(m_pOwnIdentity, this, 0);
        if (socket->CreateSocket(localAddress, localPort) != 0 || socket->StartSocket(CHighSocketTCP::TCPFLAG_LISTEN) != 0) {
            socket->ShutdownHighSocket();
            m_pMainSocket.reset();
            return -5;
        }
        return 0;
    }
    return 0;
}

// Returns 0 for a PDU type it knows, even if the handler rejected the payload, and -100 for a type
// that is not its own. The handlers' own results are dropped, so a peer learns of a failure only
// from the answer PDU, if one is sent.
int CNormalServerCommItemInst::HandleParticularControlLevelPDU(uint32_t pduType, const uint8_t* payload,
    uint32_t length, int, uint32_t address, uint16_t port, int peerSlot)
{
    switch (pduType) {
    case PDUTYPE_MEMBERINFOANNOUNCE_REQUEST:
        DealwithMemberInfoAnnounceRequest(payload, length, address, port, peerSlot);
        return 0;
    case PDUTYPE_IAMOK_REQUEST:
        DealwithIAmOKRequest(payload, length, address, port, peerSlot);
        return 0;
    case PDUTYPE_LEAVESESSION_REQUEST:
        DealwithLeaveSessionRequest(payload, length, address, port, peerSlot);
        return 0;
    case PDUTYPE_P2PCONNECTION_ISTHISUSERINSESSION_REQUEST:
        DealwithP2PConnectionIsThisUserInSessionRequest(payload, length, address, port, peerSlot);
        return 0;
    case PDUTYPE_P2PCONNECTION_TELLMEYOURINFOANDIWANTTOCONNECTYOU_REQUEST:
    case PDUTYPE_P2PCONNECTION_SHOWYOUMYINFOANDIWAITYOURCONNECTION_REQUEST:
    case PDUTYPE_P2PCONNECTION_SUCCESSANNOUNCEMENTBYCONFSVR_REQUEST:
    case PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_REQUEST:
    case PDUTYPE_P2PCONNECTION_CONSULTTRANSFERUNITINFO_RESPONSE:
        DealwithP2PConnectionAboutRequest(pduType, payload, length, address, port, peerSlot);
        return 0;
    default:
        return -100;
    }
}

// Reads a join announcement: session id, GlobalID, four words, the number of roles, the roles, 20
// skipped bytes, and the rest as member data. A malformed payload returns -1 or -2 and gets no
// answer. Otherwise the entity decides, and its result, index and check number go back to the
// peer, unless the entity keeps the answer for later.
int CNormalServerCommItemInst::DealwithMemberInfoAnnounceRequest(const uint8_t* payload, uint32_t length,
    uint32_t address, uint16_t port, int peerSlot)
{
    CByteStream s(payload, length);
    SessionID sid;
    GlobalID member;
    int32_t unused = 0, socketKind = 0, zero = 0, memberValue = 0;
    uint32_t k = 0;
    ReadSessionID(s, sid);
    ReadGlobalID(s, member);
    s.ReadInt(unused);
    s.ReadInt(socketKind);
    s.ReadInt(zero);
    s.ReadInt(memberValue);
    s.ReadDWORD(k);
    // The count comes from the peer, so it is checked before the vector is sized. With k = 3 at
    // least 3 * 4 + 20 = 32 bytes must be left. The 64-bit product matters: k = 0x40000000 times 4
    // would wrap to 0 in 32 bits and pass.
    if (s.IsFailed() || uint64_t(k) * 4 + 20 > s.Remaining())
        return -1;
    if (zero != 0)
        return -2;
    std::vector<int32_t> roles(k);
    for (auto& r : roles)
        s.ReadInt(r);
    s.Skip(20);
    // Points into the payload, so it is good only during this call; the session copies what it
    // wants to keep. It is null when nothing follows the skipped bytes.
    const uint8_t* memberData = s.Remaining() ? payload + s.GetCurPos() : nullptr;
    const uint32_t memberDataLength = uint32_t(s.Remaining());

    // The guard lives to the end of the method, so the entity is used, and the answer sent, only
    // within its scope.
    SessionRecordGuard guard(this, sid);
    IBaseSessionEntity* entity = guard.Entity();
    // With an unknown session the peer still gets an answer, -899. The two -1 values are not sent,
    // because a failed answer ends after its result word.
    if (!entity)
        return SendMemberInfoAnnouncementResponse(-899, sid, -1, -1, address, port, peerSlot);
    int memberIndex = -1, checkNum = -1;
    const int result = entity->MemberJoinedInSession(member, m_nItemIndex, address, port, peerSlot, memberValue, roles,
        memberData, memberDataLength, memberIndex, checkNum);
    // The session answers it itself once its owner has had its say.
    if (result == CNormalServerSessionEntity::JOIN_ANSWER_LATER)
        return result;
    // Wrapped as a callable so that the entity can send the answer at the moment it makes the
    // member ready. It refers to this method's locals, so it must run before the method returns.
    const auto answer = [&] {
        SendMemberInfoAnnouncementResponse(result, sid, memberIndex, checkNum, address, port, peerSlot);
#ifdef OXU_KERNEL_JOIN_SEAM
        CJoinTestSeam::AfterAnswer();
#endif
    };
    // On TCP the member is ready at once: the answer leaves as it becomes
    // ready, so a member that sends on reading the answer is ready for the
    // server's reply.
    if (result == 0 && m_nSocketType == 8)
        entity->MemberIsCompleteAttendWithAnswer(member, memberIndex, checkNum, answer);
    else
        answer();
    return result;
}

// Takes a member's confirmation that it got its index and check number, which moves it from joined
// to ready. The answer leaves before the entity is told, so it says nothing about whether the
// confirmation matched.
int CNormalServerCommItemInst::DealwithIAmOKRequest(const uint8_t* payload, uint32_t length, uint32_t address,
    uint16_t port, int peerSlot)
{
    WriteCommonLog(nullptr, 10, "Recv PDUTYPE_IAMOK_REQUEST*******************************************");
    CByteStream s(payload, length);
    SessionID sid;
    GlobalID member;
    int32_t index = 0, checkNum = 0;
    ReadSessionID(s, sid);
    ReadGlobalID(s, member);
    s.ReadInt(index);
    s.ReadInt(checkNum);
    if (s.IsFailed())
        return -1;
    SessionRecordGuard guard(this, sid);
    IBaseSessionEntity* entity = guard.Entity();
    SendIAmOKResponse(entity ? -1 : -899, sid, address, port, peerSlot);
    if (entity)
        entity->MemberIsCompleteAttendNow(member, index, checkNum);
    return 0;
}

// Takes a member's request to leave. The connection is checked before the stay is ended, and an
// answer is sent only when the request's second word is 1.
int CNormalServerCommItemInst::DealwithLeaveSessionRequest(const uint8_t* payload, uint32_t length,
    uint32_t address, uint16_t port, int peerSlot)
{
    CByteStream s(payload, length);
    int32_t zero = 0, answerWanted = 0, index = 0, checkNum = 0;
    SessionID sid;
    GlobalID member;
    s.ReadInt(zero);
    s.ReadInt(answerWanted);
    ReadSessionID(s, sid);
    ReadGlobalID(s, member);
    s.ReadInt(index);
    s.ReadInt(checkNum);
    if (s.IsFailed())
        return -1;
    WriteCommonLog(nullptr, 20, "Recv PDUTYPE_LEAVESESSION_REQUEST and nUnitID=%d", member.nUnitID);
    // Stays -899 when no entity is found for the session.
    int result = -899;
    {
        // The inner block ends the guard's hold before the answer is sent.
        SessionRecordGuard guard(this, sid);
        if (IBaseSessionEntity* entity = guard.Entity()) {
            // Only the member's own connection may end its stay.
            if (entity->CheckMemberSource(member, index, address, port, peerSlot) != 0)
                result = -1;
            else
                result = entity->MemberLeftSession(member, index, checkNum, 1);
        }
    }
    if (answerWanted == 1)
        SendLeaveSessionResponse(result, sid, address, port, peerSlot);
    return result;
}

// Tells the peer whether an id is a ready member of the session and at which index. An unreadable
// request or an unknown session gets no answer at all.
int CNormalServerCommItemInst::DealwithP2PConnectionIsThisUserInSessionRequest(const uint8_t* payload,
    uint32_t length, uint32_t address, uint16_t port, int peerSlot)
{
    WriteCommonLog(nullptr, 100, "TTTTTTTT Enter DealwithP2PConnectionIsThisUserInSessionRequest");
    CByteStream s(payload, length);
    SessionID sid;
    GlobalID asked;
    ReadSessionID(s, sid);
    ReadGlobalID(s, asked);
    if (s.IsFailed())
        return -1;
    SessionRecordGuard guard(this, sid);
    IBaseSessionEntity* entity = guard.Entity();
    if (!entity)
        return -5;
    WriteCommonLog(nullptr, 100, "TTTTTTTT DealwithP2PConnectionIsThisUserInSessionRequest 11111111");
    int index = -1;
    int result = entity->GetCertainMemberIndex(asked, index);
    // Whatever error the entity gives, the peer sees -100 with index -1.
    if (result != 0) {
        result = -100;
        index = -1;
    }
    WriteCommonLog(nullptr, 100,
        "TTTTTTTT DealwithP2PConnectionIsThisUserInSessionRequest 22222222 nResult=%d and nMemberExtInfo=%d", result,
        index);
    WriteCommonLog(nullptr, 100, "TTTTTTTT Enter SendP2PConnectionIsThisUserInSessionResponse");
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PairedPduType(PDUTYPE_P2PCONNECTION_ISTHISUSERINSESSION_REQUEST));
    AppendBE32(pdu, uint32_t(result));
    AppendGlobalID(pdu, asked);
    AppendBE32(pdu, uint32_t(index));
    return SendControlPDU(pdu, address, port, peerSlot);
}

// Passes a P2P set-up PDU from one member to another, using the address the server has recorded
// for the destination. If the destination cannot be reached through the table, the asker gets an
// about-response naming it instead. An unreadable payload returns -5 and a sender that fails the
// host check returns -6, both without an answer.
int CNormalServerCommItemInst::DealwithP2PConnectionAboutRequest(uint32_t pduType, const uint8_t* payload,
    uint32_t length, uint32_t address, uint16_t port, int peerSlot)
{
    WriteCommonLog(nullptr, 100, "OOOOOOOOOOOOOO Enter DealwithP2PConnectionAboutRequest and nPDUType=%d", int(pduType));
    CByteStream s(payload, length);
    SessionID sid;
    GlobalID dest;
    int32_t destIndex = 0;
    ReadSessionID(s, sid);
    ReadGlobalID(s, dest);
    s.ReadInt(destIndex);
    // The set-up block names its sender after the check words and flags.
    GlobalID sender;
    int32_t senderIndex = -1;
    s.Skip(24);
    ReadGlobalID(s, sender);
    s.ReadInt(senderIndex);
    if (s.IsFailed())
        return -5;
    uint32_t destAddress = 0;
    uint16_t destPort = 0;
    int ret = 0;
    {
        SessionRecordGuard guard(this, sid);
        IBaseSessionEntity* entity = guard.Entity();
        if (!entity)
            return -5;
        // Only a ready member may have the server forward packets to another
        // member. The set-up PDUs come from the member's P2P sockets, not its
        // session connection: the sender must be a ready member at the
        // address of its connection.
        if (entity->CheckMemberHost(sender, senderIndex, address, peerSlot) != 0)
            return -6;
        // The session gives an address only for a ready member whose id and index both match. The
        // result is kept in locals, so the guard is gone before anything is sent.
        ret = entity->CallGetCertainMemberWANAboutInfo(dest, destIndex, destAddress, destPort);
        WriteCommonLog(nullptr, 100,
            "OOOOOOOO Call CallGetCertainMemberWANAboutInfo:GlobalIDDestUser.nExtInfo=%d and nRet=%d and "
            "ulDestUserWANAddrNetOrder=%d----nDestUserWANPortNetOrder=%d",
            destIndex, ret, int(destAddress), int(destPort));
    }
    std::vector<uint8_t> pdu;
    if (ret != 0) {
        AppendBE32(pdu, PDUTYPE_P2PCONNECTION_ABOUT_RESPONSE);
        AppendGlobalID(pdu, dest);
        AppendBE32(pdu, uint32_t(destIndex));
        return SendControlPDU(pdu, address, port, peerSlot);
    }
    AppendBE32(pdu, PairedPduType(pduType));
    // The first 32 bytes are left out and the rest goes on as it came. The range cannot run
    // backwards: the reads above have already taken 56 bytes besides the session id.
    pdu.insert(pdu.end(), payload + 32, payload + length);
    // For this type the receiver also gets the port the request came from, high byte first: 0x1F90
    // goes out as 0x1F, 0x90.
    if (pduType == PDUTYPE_P2PCONNECTION_SHOWYOUMYINFOANDIWAITYOURCONNECTION_REQUEST) {
        pdu.push_back(uint8_t(port >> 8));
        pdu.push_back(uint8_t(port));
    }
    WriteCommonLog(nullptr, 100,
        "OOOOOOOO Call SendP2PConnectionAbout_Response and nPDUType=%d--ulRemoteAddrNetOrder=%d--nRemotePortNetOrder=%d",
        int(PairedPduType(pduType)), int(destAddress), int(destPort));
    // Addressed by the destination's recorded address and port alone; the slot at hand is the
    // asker's and must not be used here.
    return SendControlPDU(pdu, destAddress, destPort, NO_PEER_SLOT);
}

// A refusal is just the type and the result, 8 bytes; only a success carries the session id, index
// and check number and the words after them. CNormalServerSessionEntity::AdmitClaim builds the
// same answer by hand for a join decided later, so a change to the layout has to be made in both
// places.
int CNormalServerCommItemInst::SendMemberInfoAnnouncementResponse(int result, const SessionID& sessionID,
    int memberIndex, int checkNum, uint32_t address, uint16_t port, int peerSlot)
{
    WriteCommonLog(nullptr, 10, "SendMemberInfoAnnouncementResponse");
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PairedPduType(PDUTYPE_MEMBERINFOANNOUNCE_REQUEST));
    AppendBE32(pdu, uint32_t(result));
    if (result == 0) {
        AppendSessionID(pdu, sessionID);
        AppendBE32(pdu, uint32_t(memberIndex));
        AppendBE32(pdu, uint32_t(checkNum));
        AppendGlobalID(pdu, OwnGlobalID());
        AppendBE32(pdu, uint32_t(-1));
        AppendBE32(pdu, uint32_t(m_nSocketType));
        AppendBE32(pdu, 0);
    }
    return SendControlPDU(pdu, address, port, peerSlot);
}

int CNormalServerCommItemInst::SendIAmOKResponse(int result, const SessionID& sessionID, uint32_t address,
    uint16_t port, int peerSlot)
{
    return SendResultAnswer(PDUTYPE_IAMOK_REQUEST, result, sessionID, address, port, peerSlot);
}

int CNormalServerCommItemInst::SendLeaveSessionResponse(int result, const SessionID& sessionID, uint32_t address,
    uint16_t port, int peerSlot)
{
    return SendResultAnswer(PDUTYPE_LEAVESESSION_REQUEST, result, sessionID, address, port, peerSlot);
}

// Shared by the confirm and leave answers. Unlike the join answer, it carries the session id on
// failure too.
int CNormalServerCommItemInst::SendResultAnswer(uint32_t requestType, int result, const SessionID& sessionID,
    uint32_t address, uint16_t port, int peerSlot)
{
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PairedPduType(requestType));
    AppendBE32(pdu, uint32_t(result));
    AppendSessionID(pdu, sessionID);
    return SendControlPDU(pdu, address, port, peerSlot);
}

// The same words as CNormalServerSessionEntity::SendCheckNotice writes; keep the two in step.
int CNormalServerCommItemInst::SendMemberCheckNotice(const GlobalID& member, uint32_t address, uint16_t port,
    int peerSlot)
{
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PDUTYPE_MEMBERCHECK_NOTICE);
    AppendGlobalID(pdu, member);
    AppendBE32(pdu, 0);
    return SendControlPDU(pdu, address, port, peerSlot);
}

// Carries out one owner command, whose first word is its kind. Each kind checks its exact length
// before any later word is read, and a wrong length returns -5. Otherwise the socket's own result
// is returned, which for the queries is the answer itself.
int CNormalServerCommItemInst::DealwithConnectionData(const uint8_t* data, uint32_t length)
{
    // A stand-alone server's owner, or a session on a pure server on its
    // behalf.
    auto* socket = dynamic_cast<CHighSocketTCP*>(MainSocket());
    // The cast gives null for a UDP socket or none at all. Such an item ignores the command with
    // 0, so a session can offer a command to each of its items.
    if (!socket || !socket->IsListening() || !data || length < 4)
        return 0;
    // Does no bounds check of its own; the length tests in the cases below are what keep it inside
    // the data.
    const auto word = [data](uint32_t i) { return LoadBE32(data + 4 * i); };
    switch (word(0)) {
    case CONNDATA_SERVER_ADMISSION: {
        // Two forms are taken: 20 bytes with four rules, or 28 bytes with two more. The short form
        // leaves the last two fields as TCPAdmissionRules sets them.
        if (length != 5 * 4 && length != 7 * 4)
            return -5;
        TCPAdmissionRules rules;
        rules.nPerSourceLimit = word(1);
        rules.nReservedSlots = word(2);
        rules.nFrameWaitMs = word(3);
        rules.nUnprovenWaitMs = word(4);
        if (length == 7 * 4) {
            rules.nPerHolderLimit = word(5);
            rules.nOwnerReadMs = word(6);
        }
        return socket->SetAdmissionRules(rules);
    }
    case CONNDATA_SERVER_TRUST_PEER:
        if (length != 2 * 4 && length != 3 * 4)
            return -5;
        // The two-word form names no holder, and 0 is passed in its place.
        return socket->TrustPeer(int(word(1)), length == 3 * 4 ? word(2) : 0);
    case CONNDATA_SERVER_DISTRUST_PEER:
        if (length != 2 * 4)
            return -5;
        return socket->DistrustPeer(int(word(1)));
    case CONNDATA_SERVER_DISTRUST_HOLDER:
        if (length != 2 * 4)
            return -5;
        return socket->DistrustHolder(word(1));
    case CONNDATA_SERVER_PEER_IN_PROGRESS:
        if (length != 3 * 4)
            return -5;
        return socket->MarkInProgress(int(word(1)), word(2) != 0);
    case CONNDATA_SERVER_PEER_BACKLOG:
        if (length != 2 * 4)
            return -5;
        return socket->PeerBacklog(int(word(1)));
    case CONNDATA_SERVER_PEER_UNREAD:
        if (length != 2 * 4)
            return -5;
        return socket->PeerUnread(int(word(1)));
    case CONNDATA_SERVER_PEER_UNTAKEN:
        if (length != 2 * 4)
            return -5;
        return socket->PeerUntaken(int(word(1)));
    case CONNDATA_SERVER_PEER_OWE_READS:
        if (length != 3 * 4)
            return -5;
        // The count is signed: 0xFFFFFFFF is passed on as -1.
        return socket->OweReads(int(word(1)), int32_t(word(2)));
    default:
        return 0;
    }
}

// A stand-alone server has no sessions, so the close becomes an event for its owner: the reason,
// then the peer slot. Otherwise each session on this item is told, and finds out for itself
// whether one of its members or claims was on that connection.
int CNormalServerCommItemInst::HandleConnectionCloseNotice(int, int peerSlot, int reason)
{
    if (m_bStandAlone) {
        // Loaded once, so that the pointer tested is the pointer used.
        IMsgQueueManage* owner = m_pOwnerQueue.load();
        if (!owner)
            return 0;
        uint8_t data[8];
        StoreBE32(data, uint32_t(reason));
        StoreBE32(data + 4, uint32_t(peerSlot));
        return owner->AddEventToMessageQueue(MSGQUEUE_COMMANDID_SERVERCONNECTIONCLOSE, data, sizeof data,
            nullptr, 0);
    }
    // The records are copied under the item lock and visited after it is released, so that no
    // session is called while it is held.
    std::vector<std::pair<int, SessionEntityExtRecord>> records;
    {
        std::lock_guard g(m_itemLock);
        for (size_t i = 0; i < m_ArraySessionEntityExt.size(); ++i)
            records.emplace_back(int(i), m_ArraySessionEntityExt[i]);
    }
    for (const auto& [index, r] : records) {
        // The copy may be out of date by now. The guard is given the check number, the session id
        // and the index, and a negative result skips the record.
        SessionRecordGuard guard(this, r.nCheckNum, r.sessionID, index);
        WriteCommonLog(nullptr, 20,
            "CNormalServerCommItemInst::HandleConnectionCloseNotice call LockCertainSessionEntityRecord nIndex=%d and "
            "nCount=%d",
            guard.Result(), int(records.size()));
        if (guard.Result() < 0)
            continue;
        if (IBaseSessionEntity* entity = guard.Entity())
            entity->SessionEntityConnectionClosedNotice(m_nItemIndex, peerSlot, reason);
        else
            WriteCommonLog(LOGFILE_FINALERROR, 10000,
                "CNormalServerCommItemInst::HandleConnectionCloseNotice---m_ArraySessionEntityExt[%d].pSessionEntity==NULL",
                index);
    }
    return 0;
}

// The entity checks the report against its member record. A stand-alone server has no member table
// and drops it with 0; when no entity is found, the guard's own result is returned.
int CNormalServerCommItemInst::DealwithStatusReport(const SessionID& sessionID, const GlobalID& sender,
    int32_t memberIndex, uint32_t address, uint16_t port, uint32_t checkNum, uint32_t roundTripTime,
    const uint8_t* data, uint32_t length)
{
    if (m_bStandAlone)
        return 0;
    SessionRecordGuard guard(this, sessionID);
    if (IBaseSessionEntity* entity = guard.Entity())
        return entity->MemberStatusReport(sessionID, sender, memberIndex, address, port, checkNum, roundTripTime,
            data, length);
    return guard.Result();
}

} // namespace commkernel
