/*
 * Keeps the member table of a P2P session and the send and receive links through which each member
 * is reached, either by a direct comm item or through a transfer unit's client item.
 * Pass-parameter commands fill the table with session parameters, transfer units, relation rosters
 * and peers' set-up PDUs. Links start in PREPARE, and set-up results or in-session responses move
 * them to ready. Sending and relaying then turn live relations into a route header and a list of
 * comm items, using ready send links. The table, links and relations share
 * m_CriticalSectionForP2PAboutAll, and the session parameters must arrive before a peer's PDU can
 * add a member.
 */
#include "commkernel/p2p/p2pmainlogicunitsessionentity.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"
#include "commkernel/p2p/p2pfieldreader.h"
#include "commkernel/p2p/p2paboutparseclass.h"
#include "commkernel/p2p/p2pmainlogicunitcommiteminst.h"
#include "commkernel/p2p/piercercalculate.h"
#include "commkernel/sessionblocksender.h"
#include "commkernel/streamsendbuffermanage.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace commkernel {

namespace {

constexpr int P2P_LOG_LEVEL = 3569;
constexpr int COMMON_LOG_LEVEL = 130;

// CallSendData passes an all-zero id as the origin when the data is our own. AppendRelationRoutes
// tests for it so that no member is then left out as the origin.
bool IsZero(const GlobalID& g)
{
    return g.nUnitType == 0 && g.nClusterID == 0 && g.nUnitID == 0;
}

} // namespace

CP2PMainLogicUnitSessionEntity::CP2PMainLogicUnitSessionEntity(IKernelClock* clock)
    : CP2PAboutManageCommItemInSessionEntity(clock)
{
    for (int i = 0; i < MEMBER_RECORD_COUNT; ++i)
        m_ArrayP2PMainLogicSessionMemberInfo[i].nIndex = i;
}

CP2PMainLogicUnitSessionEntity::~CP2PMainLogicUnitSessionEntity()
{
    // The items hold a raw pointer to this entity (pEntity, set in MakeP2PCommItem), so they are
    // released here, while the member table and the lock still exist.
    ReleaseAllCommItems();
}

// Opens nothing: it only remembers the socket kind and local address for MakeP2PCommItem and
// P2PTransferUnitPrepareNow. The port and the remote end are ignored, and those two pass 0 as the
// local port, so the items do not compete for one port.
int CP2PMainLogicUnitSessionEntity::CreateNewCommItemInstance(int socketType, const char* localAddress, uint16_t,
    const char*, uint16_t)
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    m_nConnectionKind = socketType;
    // The comm items bind where the caller's session connection binds.
    m_localAddress = localAddress ? localAddress : "";
    return 0;
}

int CP2PMainLogicUnitSessionEntity::SessionEntityDoDestoryPrepareAction(int)
{
    // Nothing to leave: a graceful destruction may go on at once.
    return SessionEntityDoDestoryPrepareActionOK();
}

int CP2PMainLogicUnitSessionEntity::PrepareMemberTable()
{
    {
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        for (int i = 0; i < MEMBER_RECORD_COUNT; ++i) {
            m_ArrayP2PMainLogicSessionMemberInfo[i] = P2PMemberRecord {};
            m_ArrayP2PMainLogicSessionMemberInfo[i].nIndex = i;
        }
        // This is the highest record index in use so far, and the scans run while i <= it. With -1
        // they visit nothing.
        m_nMaxActiveMemberRecordIndexP2P = -1;
    }
    // Each id is matched in HandleSessionEntityMainTimerLoop: step 1 purges retired relations,
    // step 2 asks again about relay links that are not ready, step 4 deletes released items. A new
    // periodic job needs both a SetTimer here and a case there.
    SetTimer(RETIRED_RELATIONS_TIMER_MS, TIMER_P2PSTEP_1, 1);
    SetTimer(TRANSFER_LINKS_TIMER_MS, TIMER_P2PSTEP_2, 1);
    SetTimer(RELEASED_ITEMS_TIMER_MS, TIMER_P2PSTEP_4, 1);
    return 0;
}

// Empties the tables only. The comm item records that the links named are not released here, so
// this does not take the place of ReleaseAllCommItems or of a member leaving.
int CP2PMainLogicUnitSessionEntity::ClearMemberTable()
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    m_transferUnits.clear();
    for (int i = 0; i < MEMBER_RECORD_COUNT; ++i) {
        m_ArrayP2PMainLogicSessionMemberInfo[i] = P2PMemberRecord {};
        m_ArrayP2PMainLogicSessionMemberInfo[i].nIndex = i;
    }
    m_nMaxActiveMemberRecordIndexP2P = -1;
    m_liveRelations.clear();
    m_retiredRelations.clear();
    return 0;
}

int CP2PMainLogicUnitSessionEntity::HandleSessionEntityMainTimerLoop(uint32_t timerID)
{
    switch (timerID) {
    case TIMER_P2PSTEP_1:
        PurgeRetiredRelations();
        break;
    case TIMER_P2PSTEP_2:
        CheckTransferLinks();
        break;
    case TIMER_P2PSTEP_4:
        DeleteReleasedCommItems();
        break;
    default:
        break;
    }
    return 0;
}

NetAboutInfo CP2PMainLogicUnitSessionEntity::OwnNetAboutInfo() const
{
    NetAboutInfo own;
    // Without an identity the default NetAboutInfo is returned, and that is what the transfer
    // decision and the set-up configuration then work with.
    if (m_pOwnIdentity) {
        own.nNatStatus = m_pOwnIdentity->GetD();
        own.ulWANAddrNetOrder = m_pOwnIdentity->GetA();
        own.ulLANAddrNetOrder = m_pOwnIdentity->GetB();
        own.ulAddrNetMaskNetOrder = m_pOwnIdentity->GetC();
    }
    return own;
}

// ---- Pass-parameter commands ----

int CP2PMainLogicUnitSessionEntity::DealwithSessionChannelData(const uint8_t* data, uint32_t length)
{
    // The first four bytes are the command word, so anything shorter is ignored. The P2P
    // about-data handler subtracts 4 from the length without a test of its own and relies on this
    // one.
    if (!data || length < 4)
        return 0;
    const uint32_t command = LoadBE32(data);
    const uint8_t* args = data + 4;
    const uint32_t argLength = length - 4;
    switch (command) {
    case PASSPARA_RELATIONROSTER:
        SetRelationRoster(args, argLength);
        break;
    case PASSPARA_MEMBERSLEFT:
        DealwithMembersLeft(args, argLength);
        break;
    case PASSPARA_TRANSFERUNIT:
        AddTransferUnit(args, argLength);
        break;
    case PASSPARA_SESSIONPARAMETERS:
        SetP2PSessionParameters(args, argLength);
        break;
    case PASSPARA_P2PABOUTDATA:
        // This handler gets the buffer with its command word, not args, because it hands the same
        // bytes on to the comm item, whose DealwithConnectionData expects that word in front.
        Dealwith_PassPara_PassP2PAboutData_DuringConnect(data, length);
        break;
    case PASSPARA_INSESSIONRESPONSE:
        Dealwith_PassPara_CheckMemberWhetherInSessionResponse(args, argLength);
        break;
    case PASSPARA_REMOVERECVBUFFER: {
        CP2PFieldReader r(args, argLength);
        const GlobalID id = r.Global();
        if (!!r.Ok())
            RemoveCertainRecvBufferHandle(id);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Fields are read into locals and stored only when the whole payload was readable, so a short
// command leaves the old parameters untouched. MakeP2PCommItem copies the values into each new
// item; items that exist already are not updated here.
int CP2PMainLogicUnitSessionEntity::SetP2PSessionParameters(const uint8_t* data, uint32_t length)
{
    CP2PFieldReader r(data, length);
    const int32_t ext = r.I32();
    const uint32_t further = r.U32();
    const SessionID conf = r.Session();
    const uint32_t addr = r.Addr();
    const uint16_t port = r.Port();
    if (!r.Ok())
        return -1;
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    m_nOwnExtInfo = ext;
    m_nFurtherWord = further;
    m_ConfSessionID = conf;
    m_ulConfSvrAddrNetOrder = addr;
    m_nConfSvrPortNetOrder = port;
    return 0;
}

int CP2PMainLogicUnitSessionEntity::AddTransferUnit(const uint8_t* data, uint32_t length)
{
    CP2PFieldReader r(data, length);
    const uint32_t n = r.U32();
    if (!r.Ok() || n == 0)
        return 0;
    const TransferUnitInfo unit = r.Unit();
    if (!r.Ok())
        return -1;
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    // The -1 means that no client item serves this unit yet. P2PTransferUnitPrepareNow makes the
    // item when the first member needs the unit and stores its record index here.
    m_transferUnits.push_back(TransferUnitRecord { unit, -1 });
    return 0;
}

int CP2PMainLogicUnitSessionEntity::DealwithMembersLeft(const uint8_t* data, uint32_t length)
{
    CP2PFieldReader r(data, length);
    const uint32_t n = r.U32();
    // An extended id takes 16 bytes. The product is formed in 64 bits because a count such as
    // 0x10000001 times 16 would wrap to 16 in 32 bits, and a tiny payload would then pass for a
    // huge list.
    if (!r.Ok() || uint64_t(n) * 16 > r.Remaining())
        return -1;
    for (uint32_t i = 0; i < n; ++i) {
        const GlobalIDExt member = r.Ext();
        // The lock is taken for one member at a time, so other threads can get in between two
        // removals of a long list.
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        DealwithMemberLeftP2PMainLogicSession(member);
    }
    return 0;
}

// ---- Members ----

int CP2PMainLogicUnitSessionEntity::FindMemberRecord(const GlobalIDExt& member) const
{
    for (int i = 0; i <= m_nMaxActiveMemberRecordIndexP2P && i < MEMBER_RECORD_COUNT; ++i) {
        const P2PMemberRecord& r = m_ArrayP2PMainLogicSessionMemberInfo[i];
        if (r.recordState == RecordState::IN_USE && r.id == member)
            return i;
    }
    return -1;
}

// For callers that know only the plain id, such as an in-session response or a data frame. The
// first match is enough, because FindAndAddWhenNotFindCertainMemberFromMemberInfoArray removes a
// record with the same GlobalID and another nExtInfo before it adds a new one.
int CP2PMainLogicUnitSessionEntity::FindMemberByGlobalID(const GlobalID& member) const
{
    for (int i = 0; i <= m_nMaxActiveMemberRecordIndexP2P && i < MEMBER_RECORD_COUNT; ++i) {
        const P2PMemberRecord& r = m_ArrayP2PMainLogicSessionMemberInfo[i];
        if (r.recordState == RecordState::IN_USE && r.id.id == member)
            return i;
    }
    return -1;
}

// Reserves a comm item record, configures a direct item with our own and the peer's values, opens
// its main socket, starts it and attaches it to the record. Returns the record index, or -1 with
// nothing left reserved. It reads session parameters and the record table without locking, so the
// caller must hold the lock.
int CP2PMainLogicUnitSessionEntity::MakeP2PCommItem(int memberIndex, const GlobalIDExt& member,
    const NetAboutInfo& info, int setupMode, int flags, int mustByTransfer, int tryP2P, int sameLAN)
{
    const int index = AllocCommItemRecord(COMMITEM_P2PMAINLOGICUNIT);
    if (index < 0)
        return -1;
    // The plain pointer is kept for calls on the derived type, while owned holds the item, so that
    // an early return deletes it. After the move into AttachCommItemRecord the record owns it.
    auto* item = new CP2PMainLogicUnitCommItemInst(Clock());
    CommItemPtr owned(item);
    item->InitCommItem(m_pOwnIdentity, COMMITEM_P2PMAINLOGICUNIT, index, 1, 0);
    CP2PMainLogicUnitCommItemInst::NecessaryInfo n;
    n.pEntity = this;
    n.nMemberIndexInP2PSessionEntity = memberIndex;
    n.nFurtherWord = m_nFurtherWord;
    auto& c = n.setup;
    c.destUser = member;
    c.destInfo = info;
    c.own = GlobalIDExt { OwnGlobalID(), m_nOwnExtInfo };
    c.myInfo = OwnNetAboutInfo();
    c.ulConfSvrAddrNetOrder = m_ulConfSvrAddrNetOrder;
    c.nConfSvrPortNetOrder = m_nConfSvrPortNetOrder;
    c.confSessionID = m_ConfSessionID;
    c.check = P2PSessionCheckWords { m_nSessionKey, m_SessionID };
    c.nSetupMode = setupMode;
    c.nCommItemFlags = flags;
    c.bInSameLAN = sameLAN;
    c.bMustByTransfer = mustByTransfer;
    c.bByTransferAndTryP2P = tryP2P;
    // The configuration must be in place before the start further down, since the set-up exchange
    // works from these values.
    item->SetP2PNecessaryInfo(n);
    if (item->CreateNewHighSocketLayerInst(m_nConnectionKind, m_localAddress.empty() ? nullptr : m_localAddress.c_str(),
            0, 0, 0, nullptr, 0)
            != 0
        || !item->MainSocket()) {
        // The item is destroyed before its record is cleared, so that the index is not given back
        // while an item that was initialised with it still exists.
        owned.reset();
        m_arrCommItems[index] = CommItemRecord {};
        return -1;
    }
    item->AttachSessionEntityRecord(m_SessionID, this, 1);
    item->StartCommItemInstanceAction();
    AttachCommItemRecord(index, COMMITEM_P2PMAINLOGICUNIT, std::move(owned), 0);
    return index;
}

// Returns the member's record index, whether it was there before or has just been added. The
// result is -5 for our own id, for a full table, or when the comm items could not be made.
// setupMode is 1 when the member comes from a roster and 2 when it comes from a peer's PDU, and it
// is handed on to the items.
int CP2PMainLogicUnitSessionEntity::FindAndAddWhenNotFindCertainMemberFromMemberInfoArray(int setupMode,
    const GlobalIDExt& member, const NetAboutInfo& info)
{
    // Callers such as SetRelationRoster already hold this lock, and the removal further down takes
    // it once more. It must therefore stay a recursive mutex; a plain one would block on itself
    // here.
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "OOOOOOOO FindAndAddWhenNotFindCertainMemberFromMemberInfoArray and GlobalIDDestUser(%d,%d,%d,%d)",
        member.id.nUnitType, member.id.nClusterID, member.id.nUnitID, member.nExtInfo);
    // Never a path to ourselves.
    if (member.id == OwnGlobalID())
        return -5;
    // One pass looks for three things: the member itself, a record with its GlobalID but another
    // nExtInfo, and a free slot below the highest index. The last free slot wins: with records 1
    // and 3 free and 4 the highest, slot 3 is taken.
    int sameIDOther = -1;
    int freeRecord = -1;
    for (int i = 0; i <= m_nMaxActiveMemberRecordIndexP2P && i < MEMBER_RECORD_COUNT; ++i) {
        const P2PMemberRecord& r = m_ArrayP2PMainLogicSessionMemberInfo[i];
        if (r.recordState == RecordState::IN_USE) {
            if (r.id == member)
                return i;
            if (r.id.id == member.id)
                sameIDOther = i;
        } else {
            freeRecord = i;
        }
    }
    if (sameIDOther >= 0) {
        // The same user has come back with another nExtInfo, so the old record and its direct
        // items go first. If that record was the highest one, the removal lowers the highest
        // index: with records 0 and 1 in use and 1 replaced, it falls to 0, and the increment
        // below hands out slot 1 again.
        DealwithMemberLeftP2PMainLogicSession(m_ArrayP2PMainLogicSessionMemberInfo[sameIDOther].id);
    }
    int index = freeRecord;
    if (index < 0) {
        if (m_nMaxActiveMemberRecordIndexP2P >= MEMBER_RECORD_COUNT - 1)
            return -5;
        // The highest index is raised before the record is filled. The failure branch below lowers
        // it again, so that no empty slot is left at the end of the scans.
        index = ++m_nMaxActiveMemberRecordIndexP2P;
    }
    CP2PAboutParseClass::TransferDecision d;
    CP2PAboutParseClass::HaveBothNetAboutInfo_JudgeWhetherNeedTransferUnit(OwnNetAboutInfo(), info, d);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "OOOOOOOO Call HaveBothNetAboutInfo_JudgeWhetherNeedTransferUnit-----bSendMustByTransfer=%d,"
        "bSendByTransferAndTryP2P=%d,bRecvMustByTransfer=%d,bRecvByTransferAndTryP2P=%d,bShouldSeperateSendAndRecv=%d,"
        "bInSameLAN=%d",
        d.bSendMustByTransfer, d.bSendByTransferAndTryP2P, d.bRecvMustByTransfer, d.bRecvByTransferAndTryP2P,
        d.bShouldSeperateSendAndRecv, d.bInSameLAN);
    int sendItem = -1, recvItem = -1;
    // When the two directions need different treatment, each gets its own item and socket with its
    // own flags. Otherwise one item serves both, sendItem equals recvItem, and both links name the
    // same record; code that releases links has to allow for that.
    if (d.bShouldSeperateSendAndRecv) {
        sendItem = MakeP2PCommItem(index, member, info, setupMode, P2PITEM_SEND, d.bSendMustByTransfer, d.bSendByTransferAndTryP2P,
            d.bInSameLAN);
        recvItem = MakeP2PCommItem(index, member, info, setupMode, P2PITEM_RECV, d.bRecvMustByTransfer,
            d.bRecvByTransferAndTryP2P, d.bInSameLAN);
    } else {
        sendItem = MakeP2PCommItem(index, member, info, setupMode, P2PITEM_SEND_RECV, d.bSendMustByTransfer,
            d.bSendByTransferAndTryP2P, d.bInSameLAN);
        recvItem = sendItem;
    }
    if (sendItem < 0 || recvItem < 0) {
        // No room for the member's comm items: it is not added, and no link
        // names a record that holds another item.
        if (sendItem >= 0)
            ReleaseCommItemRecord(sendItem);
        // In the shared case recvItem is the same record as sendItem and has just been released,
        // hence the comparison.
        if (recvItem >= 0 && recvItem != sendItem)
            ReleaseCommItemRecord(recvItem);
        if (index == m_nMaxActiveMemberRecordIndexP2P && m_ArrayP2PMainLogicSessionMemberInfo[index].recordState != RecordState::IN_USE)
            --m_nMaxActiveMemberRecordIndexP2P;
        return -5;
    }
    P2PMemberRecord& r = m_ArrayP2PMainLogicSessionMemberInfo[index];
    r.nIndex = index;
    r.id = member;
    r.info = info;
    const uint32_t now = Now();
    // Each direction starts with one direct link in PREPARE, which carries no application data
    // yet. Relay links may join it through P2PTransferUnitPrepareNow, and MarkDirectReady or an
    // in-session response makes a link ready.
    r.sendLinks.assign(1, P2PLinkEntry { sendItem, 0, READYSTATUS_PREPARE, now });
    r.recvLinks.assign(1, P2PLinkEntry { recvItem, 0, READYSTATUS_PREPARE, now });
    r.recordState = RecordState::IN_USE;
    return index;
}

void CP2PMainLogicUnitSessionEntity::ReleaseLinks(std::vector<P2PLinkEntry>& links)
{
    for (const auto& l : links)
        ReleaseCommItemRecord(l.nCommItemIndex);
    links.clear();
}

// Releases the member's direct items and frees its record. An unknown member gives 0, so a
// repeated leave does no harm. Relation entries that still hold this index stay in their lists,
// and AppendRelationRoutes passes over them while the record is not in use.
int CP2PMainLogicUnitSessionEntity::DealwithMemberLeftP2PMainLogicSession(const GlobalIDExt& member)
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    WriteCommonLog(nullptr, 100, "OOOO Enter CP2PMainLogicUnitSessionEntity::DealwithMemberLeftP2PMainLogicSession");
    const int i = FindMemberRecord(member);
    if (i < 0)
        return 0;
    WriteCommonLog(nullptr, 100, "OOOO DealwithMemberLeftP2PMainLogicSession 00000");
    P2PMemberRecord& r = m_ArrayP2PMainLogicSessionMemberInfo[i];
    // A record shared by the send and receive link is released once.
    std::vector<int> released;
    for (auto* links : { &r.sendLinks, &r.recvLinks })
        for (const auto& l : *links)
            if (std::find(released.begin(), released.end(), l.nCommItemIndex) == released.end()) {
                released.push_back(l.nCommItemIndex);
                // A relay link's record serves its transfer unit for every
                // member: it stays.
                if (GetCommItemRecordKind(l.nCommItemIndex) == COMMITEM_P2PMAINLOGICUNIT)
                    ReleaseCommItemRecord(l.nCommItemIndex);
            }
    // member may be a reference to the id inside this very record, as in the call that replaces a
    // returning user. It must not be read after this reset.
    r = P2PMemberRecord {};
    r.nIndex = i;
    // The highest index drops by one step only. With records 0 to 2 in use, if 1 leaves and then
    // 2, it ends at 1 although record 1 is free; the scans skip that record by its state, and the
    // next new member can take it.
    if (i == m_nMaxActiveMemberRecordIndexP2P)
        --m_nMaxActiveMemberRecordIndexP2P;
    return 0;
}

// Brings a peer's set-up PDU to the direct item it belongs to, and adds the peer as a member first
// if it is unknown. Responses are ignored here. Only the head of the PDU is read, enough to name
// the sender and fill its NetAboutInfo; the two ports are skipped. The item receives the whole
// buffer and does its own parsing.
int CP2PMainLogicUnitSessionEntity::Dealwith_PassPara_PassP2PAboutData_DuringConnect(const uint8_t* data,
    uint32_t length)
{
    // data: [7][PDU type][fields from the flags word on]
    CP2PFieldReader r(data + 4, length - 4);
    const uint32_t type = r.U32();
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "OOOOO CP2PMainLogicUnitSessionEntity::Dealwith_PassPara_PassP2PAboutData_DuringConnect and nPDUType=%d",
        int(type));
    if (!r.Ok() || type == PDUTYPE_P2PCONNECTION_ABOUT_RESPONSE)
        return 0;
    const uint32_t flags = r.U32();
    const GlobalIDExt sender = r.Ext();
    NetAboutInfo info;
    info.nNatStatus = r.U32();
    info.ulWANAddrNetOrder = r.Addr();
    r.Port();
    info.ulLANAddrNetOrder = r.Addr();
    r.Port();
    info.ulAddrNetMaskNetOrder = r.Addr();
    if (!r.Ok())
        return 0;
    IBaseCommItemInterface* target = nullptr;
    {
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        int index = FindMemberRecord(sender);
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "OOOOO Dealwith_PassPara_PassP2PAboutData_DuringConnect nIndex=%d",
            index);
        if (index < 0) {
            // An item made now would keep a zero conference server and our
            // index unknown for its whole life: it could never answer. The
            // peer sends its request again every timer tick, so one that
            // comes before the session parameters is left for a later copy.
            if (m_ulConfSvrAddrNetOrder == 0 || m_nConfSvrPortNetOrder == 0) {
                WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
                    "OOOOO Dealwith_PassPara_PassP2PAboutData_DuringConnect: no session parameters yet, nPDUType=%d "
                    "from (%d,%d,%d,%d) left for its resend",
                    int(type), sender.id.nUnitType, sender.id.nClusterID, sender.id.nUnitID, sender.nExtInfo);
                return 0;
            }
            // Mode 2 marks a member that became known through its own PDU, while the roster uses
            // mode 1. The address data comes from that PDU, so the transfer decision can be made
            // without waiting for a roster.
            index = FindAndAddWhenNotFindCertainMemberFromMemberInfoArray(2, sender, info);
            WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
                "Call FindAndAddWhenNotFindCertainMemberFromMemberInfoArray 1111111 and return %d", index);
            if (index < 0)
                return 0;
        }
        // The sender's item receives: the set-up belongs to our sending one.
        const int bSelectSendCommItem = (flags & P2PITEM_RECV) != 0;
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "&&&&&&&&&&&&&&& bSelectSendCommItem=%d", bSelectSendCommItem);
        const P2PMemberRecord& m = m_ArrayP2PMainLogicSessionMemberInfo[index];
        const auto& links = bSelectSendCommItem ? m.sendLinks : m.recvLinks;
        for (size_t j = 0; j < links.size(); ++j) {
            const int kind = GetCommItemRecordKind(links[j].nCommItemIndex);
            if (bSelectSendCommItem)
                WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "&&&&&&&&&&&&&&& j=%d--nCommItemType=%d--nReadyStatus=%d",
                    int(j), kind, int(links[j].nReadyStatus));
            // Only a direct item whose set-up is still running gets the PDU. Once its link is
            // ready, a late copy finds no target and is dropped.
            if (kind == COMMITEM_P2PMAINLOGICUNIT && links[j].nReadyStatus == READYSTATUS_PREPARE) {
                target = ItemAt(links[j].nCommItemIndex);
                break;
            }
        }
        // The call stays inside the lock, so that a member leaving on another thread cannot
        // release the item between the lookup and the call.
        if (target)
            target->DealwithConnectionData(data, length);
    }
    return 0;
}

// ---- Set-up results ----

void CP2PMainLogicUnitSessionEntity::MarkDirectReady(std::vector<P2PLinkEntry>& links, int commItemIndex, int flag,
    int kind, int memberIndex, const char* side)
{
    // Only a link still in PREPARE is changed, so a second report for the same item has no effect.
    // The search ends at the first match.
    for (size_t j = 0; j < links.size(); ++j) {
        if (links[j].nCommItemIndex != commItemIndex || links[j].nReadyStatus != READYSTATUS_PREPARE)
            continue;
        links[j].nTick = Now();
        if (flag) {
            // A flagged link counts as ready when relays are considered: none is added or
            // completed beside it. Routes take READY links only, so AppendRelationRoutes does not
            // send through this one.
            links[j].nReadyStatus = READYSTATUS_READY_FLAGGED;
        } else {
            links[j].nReadyStatus = READYSTATUS_READY;
            WriteCommonLog(nullptr, COMMON_LOG_LEVEL, "%sCOMMITEM_READYSTATUS_READY %s 0000000---nMemberIndexInP2PSessionEntity=%d--j=%d",
                side[0] == 'S' ? "------------------------" : "^^^^^^^^^^^^^^^^^^^^^^", side, memberIndex, int(j));
        }
        if (flag == 0 && kind == COMMITEM_P2PMAINLOGICUNIT) {
            // The direct path replaces every relay of this direction.
            for (size_t k = links.size(); k-- > 0;) {
                if (k == j)
                    continue;
                WriteCommonLog(nullptr, COMMON_LOG_LEVEL, "%s Remove all transfer j=%d", side, int(k));
                // Only the link is removed, not the comm item record, because the transfer unit's
                // item may serve other members. The loop runs from the end, and j follows its
                // link: with relay, direct, relay and j = 1, entry 2 goes, entry 1 is kept, entry
                // 0 goes and j becomes 0.
                links.erase(links.begin() + long(k));
                if (k < j)
                    --j;
            }
        }
        return;
    }
}

// Takes an item's report that its path is set up. The result is -5 for an index outside the table,
// -10 when the record is free or belongs to another member by now, and -15 when the comm item
// record is not of the reported kind. These tests keep a late report from marking the links of
// whoever has the slot now.
int CP2PMainLogicUnitSessionEntity::P2PConnectionSetupComplete(int flag, const GlobalIDExt& member, int memberIndex,
    int commItemIndex, int kind)
{
    WriteCommonLog(nullptr, COMMON_LOG_LEVEL, "OOOOOOOO Enter P2PConnectionSetupComplete");
    if (memberIndex < 0 || memberIndex >= MEMBER_RECORD_COUNT) {
        WriteCommonLog(nullptr, COMMON_LOG_LEVEL, "OOOOOOOO Leave  P2PConnectionSetupComplete -5");
        return -5;
    }
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    P2PMemberRecord& r = m_ArrayP2PMainLogicSessionMemberInfo[memberIndex];
    if (r.recordState != RecordState::IN_USE || !(r.id == member))
        return -10;
    if (GetCommItemRecordKind(commItemIndex) != kind)
        return -15;
    // Both lists are searched. A shared item is found in both and makes both directions ready,
    // while an item for one direction is found in one list only.
    MarkDirectReady(r.sendLinks, commItemIndex, flag, kind, memberIndex, "Send");
    MarkDirectReady(r.recvLinks, commItemIndex, flag, kind, memberIndex, "Recv");
    WriteCommonLog(nullptr, COMMON_LOG_LEVEL, "OOOOOOOO Leave  P2PConnectionSetupComplete 0");
    return 0;
}

int CP2PMainLogicUnitSessionEntity::GetTransferUnitInfo(TransferUnitInfo& unit)
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    if (m_transferUnits.empty())
        return -5;
    // With exactly one unit the caller's variable is filled. With several, the result is still 0
    // but the variable keeps what the caller put in it, so a caller cannot tell the two cases
    // apart by the result alone.
    if (m_transferUnits.size() == 1)
        unit = m_transferUnits[0].info;
    return 0;
}

// Gives a member a relay link through a configured transfer unit, for sending, receiving or both.
// The unit's client item is made on first use and then shared by later members. The result is -5
// for an unknown member, -10 for a unit that was not configured, -15 when no record is free and
// -20 when the item could not be made; a nonzero flag does nothing.
int CP2PMainLogicUnitSessionEntity::P2PTransferUnitPrepareNow(int flag, const GlobalIDExt& member,
    const TransferUnitInfo& unit, int forSend, int forRecv)
{
    if (flag)
        return 0;
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "TTTTTTTTTTTTTTTT ENTER_MYCRITICALSECTION(&m_CriticalSectionForP2PAboutAll)");
    const int memberIndex = FindMemberRecord(member);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "TTTTTTTT P2PTransferUnitPrepareNow--11111 nIndexMember=%d------",
        memberIndex);
    if (memberIndex < 0)
        return -5;
    int unitIndex = -1;
    for (size_t i = 0; i < m_transferUnits.size() && unitIndex < 0; ++i)
        if (m_transferUnits[i].info == unit)
            unitIndex = int(i);
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "TTTTTTTT P2PTransferUnitPrepareNow--22222 nCount=%d and nIndexTransferUnit=%d------", int(m_transferUnits.size()),
        unitIndex);
    if (unitIndex < 0)
        return -10;
    TransferUnitRecord& u = m_transferUnits[size_t(unitIndex)];
    int g2 = u.nCommItemIndex;
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "TTTTTTTT P2PTransferUnitPrepareNow--33333 nCommItemIndexInSessionEntity=%d",
        g2);
    P2PMemberRecord& m = m_ArrayP2PMainLogicSessionMemberInfo[memberIndex];
    // The second test covers a remembered index whose record no longer holds an item; a new one is
    // then made and its index replaces the old.
    if (g2 < 0 || !ItemAt(g2)) {
        g2 = AllocCommItemRecord(COMMITEM_NORMALCLIENT);
        if (g2 < 0)
            return -15;
        char dotted[INET_ADDRSTRLEN] = {};
        in_addr a {};
        // The stored address and port are in network order, while CreateNewClientCommItem is given
        // dotted text and a host-order port. Port 8000 is stored as the bytes 1F 40; a
        // little-endian machine reads that as 16415, and ntohs turns it back into 8000.
        a.s_addr = unit.TransferUnitAddrNetOrder;
        inet_ntop(AF_INET, &a, dotted, sizeof dotted);
        CommItemPtr owned = m_pFunCommItemAbout
            ? m_pFunCommItemAbout->CreateNewClientCommItem(m_pOwnIdentity, m_nConnectionKind,
                  m_localAddress.empty() ? nullptr : m_localAddress.c_str(), 0, dotted, ntohs(unit.nTransferUnitPort), g2,
                  1, 0)
            : nullptr;
        IBaseCommItemInterface* item = owned.get();
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
            "TTTTTTTT P2PTransferUnitPrepareNow--call m_pFunCommItemAbout->CreateNewClientCommItem return %p--"
            "TransferUnitAddrNetOrder=%u---nTransferUnitPort=%u",
            static_cast<void*>(item), unit.TransferUnitAddrNetOrder, unsigned(unit.nTransferUnitPort));
        if (!item) {
            m_arrCommItems[g2] = CommItemRecord {};
            return -20;
        }
        item->AttachSessionEntityRecord(m_SessionID, this, 1);
        AttachCommItemRecord(g2, COMMITEM_NORMALCLIENT, std::move(owned), int(unit.nUnitWord));
        item->StartCommItemInstanceAction();
    } else {
        // The unit's item exists already, so it can be asked about this member at once. For an
        // item made just now the question is left to CheckTransferLinks, which finds the link
        // still in PREPARE on its next tick.
        SendCheckWhetherUserIsInSessionRequest(g2, m.id.id, unit.nSessionWords);
    }
    u.nCommItemIndex = g2;
    const P2PLinkEntry entry { g2, 0, READYSTATUS_PREPARE, Now() };
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "TTTTTTTT P2PTransferUnitPrepareNow--44444 ----bIsForSend=%d--bIsForRecv=%d",
        forSend, forRecv);
    // No relay is added when the direction already has a ready link or already names this unit's
    // item, so repeated calls do not pile up links. With one direct link on record 4 in PREPARE
    // and the relay on record 7, the first call gives 4 and 7, and a second call changes nothing.
    auto addTo = [&](std::vector<P2PLinkEntry>& links, const char* line) {
        bool needNotAdd = false;
        for (const auto& l : links)
            if (l.nReadyStatus == READYSTATUS_READY || l.nReadyStatus == READYSTATUS_READY_FLAGGED
                || l.nCommItemIndex == g2)
                needNotAdd = true;
        if (!needNotAdd)
            links.push_back(entry);
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, line, int(needNotAdd));
    };
    if (forSend)
        addTo(m.sendLinks, "TTTTTTTT P2PTransferUnitPrepareNow--Send----bNeedNotAdd=%d----");
    if (forRecv)
        addTo(m.recvLinks, "TTTTTTTT P2PTransferUnitPrepareNow--Recv----bNeedNotAdd=%d----");
    return 0;
}

int CP2PMainLogicUnitSessionEntity::SendCheckWhetherUserIsInSessionRequest(int commItemIndex, const GlobalID& member,
    const int32_t words[4])
{
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "TTTTTTTT Enter SendCheckWhetherUserIsInSessionRequest");
    IBaseCommItemInterface* item = ItemAt(commItemIndex);
    if (!item)
        return -1;
    // The message fills the buffer exactly: one command word, four session words and three id
    // words, 8 × 4 = 32 bytes, all big-endian. The session words take offsets 4 to 19, so the
    // member id starts at 20.
    uint8_t data[32];
    StoreBE32(data, 8);
    for (int i = 0; i < 4; ++i)
        StoreBE32(data + 4 + 4 * i, uint32_t(words[i]));
    StoreBE32(data + 20, uint32_t(member.nUnitType));
    StoreBE32(data + 24, uint32_t(member.nClusterID));
    StoreBE32(data + 28, uint32_t(member.nUnitID));
    return item->DealwithConnectionData(data, sizeof data);
}

// Repeats the in-session question for relay links that have had no good answer yet. A lost request
// or a refusal therefore only delays the link until a later tick, and the asking stops once the
// response handler makes the link READY.
void CP2PMainLogicUnitSessionEntity::CheckTransferLinks()
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    for (int i = 0; i <= m_nMaxActiveMemberRecordIndexP2P && i < MEMBER_RECORD_COUNT; ++i) {
        const P2PMemberRecord& m = m_ArrayP2PMainLogicSessionMemberInfo[i];
        if (m.recordState != RecordState::IN_USE)
            continue;
        for (const auto* links : { &m.sendLinks, &m.recvLinks }) {
            for (const auto& l : *links) {
                if (l.nReadyStatus == READYSTATUS_PREPARE && GetCommItemRecordKind(l.nCommItemIndex) == COMMITEM_NORMALCLIENT) {
                    SendCheckWhetherUserIsInSessionRequest(l.nCommItemIndex, m.id.id, m_SessionID.w);
                    // One question per direction and tick is enough. A member waiting in both
                    // directions is asked about twice.
                    break;
                }
            }
        }
    }
}

int CP2PMainLogicUnitSessionEntity::Dealwith_PassPara_CheckMemberWhetherInSessionResponse(const uint8_t* data,
    uint32_t length)
{
    CP2PFieldReader r(data, length);
    const int32_t result = r.I32();
    const GlobalID member = r.Global();
    const int32_t indexOnUnit = r.I32();
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "TTTTTTTT Enter Dealwith_PassPara_CheckMemberWhetherInSessionResponse");
    WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
        "TTTTTTTT Dealwith_PassPara_CheckMemberWhetherInSessionResponse 11111 nResult=%d", result);
    // An error result leaves the links in PREPARE, so CheckTransferLinks asks again. The fields
    // were read before this test, and nothing is used unless the reader was good to the end.
    if (!r.Ok() || result != 0)
        return -5;
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    if (const int i = FindMemberByGlobalID(member); i >= 0) {
        P2PMemberRecord& m = m_ArrayP2PMainLogicSessionMemberInfo[i];
        // Completes one direction. If any of its links is ready, flagged or not, the answer is
        // ignored, since that direction already has its path. Otherwise the last relay link in the
        // list becomes READY; a direct link still in set-up stays as it is and can replace the
        // relay later through MarkDirectReady.
        auto complete = [&](std::vector<P2PLinkEntry>& links, const char* line) {
            bool needNotComplete = false;
            int chosen = -1;
            for (size_t j = 0; j < links.size(); ++j) {
                if (links[j].nReadyStatus == READYSTATUS_READY || links[j].nReadyStatus == READYSTATUS_READY_FLAGGED)
                    needNotComplete = true;
                else if (GetCommItemRecordKind(links[j].nCommItemIndex) == COMMITEM_NORMALCLIENT)
                    chosen = int(j);
            }
            WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, line, int(needNotComplete), int(links.size()), chosen);
            if (needNotComplete || chosen < 0)
                return;
            // The index the unit reported for this member goes into every hop written for this
            // link, so it has to be stored together with the READY state.
            links[size_t(chosen)].nMemberIndexOnUnit = indexOnUnit;
            links[size_t(chosen)].nTick = Now();
            links[size_t(chosen)].nReadyStatus = READYSTATUS_READY;
        };
        complete(m.sendLinks,
            "TTTTTTTT Dealwith_PassPara_CheckMemberWhetherInSessionResponse Send bNeedNotComplete=%d and nCount=%d and "
            "nIndexLocal=%d");
        complete(m.recvLinks,
            "TTTTTTTT Dealwith_PassPara_CheckMemberWhetherInSessionResponse Recv bNeedNotComplete=%d and nCount=%d and "
            "nIndexLocal=%d");
    }
    return 0;
}

int CP2PMainLogicUnitSessionEntity::UpdateRoundTripTime(uint32_t value, uint32_t flag)
{
    // Transfer-unit client items report here without naming themselves; the
    // round-trip time is the unit's, shared by every member reached through
    // it, and one unit serves a session in practice (GetTransferUnitInfo
    // gives none when several are configured).
    if (flag != 0)
        return 0;
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    for (int i = 0; i < COMMITEM_TABLE_SIZE; ++i)
        if (GetCommItemRecordKind(i) == COMMITEM_NORMALCLIENT)
            SetCommItemRoundTripTime(i, int(value));
    return 0;
}

int CP2PMainLogicUnitSessionEntity::UpdateLinkRoundTripTime(const GlobalID& member, uint32_t roundTripTime,
    int commItemFlags)
{
    return UpdateRoundTripTimeFromNotice(member, roundTripTime, 0, commItemFlags);
}

int CP2PMainLogicUnitSessionEntity::UpdateRoundTripTimeFromNotice(const GlobalID& member, uint32_t roundTripTime,
    int flag, int commItemFlags)
{
    if (flag != 0)
        return 0;
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    if (const int i = FindMemberByGlobalID(member); i >= 0) {
        P2PMemberRecord& m = m_ArrayP2PMainLogicSessionMemberInfo[i];
        // Only READY links of the given kind are touched. The stored time later decides pacing in
        // SendFrameToMembers and the spacing of requests in SendResendRequest.
        auto update = [&](std::vector<P2PLinkEntry>& links, int kind) {
            for (const auto& l : links)
                if (l.nReadyStatus == READYSTATUS_READY && GetCommItemRecordKind(l.nCommItemIndex) == kind)
                    SetCommItemRoundTripTime(l.nCommItemIndex, int(roundTripTime));
        };
        // The transfer-unit value is compared as a whole before the single bits are tested. An
        // item with both the send and the receive bit is updated through sendLinks alone, which is
        // enough because both links name one record with one round-trip time.
        if (commItemFlags == P2PITEM_TRANSFERUNIT)
            update(m.sendLinks, COMMITEM_NORMALCLIENT);
        else if (commItemFlags & P2PITEM_SEND)
            update(m.sendLinks, COMMITEM_P2PMAINLOGICUNIT);
        else if (commItemFlags & P2PITEM_RECV)
            update(m.recvLinks, COMMITEM_P2PMAINLOGICUNIT);
        return 0;
    }
    return -5;
}

// ---- Data from peers ----

int CP2PMainLogicUnitSessionEntity::AcceptSessionData(int commItemIndex, const GlobalID& frameSender,
    const GlobalID& dataSender)
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    const int kind = GetCommItemRecordKind(commItemIndex);
    // Membership is tested for the sender of the data, not of the frame: behind a relay the two
    // differ, and the frame's sender need not be a member. The frame's sender is only logged here.
    const bool known = FindMemberByGlobalID(dataSender) >= 0;
    // A direct path carries frames of its peer only (its own data or data
    // it relays); a transfer unit relays members' data.
    const bool ok = known && (kind == COMMITEM_NORMALCLIENT || kind == COMMITEM_P2PMAINLOGICUNIT);
    if (!ok)
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
            "Session data dropped: frame from (%d,%d,%d) with data of (%d,%d,%d), not a member of this session",
            frameSender.nUnitType, frameSender.nClusterID, frameSender.nUnitID, dataSender.nUnitType,
            dataSender.nClusterID, dataSender.nUnitID);
    return ok ? 0 : -1;
}

// ---- Relations and routes ----

int CP2PMainLogicUnitSessionEntity::SetRelationRoster(const uint8_t* data, uint32_t length)
{
    CP2PFieldReader r(data, length);
    const uint32_t groups = r.U32();
    if (!r.Ok())
        return -1;
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    // Every live relation is unmarked first, and those the roster names are marked again below;
    // what is still 0 at the end is retired. The same field holds a keep mark while a relation is
    // live and the time of retirement afterwards.
    for (auto& rec : m_liveRelations)
        rec.nKeepOrTick = 0;
    for (uint32_t gi = 0; gi < groups && !!r.Ok(); ++gi) {
        const int32_t key = r.I32();
        const uint32_t m = r.U32();
        // One entry takes 44 bytes: tag 4, extended id 16, word 4 and 20 for the address
        // information. The 64-bit product keeps a huge count from wrapping past the test.
        if (!r.Ok() || uint64_t(m) * 44 > r.Remaining())
            break;
        RelationRecord* rec = nullptr;
        for (auto& live : m_liveRelations)
            if (live.nKey == key)
                rec = &live;
        if (rec) {
            // A known key keeps its record, but its three lists are rebuilt from the roster, so
            // members no longer named disappear from the relation. Their member records stay until
            // a members-left command.
            rec->nKeepOrTick = 1;
            for (auto& l : rec->lists)
                l.clear();
        } else {
            // A key that returns must leave the retired list, so that it is never live and retired
            // at once. The old lists are not brought back.
            m_retiredRelations.erase(std::remove_if(m_retiredRelations.begin(), m_retiredRelations.end(),
                                         [&](const RelationRecord& x) { return x.nKey == key; }),
                m_retiredRelations.end());
            RelationRecord fresh;
            fresh.nKey = key;
            fresh.nKeepOrTick = 1;
            m_liveRelations.push_back(fresh);
            // The push may have moved the vector's storage, so the pointer is taken from the
            // vector again instead of from the local copy.
            rec = &m_liveRelations.back();
        }
        const int32_t recKey = rec->nKey;
        for (uint32_t e = 0; e < m; ++e) {
            const uint32_t tag = r.U32();
            const GlobalIDExt member = r.Ext();
            const int32_t word = r.I32();
            const NetAboutInfo info = r.Info();
            if (!r.Ok())
                break;
            const int index = FindAndAddWhenNotFindCertainMemberFromMemberInfoArray(1, member, info);
            WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
                "Call FindAndAddWhenNotFindCertainMemberFromMemberInfoArray 0000000 and return %d", index);
            // The member add may not move the live table, but find the
            // record again anyway.
            RelationRecord* target = nullptr;
            for (auto& live : m_liveRelations)
                if (live.nKey == recKey)
                    target = &live;
            // Tags 1 to 3 select lists 0 to 2. A member that could not be added, such as ourselves
            // with -5, gets no entry, and neither does an entry with another tag, although its
            // member has been added to the table by then.
            if (index >= 0 && target && tag >= 1 && tag <= 3)
                target->lists[tag - 1].push_back(RelationEntry { index, word });
        }
    }
    const uint32_t now = Now();
    // Running from the end lets the erase below shift only entries that were already looked at.
    // The same holds in PurgeRetiredRelations.
    for (size_t i = m_liveRelations.size(); i-- > 0;) {
        if (m_liveRelations[i].nKeepOrTick != 0)
            continue;
        RelationRecord retired = m_liveRelations[i];
        retired.nKeepOrTick = now;
        m_retiredRelations.push_back(retired);
        m_liveRelations.erase(m_liveRelations.begin() + long(i));
    }
    return 0;
}

void CP2PMainLogicUnitSessionEntity::PurgeRetiredRelations()
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    const uint32_t now = Now();
    for (size_t i = m_retiredRelations.size(); i-- > 0;)
        if (TickElapsed(now, m_retiredRelations[i].nKeepOrTick) >= RETIRED_RELATION_KEEP_MS)
            m_retiredRelations.erase(m_retiredRelations.begin() + long(i));
}

// Adds a hop for every ready send link of the members in one list, and a destination for every
// comm item that has to carry the frame. budget, usedRelays and covered are shared by all calls
// for one header. The result is -5 once the budget is used up and 0 otherwise. The caller holds
// the lock.
int CP2PMainLogicUnitSessionEntity::AppendRelationRoutes(const std::vector<RelationEntry>& list, uint32_t tag,
    const GlobalID& origin, CP2PRouteHeader& header, std::vector<Destination>& destinations,
    std::vector<int>& usedRelays, int& budget, std::vector<int>& covered)
{
    for (const auto& e : list) {
        if (e.nMemberRecord < 0 || e.nMemberRecord >= MEMBER_RECORD_COUNT)
            continue;
        const P2PMemberRecord& m = m_ArrayP2PMainLogicSessionMemberInfo[e.nMemberRecord];
        // The member a relayed frame came from is left out, so that the frame does not go straight
        // back to it.
        if (m.recordState != RecordState::IN_USE || (!IsZero(origin) && m.id.id == origin))
            continue;
        // A member an earlier list already reached is not named twice.
        if (std::find(covered.begin(), covered.end(), e.nMemberRecord) != covered.end())
            continue;
        bool reached = false;
        for (const auto& l : m.sendLinks) {
            if (l.nReadyStatus != READYSTATUS_READY)
                continue;
            header.hops.push_back(CP2PRouteHeader::Hop { tag, m.id.id, l.nMemberIndexOnUnit });
            reached = true;
            if (GetCommItemRecordKind(l.nCommItemIndex) == COMMITEM_NORMALCLIENT) {
                // One frame to the unit serves all its members, since the header names each of
                // them. Two members behind relay record 7 give two hops but a single destination,
                // addressed with the unit's own id.
                if (std::find(usedRelays.begin(), usedRelays.end(), l.nCommItemIndex) == usedRelays.end()) {
                    usedRelays.push_back(l.nCommItemIndex);
                    GlobalID unitID { 0, 0, 0 };
                    for (const auto& u : m_transferUnits)
                        if (u.nCommItemIndex == l.nCommItemIndex)
                            unitID = GlobalID { u.info.nIdentity[0], u.info.nIdentity[1], u.info.nIdentity[2] };
                    destinations.push_back(Destination { l.nCommItemIndex, unitID });
                }
            } else {
                destinations.push_back(Destination { l.nCommItemIndex, m.id.id });
            }
            // The budget starts at MAX_HOPS and is lowered after each hop, so it reaches 0 exactly
            // when the header is full.
            if (--budget == 0) {
                covered.push_back(e.nMemberRecord);
                return -5;
            }
        }
        if (reached)
            covered.push_back(e.nMemberRecord);
    }
    return 0;
}

int CP2PMainLogicUnitSessionEntity::WriteP2PRouteHeader(const GlobalID& origin, int mode, CP2PRouteHeader& header,
    std::vector<Destination>& destinations)
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    header = CP2PRouteHeader {};
    // Whoever writes the header puts its own id here, also when relaying. On a direct path
    // RelayMemberData compares this field with the frame's sender and drops the frame if they
    // differ.
    header.origin = OwnGlobalID();
    destinations.clear();
    if (mode < 0 || mode > 4)
        return -5;
    int budget = int(CP2PRouteHeader::MAX_HOPS);
    // Both lists span every live relation, so a member found in two relations gets its hops once,
    // and a relay gets one copy of the frame.
    std::vector<int> usedRelays, covered;
    auto append = [&](const RelationRecord& rec, int list, uint32_t tag) {
        return AppendRelationRoutes(rec.lists[list], tag, origin, header, destinations, usedRelays, budget, covered);
    };
    for (const auto& rec : m_liveRelations) {
        const int c = CPiercerCalculate::CountEqualLowDigits(rec.nKey);
        if (mode == 3) {
            if (append(rec, 1, 2) != 0 || append(rec, c == 0 ? 2 : 0, c == 0 ? 3 : 1) != 0)
                return 0;
            return -5;
        }
        // List n is written with tag n + 1, and a relaying member uses the tag of its own hop as
        // the mode. Mode 0, our own data, takes lists 0 and 1 with tags 1 and 2. A member reached
        // with tag 1 goes on to lists 1 and 2, and one reached with tag 2 goes on to list 0. The
        // value becomes nonzero when the hop budget is used up.
        int r = 0;
        if (mode == 0 || mode == 4)
            r = append(rec, 0, 1) != 0 || append(rec, 1, 2) != 0;
        else if (mode == 1)
            r = append(rec, 1, 2) != 0 || append(rec, 2, 3) != 0;
        else
            r = append(rec, 0, 1) != 0;
        // A full header is still usable, so the result is 0 and the remaining relations are not
        // visited.
        if (r)
            return 0;
    }
    if (header.hops.empty()) {
        destinations.clear();
        return -100;
    }
    return 0;
}

// Hands one frame to each listed comm item. The result is 0 as soon as one item took it, otherwise
// -66. Items that are gone or refuse the frame are added to failed; those held back by pacing are
// not, so -66 with an empty failed list can mean that it was too early for everyone.
int CP2PMainLogicUnitSessionEntity::SendFrameToMembers(const std::vector<MemberSendItem>& members, int pacing,
    uint32_t elapsed, const uint8_t* frame, uint32_t length, std::vector<MemberSendItem>* failed)
{
    int result = -66;
    for (const auto& m : members) {
        // The lock is taken per member, so a long list does not keep other threads out of the
        // table, and each item is looked up afresh in case it was released meanwhile.
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        IBaseCommItemInterface* item = ItemAt(m.nRecordIndex);
        if (!item) {
            if (failed)
                failed->push_back(m);
            continue;
        }
        const int rtt = m_arrCommItems[m.nRecordIndex].nRoundTripTime;
        if (pacing && !PacingAllowsSend(elapsed, uint32_t(rtt)))
            continue;
        if (item->SendApplicationFrame(frame, length, NO_PEER_SLOT, 0, 0) == 0)
            result = 0;
        else if (failed)
            failed->push_back(m);
    }
    return result;
}

int CP2PMainLogicUnitSessionEntity::CallSendData(uint32_t applicationType, const uint8_t* data, uint32_t length,
    int priority, const std::vector<MemberEntry>& dests, int channel, int)
{
    if (channel < 1 || channel > 8)
        return -100;
    CP2PRouteHeader header;
    std::vector<Destination> destinations;
    const int w = WriteP2PRouteHeader(GlobalID { 0, 0, 0 }, 0, header, destinations);
    // The route is built for the whole session first and then cut down to the named members. Hops
    // and destinations have to be filtered together, or the header would name members the frame
    // does not go to.
    if (!dests.empty() && w == 0) {
        // Named members only: the hops and destinations that reach them.
        CP2PRouteHeader named;
        named.origin = header.origin;
        std::vector<Destination> kept;
        for (const auto& h : header.hops) {
            for (const auto& d : dests)
                if (d.id == h.member)
                    named.hops.push_back(h);
        }
        for (const auto& d : destinations) {
            bool keep = false;
            // A relay's destination carries the unit's id, which is not looked for among the hops,
            // so it is kept by its kind. With no named hop left the loop does not run, and the
            // relay is dropped too.
            for (const auto& h : named.hops)
                keep = keep || d.id == h.member || GetCommItemRecordKind(d.nCommItemIndex) == COMMITEM_NORMALCLIENT;
            if (keep)
                kept.push_back(d);
        }
        header = named;
        destinations = kept;
    }
    // Nothing reaches any member: nothing is sent, and the caller is told.
    if (w != 0 || header.hops.empty() || destinations.empty())
        return -50;
    const std::vector<uint8_t> extra = header.Write();
    if (extra.empty() || extra.size() > ROUTE_BUFFER_SIZE)
        return -50;
    std::vector<MemberSendItem> members;
    for (const auto& d : destinations)
        members.push_back(MemberSendItem { d.nCommItemIndex, d.id });
    // The receivers travel in members as comm item records, and the route header in extra names
    // the final users, so the separate destination list stays empty.
    const std::vector<MemberEntry> noDests;
    int result = 0;
    switch (m_nTransferType) {
    case 4: {
        // A successful lock must be followed by UnlockChannel on every path. When null comes back,
        // the code returns without unlocking.
        CSessionBlockSender* sender = LockChannelBlockSender(channel);
        if (!sender)
            return -100;
        result = SendBlockData(sender, applicationType, data, length, extra.data(), uint32_t(extra.size()), priority,
            noDests, members);
        UnlockChannel(channel);
        return result == 0 ? 0 : -1;
    }
    case 1:
    case 2:
    case 3: {
        CStreamSendBufferManage* buffer = LockChannelSendBuffer(channel, 0);
        if (!buffer)
            return -100;
        if (m_nTransferType == 3) {
            if (buffer->PutBlockData(applicationType, data, length, extra.data(), uint32_t(extra.size()), priority,
                    noDests, members)
                != 0)
                result = -1;
        } else {
            // Transfer types 1 and 2 have no field for the application type, so it goes in front
            // as four big-endian bytes. Ten bytes of data make a message of 14, and the call
            // succeeds only if PutStreamData takes all 14. Empty data still sends the four type
            // bytes.
            std::vector<uint8_t> message;
            AppendBE32(message, applicationType);
            if (data && length)
                message.insert(message.end(), data, data + length);
            if (buffer->PutStreamData(uint32_t(message.size()), message.data(), uint32_t(message.size()), extra.data(),
                    uint32_t(extra.size()), noDests, members)
                != message.size())
                result = -1;
        }
        UnlockChannel(channel);
        return result;
    }
    default:
        return -100;
    }
}

// Passes a member's data on to the members behind us. The payload holds a count, that many 16-byte
// destinations, the header length, the route header and then the frame's tail, which goes out
// unchanged under a new header. The result is 0 also when there is nobody further to reach, and
// -100 when the frame is malformed, does not name us or cannot be sent.
int CP2PMainLogicUnitSessionEntity::RelayMemberData(const GlobalID& sender, int32_t, const uint8_t* data,
    uint32_t length, int commItemIndex, int32_t, int32_t, uint32_t, uint16_t, int)
{
    CP2PFieldReader r(data, length);
    const uint32_t k = r.U32();
    if (!r.Ok() || uint64_t(k) * 16 > r.Remaining())
        return -100;
    r.Skip(size_t(k) * 16);
    const uint32_t extraLength = r.U32();
    if (!r.Ok() || extraLength == 0 || extraLength > r.Remaining())
        return -100;
    const uint8_t* extra = data + r.Pos();
    const uint8_t* tail = extra + extraLength;
    // Pos() stands just behind the header length. With no destinations, a 24-byte header and 100
    // bytes in all it is 8, which leaves 100 - 8 - 24 = 68 bytes of tail. The earlier test against
    // Remaining() keeps this from going below zero.
    const uint32_t tailLength = uint32_t(length - r.Pos() - extraLength);
    CP2PRouteHeader received;
    if (!received.Read(extra, extraLength)) {
        WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL, "Route header dropped: malformed, from (%d,%d,%d)",
            sender.nUnitType, sender.nClusterID, sender.nUnitID);
        return -100;
    }
    // The header's writer must be a member, and on a direct path the peer
    // that sent the frame.
    {
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        const bool known = FindMemberByGlobalID(received.origin) >= 0;
        const bool direct = GetCommItemRecordKind(commItemIndex) == COMMITEM_P2PMAINLOGICUNIT;
        if (!known || (direct && !(received.origin == sender))) {
            WriteCommonLog(LOGFILE_P2PABOUT, P2P_LOG_LEVEL,
                "Route header dropped: written by (%d,%d,%d), frame from (%d,%d,%d), not a member of this session",
                received.origin.nUnitType, received.origin.nClusterID, received.origin.nUnitID, sender.nUnitType,
                sender.nClusterID, sender.nUnitID);
            return -100;
        }
    }
    const int hop = received.FindHop(OwnGlobalID());
    if (hop < 0)
        return -100;
    if (!received.items.empty())
        return 0;
    CP2PRouteHeader next;
    std::vector<Destination> destinations;
    // The received header's writer is passed as the origin and so gets no copy back, and our own
    // hop's tag selects the lists. A nonzero result means there is nothing to relay, which is not
    // an error for the caller.
    if (WriteP2PRouteHeader(received.origin, int(received.hops[size_t(hop)].tag), next, destinations) != 0)
        return 0;
    const std::vector<uint8_t> nextExtra = next.Write();
    std::vector<MemberSendItem> members;
    for (const auto& d : destinations)
        members.push_back(MemberSendItem { d.nCommItemIndex, d.id });
    const std::vector<MemberEntry> noDests;
    if (m_nTransferType == 4)
        return SendSingleBlockFrame(noDests, nextExtra.data(), uint32_t(nextExtra.size()), tail, tailLength, members) == 0
            ? 0
            : -100;
    // Relayed frames use channel 0, which lies outside the 1 to 8 that CallSendData accepts for
    // our own data.
    CStreamSendBufferManage* buffer = LockChannelSendBuffer(0, 0);
    if (!buffer)
        return -100;
    const int result = buffer->SendOneFrameData(tail, tailLength, nextExtra.data(), uint32_t(nextExtra.size()), noDests,
        members);
    UnlockChannel(0);
    return result == 0 ? 0 : -100;
}

// Sends a resend request on the given comm item unless it is too early. The result is -5 for an
// index outside the table, -10 for a record not in use, -15 for a record without an item and -20
// when the request has to wait. Once the request is handed to the item the result is 0, whatever
// the send returns.
int CP2PMainLogicUnitSessionEntity::SendResendRequest(uint32_t sinceAccepted, uint32_t sinceAttempt, const GlobalID&,
    int, int commItemRecordIndex, int32_t word7, int32_t word8, int32_t word13, const uint8_t* request,
    uint32_t length)
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    if (!InTable(commItemRecordIndex))
        return -5;
    const CommItemRecord& rec = m_arrCommItems[commItemRecordIndex];
    if (rec.state != RecordState::IN_USE)
        return -10;
    if (!rec.pItem)
        return -15;
    const uint64_t r9 = uint64_t(rec.nRoundTripTime) + 9;
    // Allows about one request per period of round-trip time plus 9, counted from the last
    // acceptance. With a round trip of 100 the period is 109; at sinceAccepted 250 the last period
    // began 250 % 109 = 32 ago. An attempt made 20 ago falls in this period and gives -20, while
    // one made 40 ago lets a new request go. From 39 round trips on, each call sends, and with a
    // round-trip time of 0 that holds from the start.
    if (!(sinceAccepted != 0
            && (sinceAccepted >= 39ull * uint64_t(rec.nRoundTripTime) || sinceAttempt >= r9 || sinceAttempt >= sinceAccepted % r9)))
        return -20;
    std::vector<uint8_t> frame;
    WriteSessionDataFrame(frame, word7, word8, word13, request, length);
    rec.pItem->SendApplicationFrame(frame.data(), uint32_t(frame.size()), NO_PEER_SLOT, 0, 0);
    return 0;
}

// ---- Snapshots ----

bool CP2PMainLogicUnitSessionEntity::GetMemberLinks(const GlobalID& member, std::vector<P2PLinkEntry>& send,
    std::vector<P2PLinkEntry>& recv) const
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    const int i = FindMemberByGlobalID(member);
    if (i < 0)
        return false;
    // The links are copied under the lock, so the caller can read them after it is released. They
    // show one moment and may be out of date at once.
    send = m_ArrayP2PMainLogicSessionMemberInfo[i].sendLinks;
    recv = m_ArrayP2PMainLogicSessionMemberInfo[i].recvLinks;
    return true;
}

int CP2PMainLogicUnitSessionEntity::MemberRecordCount() const
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    int n = 0;
    // Counts by state over the whole table, since free records can lie below the highest index and
    // that index alone would give too many.
    for (const auto& m : m_ArrayP2PMainLogicSessionMemberInfo)
        n += m.recordState == RecordState::IN_USE;
    return n;
}

int CP2PMainLogicUnitSessionEntity::CommItemKindOf(int commItemIndex) const
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    return GetCommItemRecordKind(commItemIndex);
}

uint16_t CP2PMainLogicUnitSessionEntity::CommItemLocalPort(int commItemIndex) const
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    // The result stays 0 when the record holds no item.
    uint16_t port = 0;
    if (IBaseCommItemInterface* item = ItemAt(commItemIndex))
        item->GetLocalPort(port);
    return port;
}

size_t CP2PMainLogicUnitSessionEntity::LiveRelationCount() const
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    return m_liveRelations.size();
}

size_t CP2PMainLogicUnitSessionEntity::RetiredRelationCount() const
{
    std::lock_guard g(m_CriticalSectionForP2PAboutAll);
    return m_retiredRelations.size();
}

} // namespace commkernel
