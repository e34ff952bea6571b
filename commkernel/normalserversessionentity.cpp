/*
 * Keeps the server's table of members and decides who may join, who gets a frame and when a stay
 * ends. A join takes a record as JOINED, a confirmation makes it READY, and every removal goes
 * through RemoveUnderLock, with ReportLeft called after the lock is released. In a guarded
 * session, where m_nUnvouchedWaitMs is above 0, a newcomer with credentials first waits as a claim
 * for the owner's decision, and a member not vouched for cannot send or be relayed to. The table
 * and the claims share m_memberLock. Where the comm item lock is needed as well, the member lock
 * is taken first.
 */
#include "commkernel/normalserversessionentity.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/kernellog.h"
#include "commkernel/sessionblocksender.h"
#include "commkernel/streamsendbuffermanage.h"
#include "interfaces/ibasecommitemfunccomponent.h"
#include "interfaces/ibasesessionentityfunccomponent.h"

#include <algorithm>

namespace commkernel {

namespace {
// CallSendData: a destination has joined but is not ready yet.
constexpr int SEND_MEMBER_NOT_READY = -15;
// MemberLeftSession: the member's connection closed (its slot may already
// serve another peer).
constexpr int LEFT_CONNECTION_CLOSED = 3;
}

// FREE and REPLACED records hold nobody, even if the id still stands in them. HoldsMember(r,
// r.id), as used below, therefore tests the state alone.
bool CNormalServerSessionEntity::HoldsMember(const MemberRecord& r, const GlobalID& id)
{
    return (r.state == MemberState::JOINED || r.state == MemberState::READY) && r.id == id;
}

CNormalServerSessionEntity::CNormalServerSessionEntity(IKernelClock* clock)
    : CManageCommItemInSessionEntity(clock)
{
}

CNormalServerSessionEntity::~CNormalServerSessionEntity() = default;

// Sizes the table once, from the maximum member count; joins reuse records and never grow it. A
// count below 0 gives an empty table, in which every join fails as full.
int CNormalServerSessionEntity::PrepareMemberTable()
{
    std::lock_guard g(m_memberLock);
    // The guarded option starts the session with a first wait. The owner can change it later with
    // SESSIONDATA_SERVER_GUARD.
    if (GetOptionBits() & SESSIONOPTION_SERVER_GUARDED)
        m_nUnvouchedWaitMs = SESSION_SERVER_GUARD_FIRST_MS;
    m_members.assign(size_t(std::max(m_nMaxMemberCount, 0)), MemberRecord {});
    // A record's nRecordIndex always equals its position; code that is handed only a record relies
    // on this to find its place.
    for (size_t i = 0; i < m_members.size(); ++i)
        m_members[i].nRecordIndex = int(i);
    SetTimer(MEMBER_TIMER_MS, TIMER_MEMBERTABLECHECK, 1);
    return 0;
}

// Drops the records without leave events or freeing roles. With the highest index at -1, the loops
// that run up to it do nothing.
int CNormalServerSessionEntity::ClearMemberTable()
{
    std::lock_guard g(m_memberLock);
    m_members.clear();
    m_nMaxActiveMemberRecordIndex = -1;
    return 0;
}

// Gives out a copy, so the caller never holds a reference into the table after the lock is
// released.
bool CNormalServerSessionEntity::GetMemberRecord(int index, MemberRecord& out) const
{
    std::lock_guard g(m_memberLock);
    if (index < 0 || size_t(index) >= m_members.size())
        return false;
    out = m_members[size_t(index)];
    return true;
}

// Opens a server comm item of this session's own. It checks that the session is live, not on a
// pure server and of a fitting transfer type, then reserves a record, creates and starts the item,
// and attaches it. Each failure after the reservation has to give the record back.
int CNormalServerSessionEntity::CreateNewCommItemInstance(int socketType, const char* localAddress,
    uint16_t localPort, const char*, uint16_t)
{
    WriteCommonLog(nullptr, 10, "******Enter CNormalServerSessionEntity::CreateNewCommItemInstance*********");
    {
        std::lock_guard g(m_commItemLock);
        if (!m_bLiveMarker)
            return -1;
        if (m_nAttachState == AttachState::PURE_SERVER)
            return -2;
    }
    if (m_nTransferType == 0)
        return -3;
    // Transfer types 1 and 2 refuse socket type 2, and types 3 and 4 refuse socket types 1 and 8.
    // Transfer type 1 over socket type 8 goes ahead, for example, while transfer type 4 over
    // socket type 1 returns -5.
    if ((m_nTransferType == 1 || m_nTransferType == 2) && socketType == 2)
        return -4;
    if ((m_nTransferType == 3 || m_nTransferType == 4) && (socketType == 1 || socketType == 8))
        return -5;
    if (!m_pFunCommItemAbout)
        return -15;
    // Reserved before the item exists, because the item is created with this index and hands it
    // back with each join.
    const int index = AllocCommItemRecord(COMMITEM_NORMALSERVER);
    if (index < 0)
        return -10;
    CommItemPtr owned = m_pFunCommItemAbout->CreateNewServerCommItem(m_pOwnIdentity, socketType, localAddress,
        localPort, index, 1, m_bNeedMemberManage, 0);
    WriteCommonLog(nullptr, 10, "******After call m_pFunCommItemAbout->CreateNewServerCommItem return %d*********",
        owned ? 0 : -1);
    if (!owned) {
        FreeCommItemRecord(index);
        return -15;
    }
    // The item is given its session before its action starts, so that it can already find the
    // session when the first PDU arrives.
    owned->AttachSessionEntityRecord(GetSessionID(), this, 0);
    owned->StartCommItemInstanceAction();
    const int result = AttachCommItemRecord(index, COMMITEM_NORMALSERVER, owned);
    if (result != 0) {
        // The item is let go before its record is freed for another.
        owned.reset();
        FreeCommItemRecord(index);
        return result;
    }
    std::lock_guard g(m_commItemLock);
    m_nAttachState = AttachState::OWN_ITEMS;
    return 0;
}

int CNormalServerSessionEntity::SessionEntityDoDestoryPrepareAction(int graceful)
{
    if (graceful)
        return SessionEntityDoDestoryPrepareActionOK();
    return 0;
}

// The strict check, port included, used before a member may be taken out on its own request.
int CNormalServerSessionEntity::CheckMemberSource(const GlobalID& id, int index, uint32_t address, uint16_t port,
    int peerSlot)
{
    return MatchMemberConnection(id, index, address, &port, peerSlot);
}

// The looser check for P2P set-up PDUs: the port is left out because they come from other sockets
// of the member than its session connection. In a guarded session the member must also be vouched
// for.
int CNormalServerSessionEntity::CheckMemberHost(const GlobalID& id, int index, uint32_t address, int peerSlot)
{
    if (MatchMemberConnection(id, index, address, nullptr, peerSlot) != 0)
        return -1;
    // Nothing is passed on for a stay nobody vouched for.
    std::lock_guard g(m_memberLock);
    // The lock was released since the match above, so the holder is looked up and its range
    // checked again.
    const int holder = index >= 0 ? index : HolderOf(id);
    return m_nUnvouchedWaitMs == 0
            || (holder >= 0 && size_t(holder) < m_members.size() && m_members[size_t(holder)].bVouched)
        ? 0
        : -1;
}

// A joined or ready member with that GlobalID (at that index unless it is
// negative) whose connection is the peer slot (TCP) or the address and,
// when given, the port (UDP).
int CNormalServerSessionEntity::MatchMemberConnection(const GlobalID& id, int index, uint32_t address,
    const uint16_t* port, int peerSlot) const
{
    std::lock_guard g(m_memberLock);
    for (size_t i = 0; i < m_members.size(); ++i) {
        // A negative index searches the whole table; any other looks at that one record only.
        if (index >= 0 && size_t(index) != i)
            continue;
        const MemberRecord& r = m_members[i];
        if (!HoldsMember(r, id))
            continue;
        // A record with a slot is matched by the slot alone: slot 4 matches a call with slot 4
        // whatever its address. A record with slot -1 is matched by its address, and by its port
        // if one is given.
        if (r.nPeerSlot >= 0 ? r.nPeerSlot == peerSlot : (r.ulAddress == address && (!port || r.nPort == *port)))
            return 0;
    }
    return -1;
}

// Turns a destination list into table records; the caller holds m_memberLock. An empty list means
// all ready members, while a named destination may also be one that has joined but is not ready.
// Names that match nobody are left out without an error. skipFlagged matters only for the empty
// list.
std::vector<MemberSendItem> CNormalServerSessionEntity::ResolveDests(const std::vector<MemberEntry>& dests,
    bool skipFlagged) const
{
    std::vector<MemberSendItem> out;
    // Limited by both the highest index in use and the table size, so a cleared table gives -1 and
    // an empty loop.
    const int last = std::min(m_nMaxActiveMemberRecordIndex, int(m_members.size()) - 1);
    if (dests.empty()) {
        for (int i = 0; i <= last; ++i) {
            const MemberRecord& r = m_members[size_t(i)];
            if (r.state == MemberState::READY && (!skipFlagged || !(r.nMemberValue & MEMBERVALUE_NOT_IN_SENDS_TO_ALL)))
                out.push_back(MemberSendItem { i, r.id });
        }
        return out;
    }
    for (const auto& d : dests) {
        // Without an index, the first record holding the id is taken, and one only.
        if (d.nExtInfo == ANY_MEMBER_INDEX) {
            for (size_t i = 0; i < m_members.size(); ++i) {
                const MemberRecord& r = m_members[i];
                if (HoldsMember(r, d.id)) {
                    out.push_back(MemberSendItem { int(i), r.id });
                    break;
                }
            }
        } else if (d.nExtInfo >= 0 && size_t(d.nExtInfo) < m_members.size()) {
            // The id must match as well as the index: the record may have passed to another member
            // since the caller learned the index.
            const MemberRecord& r = m_members[size_t(d.nExtInfo)];
            if (HoldsMember(r, d.id))
                out.push_back(MemberSendItem { d.nExtInfo, r.id });
        }
    }
    return out;
}

// Sends the owner's data on channels 1 to 8. Say A is ready and B has only joined, and both are
// named. Under transfer type 2 both are passed on; under the other types A alone gets the data and
// the caller hears SEND_MEMBER_NOT_READY, provided the send itself went well. A real send error
// takes precedence over that notice.
int CNormalServerSessionEntity::CallSendData(uint32_t applicationType, const uint8_t* data, uint32_t length,
    int priority, const std::vector<MemberEntry>& dests, int channel, int options)
{
    if (channel < 1 || channel > 8)
        return -100;
    if (options & 1)
        return -10;
    WriteCommonLog(nullptr, 10, "CNormalServerSessionEntity::CallSendData Para--nCount=%d", int(dests.size()));
    std::vector<MemberSendItem> members;
    bool namesMemberNotReady = false;
    {
        std::lock_guard g(m_memberLock);
        members = ResolveDests(dests, true);
        // The acknowledged stream keeps a frame until its members take it.
        // Otherwise a member that has joined but is not ready yet could not
        // take the frame: it goes to the ready ones only, and the caller
        // hears that not every member it named got it.
        if (m_nTransferType != 2) {
            const auto notReady = [this](const MemberSendItem& m) {
                return m_members[size_t(m.nRecordIndex)].state != MemberState::READY;
            };
            namesMemberNotReady = std::any_of(members.begin(), members.end(), notReady);
            members.erase(std::remove_if(members.begin(), members.end(), notReady), members.end());
        }
    }
    WriteCommonLog(nullptr, 10, "CNormalServerSessionEntity::CallSendData nSendDestsCount=%d", int(members.size()));
    // Called after the member lock is released: SendFrameToMembers, through which frames reach the
    // members, takes that lock itself.
    const int result = SendToMembers(applicationType, data, length, priority, members, channel);
    return result == 0 && namesMemberNotReady ? SEND_MEMBER_NOT_READY : result;
}

// Chooses the path by transfer type: 4 uses the channel's block sender, 3 puts a block in the send
// buffer, and 1 and 2 put a message in its stream. No members is a success with nothing done. A
// channel that was locked is unlocked on every way out.
int CNormalServerSessionEntity::SendToMembers(uint32_t applicationType, const uint8_t* data, uint32_t length,
    int priority, const std::vector<MemberSendItem>& members, int channel)
{
    if (members.empty())
        return 0;
    std::vector<MemberEntry> frameDests;
    for (const auto& m : members)
        frameDests.push_back(MemberEntry { m.id, m.nRecordIndex });
    if (m_nTransferType == 4) {
        CSessionBlockSender* sender = LockChannelBlockSender(channel);
        if (!sender)
            return -100;
        const int r = SendBlockData(sender, applicationType, data, length, nullptr, 0, priority, frameDests, members);
        UnlockChannel(channel);
        return r == 0 ? 0 : -1;
    }
    // Tested before the buffer is locked, so that this return leaves no channel locked.
    if (m_nTransferType < 1 || m_nTransferType > 3)
        return -10;
    CStreamSendBufferManage* buffer = LockChannelSendBuffer(channel, 0);
    if (!buffer)
        return -100;
    int result = 0;
    if (m_nTransferType == 3) {
        result = buffer->PutBlockData(applicationType, data, length, nullptr, 0, priority, frameDests, members) == 0 ? 0 : -1;
    } else {
        // A stream message is the application type as 4 big-endian bytes followed by the data. The
        // buffer has to take all of it: 10 bytes of data make 14, and any other count returned is
        // reported as -1.
        std::vector<uint8_t> message;
        AppendBE32(message, applicationType);
        if (data && length)
            message.insert(message.end(), data, data + length);
        result = buffer->PutStreamData(uint32_t(message.size()), message.data(), uint32_t(message.size()), nullptr, 0,
                     frameDests, members)
                == message.size()
            ? 0
            : -1;
    }
    UnlockChannel(channel);
    return result;
}

// [h][h items of 16 bytes][origin: 3 words][l][l entries of 24 bytes: tag,
// 0, GlobalID, index]; false when the counts run past the bytes.
bool CNormalServerSessionEntity::ReadRouteHeaderHops(const uint8_t* data, uint32_t length,
    std::vector<MemberEntry>& hops)
{
    CByteStream s(data, length);
    uint32_t h = 0, l = 0;
    s.ReadDWORD(h);
    // The extra 16 bytes are the three origin words and the count l. With h = 2, 2 * 16 + 16 = 48
    // bytes must follow. The product is 64-bit so that a large count cannot wrap round and pass.
    if (s.IsFailed() || uint64_t(h) * 16 + 16 > s.Remaining())
        return false;
    s.Skip(size_t(h) * 16 + 12);
    s.ReadDWORD(l);
    // Between one and four entries are accepted, and all of them must be present.
    if (s.IsFailed() || l == 0 || l > 4 || uint64_t(l) * 24 > s.Remaining())
        return false;
    for (uint32_t i = 0; i < l; ++i) {
        int32_t tag = 0, zero = 0;
        MemberEntry e;
        // The tag and the zero word are read only to get past them.
        s.ReadInt(tag);
        s.ReadInt(zero);
        s.ReadInt(e.id.nUnitType);
        s.ReadInt(e.id.nClusterID);
        s.ReadInt(e.id.nUnitID);
        s.ReadInt(e.nExtInfo);
        hops.push_back(e);
    }
    return !s.IsFailed();
}

// Forwards a member's frame to others. The data is a count, that many 16-byte destinations, a
// length with that many extra bytes, and a tail that begins with the sender's GlobalID. Returns
// -50 for malformed data or when nobody is left to send to, -60 when the sender may not relay, and
// -100 when sending fails.
int CNormalServerSessionEntity::RelayMemberData(const GlobalID& sender, int32_t senderIndex, const uint8_t* data,
    uint32_t length, int itemIndex, int32_t word7, int32_t word8, uint32_t sourceAddress, uint16_t sourcePort,
    int peerSlot)
{
    CByteStream s(data, length);
    uint32_t k = 0;
    s.ReadDWORD(k);
    // Bounds the vector below by the bytes really received. In 32 bits k = 0x10000000 times 16
    // would wrap to 0 and pass.
    if (s.IsFailed() || uint64_t(k) * 16 > s.Remaining())
        return -50;
    std::vector<MemberEntry> dests(k);
    for (auto& d : dests) {
        s.ReadInt(d.id.nUnitType);
        s.ReadInt(d.id.nClusterID);
        s.ReadInt(d.id.nUnitID);
        s.ReadInt(d.nExtInfo);
    }
    uint32_t extraLength = 0;
    s.ReadDWORD(extraLength);
    if (s.IsFailed() || extraLength > s.Remaining())
        return -50;
    const uint8_t* extra = extraLength ? data + s.GetCurPos() : nullptr;
    s.Skip(extraLength);
    // Marked before the sender's id is read from it, since the receivers need the whole tail, id
    // included.
    const uint8_t* tail = data + s.GetCurPos();
    const uint32_t tailLength = uint32_t(s.Remaining());
    // The receivers take the data under the sender named in the frame.
    GlobalID named;
    s.ReadInt(named.nUnitType);
    s.ReadInt(named.nClusterID);
    s.ReadInt(named.nUnitID);
    // Only a member, from its own connection, may have its data relayed;
    // in a guarded session only one vouched for, under its own id.
    if (CheckMemberFrame(sender, senderIndex, sourceAddress, sourcePort, peerSlot, s.IsFailed() ? GlobalID {} : named,
            nullptr)
        != 0)
        return -60;
    std::vector<MemberSendItem> members;
    {
        std::lock_guard g(m_memberLock);
        // Three ways to choose the receivers: the destinations named in the frame, else the
        // entries of the route header, else everyone ready. The last two leave out the sender; a
        // list in the frame is taken as it stands.
        if (k > 0) {
            members = ResolveDests(dests, false);
        } else if (extraLength > 0) {
            // As a transfer unit of a P2P session: the route header names
            // the members to deliver to (GlobalID and index here).
            std::vector<MemberEntry> hops;
            if (ReadRouteHeaderHops(extra, extraLength, hops))
                for (const auto& m : ResolveDests(hops, false))
                    if (!(m.id == sender))
                        members.push_back(m);
        } else {
            const int last = std::min(m_nMaxActiveMemberRecordIndex, int(m_members.size()) - 1);
            for (int i = 0; i <= last; ++i) {
                const MemberRecord& r = m_members[size_t(i)];
                if (r.state == MemberState::READY && !(r.id == sender))
                    members.push_back(MemberSendItem { i, r.id });
            }
        }
        // Nothing goes to a stay nobody vouched for.
        if (m_nUnvouchedWaitMs > 0)
            members.erase(std::remove_if(members.begin(), members.end(),
                              [this](const MemberSendItem& m) { return !m_members[size_t(m.nRecordIndex)].bVouched; }),
                members.end());
    }
    if (members.empty())
        return -50;
    // Type 4 frames go out one by one and use no send buffer, so they leave before the channel is
    // locked.
    if (m_nTransferType == 4)
        return SendSingleBlockFrame(dests, extra, extraLength, tail, tailLength, members) == 0 ? 0 : -100;
    // Relayed frames use channel 0, which CallSendData refuses, so they do not share a buffer with
    // the owner's own data.
    CStreamSendBufferManage* buffer = LockChannelSendBuffer(0, 0);
    if (!buffer)
        return -100;
    // Block pieces that never reached this relay are asked for from the
    // sender, on the connection and session its frame came with.
    ResendRequestRoute route;
    route.face = this;
    route.nRecordIndexHint = senderIndex;
    route.nCommItemRecordIndex = itemIndex;
    route.nWord7 = word7;
    route.nWord8 = word8;
    const int r = buffer->SendOneFrameData(tail, tailLength, extra, extraLength, dests, members, &route);
    UnlockChannel(0);
    return r == 0 ? 0 : -100;
}

// Sends one finished frame to each listed member, holding the member lock throughout. Returns 0
// once at least one send was made, -66 if none was, and -100 for an empty list. Members that are
// gone or whose send returned -5 are added to failed; those held back by pacing are not, as their
// turn may still come.
int CNormalServerSessionEntity::SendFrameToMembers(const std::vector<MemberSendItem>& members, int pacing,
    uint32_t elapsed, const uint8_t* frame, uint32_t length, std::vector<MemberSendItem>* failed)
{
    if (members.empty())
        return -100;
    int result = -66;
    std::lock_guard g(m_memberLock);
    for (const auto& m : members) {
        // The list may have been made some time ago, so each entry is checked again: the record
        // must still be ready and still belong to the same id.
        const bool valid = m.nRecordIndex >= 0 && size_t(m.nRecordIndex) < m_members.size()
            && m_members[size_t(m.nRecordIndex)].state == MemberState::READY && m_members[size_t(m.nRecordIndex)].id == m.id;
        if (!valid) {
            if (failed)
                failed->push_back(m);
            continue;
        }
        const MemberRecord& r = m_members[size_t(m.nRecordIndex)];
        // When pacing is asked for, the member's own round-trip time decides whether enough time
        // has passed to send to it again.
        if (pacing && !PacingAllowsSend(elapsed, r.nRoundTripTime))
            continue;
        // Only -5 counts as a failed send here; any other result is treated as sent.
        if (SendThroughCommItem(r.nCommItemRecordIndex, frame, length, r.ulAddress, r.nPort, r.nPeerSlot) == -5) {
            if (failed)
                failed->push_back(m);
            continue;
        }
        result = 0;
    }
    return result;
}

// Handles error -749 only, whose data is a count and that many 16-byte entries of GlobalID and
// index. Each entry that still names a ready member is taken out with reason 4; the others are
// passed over.
int CNormalServerSessionEntity::OnSendBufferError(int errorCode, const uint8_t* data, uint32_t length)
{
    WriteCommonLog(nullptr, 10, "Enter CNormalServerSessionEntity::OnSendBufferError and nErrorNo=%d", errorCode);
    if (errorCode != -749 || !data)
        return 0;
    CByteStream s(data, length);
    uint32_t count = 0;
    s.ReadDWORD(count);
    if (s.IsFailed() || uint64_t(count) * 16 > s.Remaining())
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        GlobalID id;
        int32_t index = 0;
        s.ReadInt(id.nUnitType);
        s.ReadInt(id.nClusterID);
        s.ReadInt(id.nUnitID);
        s.ReadInt(index);
        int checkNum = -1;
        {
            std::lock_guard g(m_memberLock);
            if (index < 0 || size_t(index) >= m_members.size() || m_members[size_t(index)].state != MemberState::READY
                || !(m_members[size_t(index)].id == id))
                continue;
            // Noted under the lock and passed on after it. If the record changes hands in between,
            // the check number no longer fits and MemberLeftSession removes nothing.
            checkNum = m_members[size_t(index)].nCheckNum;
        }
        MemberLeftSession(id, index, checkNum, 4);
    }
    return 0;
}

// Gives the address recorded for a ready member. Returns -10 for an index outside the table, -15
// if the record is not ready and -20 if it belongs to another id; the outputs are then left alone.
int CNormalServerSessionEntity::CallGetCertainMemberWANAboutInfo(const GlobalID& id, int index, uint32_t& address,
    uint16_t& port)
{
    std::lock_guard g(m_memberLock);
    if (index < 0 || index >= m_nMaxMemberCount || size_t(index) >= m_members.size())
        return -10;
    const MemberRecord& r = m_members[size_t(index)];
    if (r.state != MemberState::READY)
        return -15;
    if (!(r.id == id))
        return -20;
    address = r.ulAddress;
    port = r.nPort;
    return 0;
}

// Finds ready members only: one that has joined but not confirmed yields -100, and index is not
// touched.
int CNormalServerSessionEntity::GetCertainMemberIndex(const GlobalID& id, int& index)
{
    std::lock_guard g(m_memberLock);
    const int last = std::min(m_nMaxActiveMemberRecordIndex, int(m_members.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        if (m_members[size_t(i)].state == MemberState::READY && m_members[size_t(i)].id == id) {
            index = i;
            return 0;
        }
    }
    return -100;
}

// Sent to a peer whose record was replaced by a newer connection with the same id. The whole
// control frame is built here, because it leaves through SendThroughCommItem rather than the
// item's SendControlPDU.
void CNormalServerSessionEntity::SendCheckNotice(const MemberRecord& r)
{
    std::vector<uint8_t> pdu;
    AppendBE32(pdu, PDUTYPE_MEMBERCHECK_NOTICE);
    AppendBE32(pdu, uint32_t(r.id.nUnitType));
    AppendBE32(pdu, uint32_t(r.id.nClusterID));
    AppendBE32(pdu, uint32_t(r.id.nUnitID));
    AppendBE32(pdu, 0);
    CByteStream frame(pdu.size() + FRAME_HEADER_SIZE);
    WriteControlFrame(frame, pdu.data(), uint32_t(pdu.size()));
    SendThroughCommItem(r.nCommItemRecordIndex, frame.GetBuffer(), uint32_t(frame.GetSize()), r.ulAddress, r.nPort,
        r.nPeerSlot);
}

// The entry point for a join. JoinMember does its work under the lock and collects what has to be
// told in the outcome; it is told here, after the lock is released, because queue events and
// freeing receive state should not happen while the table is held.
int CNormalServerSessionEntity::MemberJoinedInSession(const GlobalID& id, int commItemIndex, uint32_t address,
    uint16_t port, int peerSlot, int32_t memberValue, const std::vector<int32_t>& roles, const uint8_t* data,
    uint32_t length, int& memberIndex, int& checkNum)
{
    JoinOutcome outcome;
    const int result = JoinMember(id, commItemIndex, address, port, peerSlot, memberValue, roles, data, length,
        memberIndex, checkNum, outcome);
    // Members that gave way leave as any other does, outside the lock.
    for (const LeftNotice& left : outcome.left)
        ReportLeft(left, true);
    if (outcome.bClaimed)
        ReportClaim(outcome.claim);
    return result;
}

// Decides one announcement under a single hold of the lock. Returns 0 with the index and check
// number, JOIN_REFUSED_HELD when the id or the connection is taken, JOIN_ANSWER_LATER when the
// owner has to decide, -898 when the table is full and -897 when the roles are refused.
int CNormalServerSessionEntity::JoinMember(const GlobalID& id, int commItemIndex, uint32_t address, uint16_t port,
    int peerSlot, int32_t memberValue, const std::vector<int32_t>& roles, const uint8_t* data, uint32_t length,
    int& memberIndex, int& checkNum, JoinOutcome& outcome)
{
    std::lock_guard g(m_memberLock);
    WriteCommonLog(nullptr, 10, "Enter CNormalServerSessionEntity::MemberJoinedInSession m_nMaxActiveMemberRecordIndex=%d",
        m_nMaxActiveMemberRecordIndex);
    const auto sameConnection = [&](const MemberRecord& r) {
        return r.nCommItemRecordIndex == commItemIndex && r.nPeerSlot == peerSlot && r.ulAddress == address
            && r.nPort == port;
    };
    // The owner speaks under its own id: no peer may hold it.
    if (id == OwnGlobalID()) {
        WriteCommonLog(nullptr, 20, "MemberJoinedInSession: the session owner's id announced by a peer, refused");
        return JOIN_REFUSED_HELD;
    }
    if (m_nUnvouchedWaitMs > 0) {
        // A guarded session: an id stays with the connection that holds it,
        // and a connection holds one id.
        bool heldHere = false;
        for (const MemberRecord& r : m_members) {
            if (!HoldsMember(r, r.id))
                continue;
            // The id and the connection must either both match the record or both differ. Say A
            // announces itself on connection 2. Record (A, 2) is its own and (B, 3) is of no
            // concern. Record (A, 1) means the id is held elsewhere, and (B, 2) means the
            // connection already serves another id, which is refused even with credentials.
            if ((r.id == id) == sameConnection(r)) {
                heldHere = heldHere || r.id == id;
                continue;
            }
            // Another connection holds the id: only its owner's word can
            // move it, on credentials.
            if (r.id == id && data && length > 0)
                break;
            WriteCommonLog(nullptr, 20,
                "MemberJoinedInSession: member %d refused, record %d (member %d) holds it or its connection",
                id.nUnitID, r.nRecordIndex, r.id.nUnitID);
            return JOIN_REFUSED_HELD;
        }
        // Whether the newcomer is who its credentials say only the owner
        // can tell: the announcement is answered once it has (AdmitClaim).
        if (!heldHere && data && length > 0) {
            // The number 0 is filled in below. The credentials are copied, since the caller's
            // bytes last only for this call.
            outcome.claim = Claim { 0, id, commItemIndex, address, port, peerSlot, memberValue, roles,
                std::vector<uint8_t>(data, data + length), Now() };
            // One claim per connection: its latest.
            auto same = std::find_if(m_claims.begin(), m_claims.end(), [&](const Claim& c) {
                return c.nCommItemIndex == commItemIndex && c.nPeerSlot == peerSlot && c.ulAddress == address
                    && c.nPort == port;
            });
            // The limit applies to new connections only; one that already waits may still replace
            // its claim. A claim not taken gets no answer, so the peer has to announce itself
            // again.
            if (same == m_claims.end() && m_claims.size() >= MAX_CLAIMS) {
                WriteCommonLog(nullptr, 20, "MemberJoinedInSession: member %d's claim not taken, %d wait",
                    id.nUnitID, int(m_claims.size()));
                return JOIN_ANSWER_LATER;
            }
            if (same == m_claims.end()) {
                outcome.claim.nNumber = m_nNextClaim++;
                m_claims.push_back(outcome.claim);
            } else {
                // A repeated claim for the same id keeps its number, so a decision the owner is
                // already making still finds it. A claim for another id gets a new number, and a
                // late decision on the old one finds nothing.
                outcome.claim.nNumber = same->id == id ? same->nNumber : m_nNextClaim++;
                *same = outcome.claim;
            }
            outcome.bClaimed = true;
            WriteCommonLog(nullptr, 20, "MemberJoinedInSession: member %d shows credentials, claim %d for the owner",
                id.nUnitID, outcome.claim.nNumber);
            return JOIN_ANSWER_LATER;
        }
    }
    // One pass looks for both the first free record and a record already holding the id, and stops
    // once it has what it needs.
    int freeIndex = -1, sameIndex = -1;
    bool alreadyHere = false;
    for (size_t i = 0; i < m_members.size(); ++i) {
        MemberRecord& r = m_members[i];
        if (r.state == MemberState::FREE) {
            if (freeIndex < 0)
                freeIndex = int(i);
        } else if (sameIndex < 0 && HoldsMember(r, id)) {
            sameIndex = int(i);
            WriteCommonLog(nullptr, 10, "CNormalServerSessionEntity::MemberJoinedInSession--find same member already joined i=%d",
                int(i));
            // The same id from the same address, port and slot is a repeated announcement, perhaps
            // because the answer was lost. It gets its old index and check number back and takes
            // no second record.
            if (r.ulAddress == address && r.nPort == port && r.nPeerSlot == peerSlot) {
                WriteCommonLog(nullptr, 10, "CNormalServerSessionEntity::MemberJoinedInSession--find same member already joined *****");
                alreadyHere = true;
                break;
            }
        }
        if (freeIndex >= 0 && sameIndex >= 0)
            break;
    }
    int index = -1;
    if (alreadyHere) {
        index = sameIndex;
    } else {
        if (sameIndex >= 0) {
            // The old record stops holding the id at once but stays occupied, so its peer can be
            // told by check notices until the record expires or is removed.
            m_members[size_t(sameIndex)].state = MemberState::REPLACED;
            m_members[size_t(sameIndex)].bVouched = false;
            SendCheckNotice(m_members[size_t(sameIndex)]);
        }
        // Only a guarded session can make room; in an open one this stays -1 and the join fails as
        // full.
        if (freeIndex < 0)
            freeIndex = MakeRoomUnderLock(outcome.left);
        if (freeIndex < 0) {
            WriteCommonLog(nullptr, 10, "Leave CNormalServerSessionEntity::MemberJoinedInSession 111111111111111111111111");
            return -898;
        }
        // Asked for before the record is filled in, so that a refusal leaves it free.
        if (RequestSomeRoles(roles, id, freeIndex) != 0) {
            WriteCommonLog(nullptr, 10, "Leave CNormalServerSessionEntity::MemberJoinedInSession 00000000000000000000000");
            return -897;
        }
        index = freeIndex;
        m_nMaxActiveMemberRecordIndex = std::max(m_nMaxActiveMemberRecordIndex, index);
        MemberRecord& r = m_members[size_t(index)];
        r.state = MemberState::JOINED;
        r.nRecordIndex = index;
        r.nMemberIndex = index;
        r.id = id;
        r.nMemberValue = memberValue;
        // Each stay gets its own check number. Removal adds one too: a stay with number 5 leaves 6
        // behind and the next begins with 7, so a late confirm or leave for the old stay does not
        // match.
        ++r.nCheckNum;
        r.ulAddress = address;
        r.nPort = port;
        r.nPeerSlot = peerSlot;
        r.nCommItemRecordIndex = commItemIndex;
        r.nRoundTripTime = 5;
        // Null data counts as length 0, whatever the length says.
        r.data.assign(data, data + (data ? length : 0));
        r.roles = roles;
        r.bVouched = false;
        r.nJoinedTick = Now();
        // Tells AcceptMemberFrame to drop what an earlier stay of this id left in the receive
        // state before the first frame is taken.
        r.bFreshStream = true;
        r.bForgeryLogged = false;
    }
    MemberRecord& r = m_members[size_t(index)];
    // Done for a repeated announcement as well, so a peer that keeps announcing itself does not
    // expire.
    r.nLastSeen = Now();
    memberIndex = index;
    checkNum = r.nCheckNum;
    WriteCommonLog(nullptr, 10, "Leave CNormalServerSessionEntity::MemberJoinedInSession nIndex=%d 222222222222222222222", index);
    return 0;
}

// Puts the claim to the owner, who answers with ADMIT or REJECT under the same id and number.
// Works on a copy made under the lock. Without a queue nobody is asked, and the claim waits until
// the timer drops it.
void CNormalServerSessionEntity::ReportClaim(const Claim& claim)
{
    if (!m_pGroupQueue)
        return;
    std::vector<uint8_t> event = RosterHead(SESSIONMEMBER_EVENT_CLAIM, claim.id, claim.nNumber);
    AppendBE32(event, uint32_t(claim.nMemberValue));
    // The number of roles, 0 here, so that the event has the same layout as RosterCame's, with the
    // credentials in the place of the member data.
    AppendBE32(event, 0);
    event.insert(event.end(), claim.data.begin(), claim.data.end());
    m_pGroupQueue->AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER, event.data(),
        uint32_t(event.size()), nullptr, 0);
}

// The seven words, 28 bytes, that begin every roster event. The last is the member's index, or the
// claim number in a claim event.
std::vector<uint8_t> CNormalServerSessionEntity::RosterHead(uint32_t kind, const GlobalID& id, int32_t number) const
{
    std::vector<uint8_t> head;
    AppendBE32(head, uint32_t(m_nSessionIndex));
    AppendBE32(head, uint32_t(m_nSessionKey));
    AppendBE32(head, kind);
    AppendBE32(head, uint32_t(id.nUnitType));
    AppendBE32(head, uint32_t(id.nClusterID));
    AppendBE32(head, uint32_t(id.nUnitID));
    AppendBE32(head, uint32_t(number));
    return head;
}

// Copies the record into an event, so the caller must hold m_memberLock while it is built; the
// event itself can be queued afterwards.
std::vector<uint8_t> CNormalServerSessionEntity::RosterCame(const MemberRecord& r) const
{
    std::vector<uint8_t> roster = RosterHead(SESSIONMEMBER_EVENT_CAME, r.id, r.nRecordIndex);
    AppendBE32(roster, uint32_t(r.nMemberValue));
    AppendBE32(roster, uint32_t(r.roles.size()));
    for (int32_t role : r.roles)
        AppendBE32(roster, uint32_t(role));
    roster.insert(roster.end(), r.data.begin(), r.data.end());
    return roster;
}

// Frees a record in a full guarded session and returns its index, or -1 if everyone is vouched for
// or the session is open. With unvouched members that joined 900 ms and 400 ms ago, the first
// goes. The caller holds the lock and must pass the added notice to ReportLeft once it has
// released it.
int CNormalServerSessionEntity::MakeRoomUnderLock(std::vector<LeftNotice>& left)
{
    if (m_nUnvouchedWaitMs == 0)
        return -1;
    // The oldest member nobody vouched for gives way, chosen and taken out
    // in the caller's hold of the lock.
    const uint32_t now = Now();
    const MemberRecord* oldest = nullptr;
    for (const MemberRecord& r : m_members)
        if ((r.state == MemberState::JOINED || r.state == MemberState::READY) && !r.bVouched
            && (!oldest || TickElapsed(now, r.nJoinedTick) > TickElapsed(now, oldest->nJoinedTick)))
            oldest = &r;
    if (!oldest)
        return -1;
    WriteCommonLog(nullptr, 20, "MemberJoinedInSession: unvouched member %d at %d gives way", oldest->id.nUnitID,
        oldest->nRecordIndex);
    const int index = oldest->nRecordIndex;
    left.push_back(RemoveUnderLock(index));
    return index;
}

// Forgets the claim; no PDU is sent from here. Returns -1 if no claim has both that number and
// that id, as when it has expired or been replaced.
int CNormalServerSessionEntity::RejectClaim(const GlobalID& id, int number)
{
    std::lock_guard g(m_memberLock);
    const auto it = std::find_if(
        m_claims.begin(), m_claims.end(), [&](const Claim& c) { return c.nNumber == number && c.id == id; });
    if (it == m_claims.end())
        return -1;
    m_claims.erase(it);
    return 0;
}

// Turns a waiting claim into a vouched member, under one hold of the lock from finding the claim
// to sending its answer. Whoever held the id gives way, and if the table is still full an
// unvouched member does too. Events and the word to the socket follow after the lock is released.
int CNormalServerSessionEntity::AdmitClaim(const GlobalID& id, int number)
{
    std::vector<LeftNotice> left;
    std::vector<uint8_t> came;
    int peerSlot = -1;
    int result = 0;
    {
        std::lock_guard g(m_memberLock);
        auto it = std::find_if(
            m_claims.begin(), m_claims.end(), [&](const Claim& c) { return c.nNumber == number && c.id == id; });
        if (it == m_claims.end())
            return -1;
        // Taken out before anything is decided, so a claim is used up even when its admission then
        // fails.
        const Claim claim = std::move(*it);
        m_claims.erase(it);
        const auto claimant = [&](const MemberRecord& r) {
            return r.nCommItemRecordIndex == claim.nCommItemIndex && r.nPeerSlot == claim.nPeerSlot
                && r.ulAddress == claim.ulAddress && r.nPort == claim.nPort;
        };
        // The claimant's connection still holds one id at most, and never
        // the owner's.
        if (id == OwnGlobalID())
            return JOIN_REFUSED_HELD;
        for (const MemberRecord& r : m_members)
            if (HoldsMember(r, r.id) && claimant(r) && !(r.id == id))
                return JOIN_REFUSED_HELD;
        // Whoever holds the id now gives way: the claimant showed it is the
        // id's owner.
        for (MemberRecord& r : m_members)
            if (r.state != MemberState::FREE && r.id == id)
                left.push_back(RemoveUnderLock(r.nRecordIndex));
        // The removal above may just have freed a record; room is made only if none is free.
        auto free = std::find_if(
            m_members.begin(), m_members.end(), [](const MemberRecord& r) { return r.state == MemberState::FREE; });
        if (free == m_members.end()) {
            const int room = MakeRoomUnderLock(left);
            free = room >= 0 ? m_members.begin() + room : m_members.end();
        }
        // A failure here does not return at once: members already taken out must still be reported
        // below.
        if (free == m_members.end())
            result = -898;
        else if (RequestSomeRoles(claim.roles, id, free->nRecordIndex) != 0)
            result = -897;
        if (result == 0) {
            MemberRecord& r = *free;
            const int index = r.nRecordIndex;
            m_nMaxActiveMemberRecordIndex = std::max(m_nMaxActiveMemberRecordIndex, index);
            // Over TCP the member is ready as its answer leaves (see the comm
            // item's join); over UDP once it confirms.
            r.state = claim.nPeerSlot >= 0 ? MemberState::READY : MemberState::JOINED;
            r.nMemberIndex = index;
            r.id = id;
            r.nMemberValue = claim.nMemberValue;
            ++r.nCheckNum;
            r.ulAddress = claim.ulAddress;
            r.nPort = claim.nPort;
            r.nPeerSlot = claim.nPeerSlot;
            r.nCommItemRecordIndex = claim.nCommItemIndex;
            r.nRoundTripTime = 5;
            r.data = claim.data;
            r.roles = claim.roles;
            r.bVouched = true;
            r.nJoinedTick = r.nLastSeen = Now();
            r.bFreshStream = true;
            r.bForgeryLogged = false;
            peerSlot = r.nPeerSlot;
            WriteCommonLog(nullptr, 20, "MemberJoinedInSession: claim %d admitted, member %d at %d", number,
                id.nUnitID, index);
            // Sent while the lock is held. Sends to members need the same lock, so no session
            // frame can reach the claimant before this answer does. The layout is that of
            // SendMemberInfoAnnouncementResponse in the comm item.
            std::vector<uint8_t> pdu;
            AppendBE32(pdu, PDUTYPE_MEMBERINFOANNOUNCE_RESPONSE);
            AppendBE32(pdu, 0);
            for (int w : GetSessionID().w)
                AppendBE32(pdu, uint32_t(w));
            AppendBE32(pdu, uint32_t(index));
            AppendBE32(pdu, uint32_t(r.nCheckNum));
            const GlobalID own = OwnGlobalID();
            AppendBE32(pdu, uint32_t(own.nUnitType));
            AppendBE32(pdu, uint32_t(own.nClusterID));
            AppendBE32(pdu, uint32_t(own.nUnitID));
            AppendBE32(pdu, uint32_t(-1));
            // This takes the comm item lock inside the member lock; taking them the other way
            // round elsewhere could deadlock.
            AppendBE32(pdu, uint32_t(CommItemSocketType(r.nCommItemRecordIndex)));
            AppendBE32(pdu, 0);
            CByteStream frame(pdu.size() + FRAME_HEADER_SIZE);
            WriteControlFrame(frame, pdu.data(), uint32_t(pdu.size()));
            SendThroughCommItem(r.nCommItemRecordIndex, frame.GetBuffer(), uint32_t(frame.GetSize()), r.ulAddress,
                r.nPort, r.nPeerSlot);
            // Only a TCP member is ready by now. For a UDP member this event is made when its
            // confirmation arrives.
            if (r.state == MemberState::READY)
                came = RosterCame(r);
        }
    }
    // Those that gave way left, whatever came of the claim. The id's receive
    // state starts afresh with the claimant's first frame.
    for (const LeftNotice& l : left)
        ReportLeft(l, !(l.id == id));
    if (result != 0)
        return result;
    // Queued after the leave events above, so the owner sees the old stay end before the new one
    // begins.
    if (!came.empty() && m_bNeedMemberManage == 1 && m_pGroupQueue)
        m_pGroupQueue->AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER, came.data(),
            uint32_t(came.size()), nullptr, 0);
    TrustPeer(peerSlot, id);
    return 0;
}

// The caller holds m_memberLock. Returns the first joined or ready record with the id, or -1.
int CNormalServerSessionEntity::HolderOf(const GlobalID& id) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
        if (HoldsMember(m_members[i], id))
            return int(i);
    return -1;
}

// Offers a command to each item in use, under the comm item lock. With several items the result is
// that of the last; with none it is -1.
int CNormalServerSessionEntity::PassToCommItems(const uint8_t* data, uint32_t length)
{
    std::lock_guard g(m_commItemLock);
    int result = -1;
    for (auto& r : m_arrCommItems)
        if (r.state == RecordState::IN_USE && r.pItem)
            result = r.pItem->DealwithConnectionData(data, length);
    return result;
}

// Returns 0 when the index is out of range or no item is there.
int CNormalServerSessionEntity::CommItemSocketType(int index) const
{
    std::lock_guard g(m_commItemLock);
    if (index < 0 || index >= COMMITEM_TABLE_SIZE || !m_arrCommItems[index].pItem)
        return 0;
    return m_arrCommItems[index].pItem->GetSocketType();
}

// Tells the socket that this connection belongs to a vouched member, with the member's unit id as
// its holder. A negative slot means there is no TCP connection to speak for, and nothing is done.
void CNormalServerSessionEntity::TrustPeer(int peerSlot, const GlobalID& member)
{
    if (peerSlot < 0)
        return;
    uint8_t trust[12];
    StoreBE32(trust, CONNDATA_SERVER_TRUST_PEER);
    StoreBE32(trust + 4, uint32_t(peerSlot));
    StoreBE32(trust + 8, uint32_t(member.nUnitID));
    PassToCommItems(trust, sizeof trust);
}

// Takes back what TrustPeer said. The slot must still be the member's own: after a close it may
// serve another peer, which is why ReportLeft is told when that happened.
void CNormalServerSessionEntity::DistrustPeer(int peerSlot)
{
    if (peerSlot < 0)
        return;
    uint8_t distrust[8];
    StoreBE32(distrust, CONNDATA_SERVER_DISTRUST_PEER);
    StoreBE32(distrust + 4, uint32_t(peerSlot));
    PassToCommItems(distrust, sizeof distrust);
}

// Asks the member's own item for the backlog of its connection. The slot and item are noted under
// the member lock, which is released before the item lock is taken. Returns -1 for an unknown id,
// a member without a slot or an item no longer in use.
int CNormalServerSessionEntity::MemberBacklog(const GlobalID& id)
{
    int item = -1, peerSlot = -1;
    {
        std::lock_guard g(m_memberLock);
        const int index = HolderOf(id);
        if (index < 0)
            return -1;
        item = m_members[size_t(index)].nCommItemRecordIndex;
        peerSlot = m_members[size_t(index)].nPeerSlot;
    }
    if (peerSlot < 0)
        return -1;
    uint8_t ask[8];
    StoreBE32(ask, CONNDATA_SERVER_PEER_BACKLOG);
    StoreBE32(ask + 4, uint32_t(peerSlot));
    std::lock_guard g(m_commItemLock);
    if (item < 0 || item >= COMMITEM_TABLE_SIZE || m_arrCommItems[item].state != RecordState::IN_USE
        || !m_arrCommItems[item].pItem)
        return -1;
    return m_arrCommItems[item].pItem->DealwithConnectionData(ask, sizeof ask);
}

// Carries out one command from the session's owner. The first word is the kind, and for most kinds
// the next three are a member's GlobalID. Admission rules and distrusting a holder concern the
// socket and pass through unchanged. Lengths are checked before the words are read: a wrong one
// returns -5, and an unknown kind returns 0.
int CNormalServerSessionEntity::DealwithSessionChannelData(const uint8_t* data, uint32_t length)
{
    if (!data || length < 4)
        return 0;
    const auto word = [data](uint32_t i) { return LoadBE32(data + 4 * i); };
    const uint32_t kind = word(0);
    if (kind == CONNDATA_SERVER_ADMISSION || kind == CONNDATA_SERVER_DISTRUST_HOLDER)
        return PassToCommItems(data, length);
    if (kind == SESSIONDATA_SERVER_GUARD) {
        if (length != 8)
            return -5;
        std::lock_guard g(m_memberLock);
        // Takes effect at once for members already here. Any value above 0 makes the session
        // guarded; 0 makes it open.
        m_nUnvouchedWaitMs = word(1);
        return 0;
    }
    if (kind == SESSIONDATA_SERVER_BACKLOG) {
        if (length != 16)
            return -5;
        return MemberBacklog(GlobalID { int32_t(word(1)), int32_t(word(2)), int32_t(word(3)) });
    }
    if (kind != SESSIONDATA_SERVER_VOUCH && kind != SESSIONDATA_SERVER_DISMISS && kind != SESSIONDATA_SERVER_ADMIT
        && kind != SESSIONDATA_SERVER_STAY && kind != SESSIONDATA_SERVER_REJECT
        && kind != SESSIONDATA_SERVER_UNVOUCH)
        return 0;
    if (length < 16)
        return -5;
    const GlobalID id { int32_t(word(1)), int32_t(word(2)), int32_t(word(3)) };
    if (kind == SESSIONDATA_SERVER_ADMIT)
        return length == 20 ? AdmitClaim(id, int32_t(word(4))) : -5;
    if (kind == SESSIONDATA_SERVER_REJECT)
        return length == 20 ? RejectClaim(id, int32_t(word(4))) : -5;
    // The 24-byte form also names the index and check number, and so ends exactly one stay. The
    // 16-byte form, handled further down, ends the stay of whoever holds the id now.
    if (kind == SESSIONDATA_SERVER_DISMISS && length == 24)
        return DismissStay(id, int32_t(word(4)), int32_t(word(5)));
    if (kind == SESSIONDATA_SERVER_STAY) {
        if (length != 20)
            return -5;
        const int32_t index = int32_t(word(4));
        std::lock_guard g(m_memberLock);
        if (index < 0 || size_t(index) >= m_members.size() || !HoldsMember(m_members[size_t(index)], id))
            return -1;
        // The answer is the check number itself, which the owner can use in the 24-byte dismissal.
        return m_members[size_t(index)].nCheckNum;
    }
    if (length != 16)
        return -5;
    // Copied from the record under the lock, for use after it is released.
    int index = -1, checkNum = 0, peerSlot = -1;
    {
        std::lock_guard g(m_memberLock);
        index = HolderOf(id);
        if (index < 0)
            return -1;
        MemberRecord& r = m_members[size_t(index)];
        checkNum = r.nCheckNum;
        peerSlot = r.nPeerSlot;
        if (kind == SESSIONDATA_SERVER_VOUCH)
            r.bVouched = true;
        if (kind == SESSIONDATA_SERVER_UNVOUCH && r.bVouched) {
            // It holds its place no longer than one never vouched for.
            r.bVouched = false;
            // Sets the joining time back by a full wait. With a wait of 5000 and a clock at 20000
            // it becomes 15000, so 5000 has already elapsed and the next timer pass takes the
            // member out.
            r.nJoinedTick = Now() - m_nUnvouchedWaitMs;
        }
    }
    // Reason 1, the same as when a member asks to leave.
    if (kind == SESSIONDATA_SERVER_DISMISS)
        return MemberLeftSession(id, index, checkNum, 1);
    if (kind == SESSIONDATA_SERVER_UNVOUCH) {
        DistrustPeer(peerSlot);
        return 0;
    }
    // Its connection has proved itself: admission spares it.
    TrustPeer(peerSlot, id);
    return 0;
}

// Ends one exact stay: the id, index and check number must all match. It also takes out a REPLACED
// record. Unlike MemberLeftSession it returns -1 when nothing matched, so the owner can tell.
int CNormalServerSessionEntity::DismissStay(const GlobalID& id, int index, int checkNum)
{
    LeftNotice left;
    {
        std::lock_guard g(m_memberLock);
        if (index < 0 || size_t(index) >= m_members.size())
            return -1;
        const MemberRecord& r = m_members[size_t(index)];
        if (r.state == MemberState::FREE || !(r.id == id) || r.nCheckNum != checkNum)
            return -1;
        left = RemoveUnderLock(index);
    }
    ReportLeft(left, true);
    return 0;
}

// Decides whether a frame may be taken from this connection. The sender must be a joined or ready
// member on its own connection, and never the owner's id. In a guarded session it must also be
// vouched for, and the id inside the data must be its own. AcceptMemberFrame uses it for frames to
// this server, RelayMemberData for frames to others.
int CNormalServerSessionEntity::CheckMemberFrame(const GlobalID& sender, int index, uint32_t address,
    uint16_t port, int peerSlot, const GlobalID& dataSender, bool* freshStream)
{
    std::lock_guard g(m_memberLock);
    if (sender == OwnGlobalID())
        return -1;
    int holder = -1;
    for (size_t i = 0; i < m_members.size() && holder < 0; ++i) {
        const MemberRecord& r = m_members[i];
        if ((index < 0 || size_t(index) == i) && HoldsMember(r, sender)
            && (r.nPeerSlot >= 0 ? r.nPeerSlot == peerSlot : (r.ulAddress == address && r.nPort == port)))
            holder = int(i);
    }
    if (holder < 0)
        return -1;
    MemberRecord& r = m_members[size_t(holder)];
    if (m_nUnvouchedWaitMs > 0) {
        // A stay nobody vouched for is heard by nobody.
        if (!r.bVouched)
            return -1;
        if (!(dataSender == sender)) {
            // Logged once for each stay, so a member that keeps doing this cannot fill the log;
            // the frames are dropped every time.
            if (!r.bForgeryLogged)
                WriteCommonLog(nullptr, 20, "member %d at %d sends under the id of member %d: dropped", sender.nUnitID,
                    holder, dataSender.nUnitID);
            r.bForgeryLogged = true;
            return -1;
        }
    }
    // Read and cleared in one hold of the lock, so only one frame sees the flag set. The relay
    // passes null and leaves it for the first frame meant for this server.
    if (freshStream) {
        *freshStream = r.bFreshStream;
        r.bFreshStream = false;
    }
    return 0;
}

// The gate for data addressed to the server itself. The receive state is reset only after
// CheckMemberFrame has let go of the member lock.
int CNormalServerSessionEntity::AcceptMemberFrame(int, const GlobalID& frameSender, int senderIndex,
    uint32_t address, uint16_t port, int peerSlot, const GlobalID& dataSender)
{
    bool fresh = false;
    if (CheckMemberFrame(frameSender, senderIndex, address, port, peerSlot, dataSender, &fresh) != 0)
        return -1;
    // A new stay's stream numbers start anew: what an earlier holder of
    // the id left in its receive state must not swallow them.
    if (fresh)
        RemoveCertainRecvBufferHandle(frameSender);
    return 0;
}

// The path of a confirmation over UDP. Its answer has already been sent by the comm item, so an
// empty callable is passed.
int CNormalServerSessionEntity::MemberIsCompleteAttendNow(const GlobalID& id, int index, int checkNum)
{
    return MemberIsCompleteAttendWithAnswer(id, index, checkNum, {});
}

// Makes a joined member ready if its id, index and check number match. A second confirmation finds
// the record READY already, returns -1 and queues no second event. The answer is called in either
// case, so a TCP member that repeats its announcement is still answered.
int CNormalServerSessionEntity::MemberIsCompleteAttendWithAnswer(const GlobalID& id, int index, int checkNum,
    const std::function<void()>& answer)
{
    WriteCommonLog(nullptr, 10, "Enter CNormalServerSessionEntity::MemberIsCompleteAttendNow");
    std::vector<uint8_t> roster;
    int result = -1;
    {
        std::lock_guard g(m_memberLock);
        if (index >= 0 && size_t(index) < m_members.size()) {
            MemberRecord& r = m_members[size_t(index)];
            if (r.state == MemberState::JOINED && r.id == id && r.nCheckNum == checkNum) {
                r.state = MemberState::READY;
                r.nLastSeen = Now();
                result = 0;
                WriteCommonLog(nullptr, 20, "CNormalServerSessionEntity::MemberIsCompleteAttendNow set %d to ready", index);
                // Built while the record is held and queued after the lock is released.
                roster = RosterCame(r);
            }
        }
        // Under the member lock, which every send to a member takes.
        if (answer)
            answer();
    }
    WriteCommonLog(nullptr, 10, "CNormalServerSessionEntity::MemberIsCompleteAttendNow nRet=%d m_bNeedMemberManage=%d", result,
        m_bNeedMemberManage);
    // From here on the result is that of the queue, not of the change to ready.
    if (result == 0 && m_bNeedMemberManage == 1 && m_pGroupQueue)
        result = m_pGroupQueue->AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER, roster.data(),
            uint32_t(roster.size()), nullptr, 0);
    WriteCommonLog(nullptr, 10, "Leave CNormalServerSessionEntity::MemberIsCompleteAttendNow");
    return result;
}

// Empties a record; the caller holds the lock and has made sure the index is valid. Only the check
// number outlives the reset, raised by one so that nothing naming the old stay fits the record
// again.
void CNormalServerSessionEntity::RemoveCertainMemberWithoutCheck(int index)
{
    WriteCommonLog(nullptr, 10, "Enter CNormalServerSessionEntity::RemoveCertainMemberWithoutCheck and nRecordIndex=%d", index);
    MemberRecord& r = m_members[size_t(index)];
    const int checkNum = r.nCheckNum + 1;
    r = MemberRecord {};
    r.nRecordIndex = index;
    r.nCheckNum = checkNum;
    r.nCommItemRecordIndex = -1;
    r.nRoundTripTime = 5;
    // Lowers the highest index past any free records below. If 3 is removed while 1 and 2 are free
    // and 0 is in use, it ends at 0; if none is in use it ends at -1.
    if (index == m_nMaxActiveMemberRecordIndex) {
        int i = index - 1;
        while (i >= 0 && m_members[size_t(i)].state == MemberState::FREE)
            --i;
        m_nMaxActiveMemberRecordIndex = i;
        WriteCommonLog(nullptr, 10, "After adjust m_nMaxActiveMemberRecordIndex=%d", i);
    }
}

// The one way out of the table for a stay; the caller holds the lock. The notice is filled and the
// roles are released before the reset, which wipes the id and role list both need.
CNormalServerSessionEntity::LeftNotice CNormalServerSessionEntity::RemoveUnderLock(int index)
{
    MemberRecord& r = m_members[size_t(index)];
    LeftNotice left { r.id, index, r.state == MemberState::READY, r.bVouched, r.nPeerSlot };
    ReleaseMemberRoles(r.roles, r.id, index);
    RemoveCertainMemberWithoutCheck(index);
    return left;
}

// Tells the others about a stay that has ended; call it after releasing the member lock. The owner
// gets a leave event only if the record was READY when removed, since a member that never became
// ready was not announced to it either. Pass false for freeReceiveState when the same id has just
// been admitted again.
void CNormalServerSessionEntity::ReportLeft(const LeftNotice& left, bool freeReceiveState)
{
    WriteCommonLog(nullptr, 10, "MemberLeftSession and bShouldCallback=%d", int(left.bWasReady));
    if (left.bWasReady && m_pGroupQueue) {
        const std::vector<uint8_t> roster = RosterHead(SESSIONMEMBER_EVENT_LEFT, left.id, left.index);
        m_pGroupQueue->AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER, roster.data(),
            uint32_t(roster.size()), nullptr, 0);
    }
    // The member's connection was spared for it: no longer.
    if (left.bVouched)
        DistrustPeer(left.nPeerSlot);
    if (freeReceiveState) {
        WriteCommonLog(nullptr, 10, "CNormalServerSessionEntity::MemberLeftSession----Call RemoveCertainRecvBufferHandle");
        RemoveCertainRecvBufferHandle(left.id);
    }
}

// Ends a stay for any of the reasons used here: 1 asked for, 2 expired, 3 connection closed, 4
// send failure. Returns -5 for an index outside the table and otherwise 0, even if the stay named
// is already over.
int CNormalServerSessionEntity::MemberLeftSession(const GlobalID& id, int index, int checkNum, int reason)
{
    WriteCommonLog(nullptr, 20, "Enter CNormalServerSessionEntity::MemberLeftSession and GlobalIDMember(%d,%d,%d,%d)",
        id.nUnitType, id.nClusterID, id.nUnitID, index);
    LeftNotice left;
    bool removed = false;
    {
        std::lock_guard g(m_memberLock);
        if (index < 0 || size_t(index) >= m_members.size())
            return -5;
        const MemberRecord& r = m_members[size_t(index)];
        // The check number sets this stay apart from an earlier or later one of the same id in the
        // same record.
        if (r.state != MemberState::FREE && r.id == id && r.nMemberIndex == index && r.nCheckNum == checkNum) {
            left = RemoveUnderLock(index);
            // A closed connection's slot is nobody's to distrust.
            left.bVouched = left.bVouched && reason != LEFT_CONNECTION_CLOSED;
            removed = true;
        }
    }
    // A stale or forged leave must not wipe the receive state of a member
    // that is still here.
    if (removed)
        ReportLeft(left, true);
    WriteCommonLog(nullptr, 10, "Leave CNormalServerSessionEntity::MemberLeftSession");
    return 0;
}

// The regular check of claims and members. Expired members are only listed under the lock and
// removed after it, because MemberLeftSession takes the lock itself.
int CNormalServerSessionEntity::HandleSessionEntityMainTimerLoop(uint32_t timerID)
{
    if (timerID != TIMER_MEMBERTABLECHECK)
        return 0;
    struct Expired {
        GlobalID id;
        int index;
        int checkNum;
    };
    std::vector<Expired> expired;
    const uint32_t now = Now();
    {
        std::lock_guard g(m_memberLock);
        // A claim its owner did not admit within the wait is gone.
        m_claims.erase(std::remove_if(m_claims.begin(), m_claims.end(),
                           [&](const Claim& c) { return TickElapsed(now, c.nTick) >= m_nUnvouchedWaitMs; }),
            m_claims.end());
        for (size_t i = 0; i < m_members.size(); ++i) {
            const MemberRecord& r = m_members[i];
            if (r.state == MemberState::FREE)
                continue;
            // Repeated on each pass while the record lasts, in case the earlier notice was lost.
            if (r.state == MemberState::REPLACED)
                SendCheckNotice(r);
            // READY members have their own limit; JOINED and REPLACED records share the other.
            // Status reports do not refresh a REPLACED record, so it runs out even if its peer
            // keeps reporting.
            const uint32_t age = TickElapsed(now, r.nLastSeen);
            // In a guarded session a member nobody vouched for holds its
            // place only for the wait.
            const bool unvouched
                = m_nUnvouchedWaitMs > 0 && !r.bVouched && TickElapsed(now, r.nJoinedTick) >= m_nUnvouchedWaitMs;
            if ((r.state == MemberState::READY && age >= READY_EXPIRE_MS) || (r.state != MemberState::READY && age >= JOINED_EXPIRE_MS)
                || unvouched)
                expired.push_back(Expired { r.id, int(i), r.nCheckNum });
        }
    }
    for (const auto& e : expired) {
        WriteCommonLog(nullptr, 10, "HandleSessionEntityMainTimerLoop::Call MemberLeftSession and i=%d", e.index);
        // A stay that ended or was replaced since it was listed no longer has this check number
        // and is left alone.
        MemberLeftSession(e.id, e.index, e.checkNum, 2);
    }
    return 0;
}

// Keeps a member alive and records its round-trip time. The id, index and check number must all
// fit. Returns -2 if there is no such record, -1 if the session, stay or address does not fit, and
// -4 after telling a replaced peer that its place is taken.
int CNormalServerSessionEntity::MemberStatusReport(const SessionID& sessionID, const GlobalID& id, int index,
    uint32_t address, uint16_t port, uint32_t checkNum, uint32_t roundTripTime, const uint8_t*, uint32_t)
{
    if (!(sessionID == GetSessionID()))
        return -1;
    std::lock_guard g(m_memberLock);
    if (index < 0 || size_t(index) >= m_members.size() || m_members[size_t(index)].state == MemberState::FREE)
        return -2;
    MemberRecord& r = m_members[size_t(index)];
    if (!(r.id == id) || uint32_t(r.nCheckNum) != checkNum)
        return -1;
    if (r.state == MemberState::REPLACED) {
        SendCheckNotice(r);
        return -4;
    }
    // A TCP report carries no address; the slot names the member there. A
    // new address is followed (the member's NAT mapping changed) only once
    // the recorded one has gone quiet, so a forged report cannot divert a
    // member that is still reporting.
    const uint32_t now = Now();
    if (address && port && (r.ulAddress != address || r.nPort != port)) {
        // A refused report returns before nLastSeen is set, so it does not prolong the wait: the
        // quiet time keeps running from the last report that was accepted.
        if (TickElapsed(now, r.nLastSeen) < ADDRESS_CHANGE_QUIET_MS)
            return -1;
        r.ulAddress = address;
        r.nPort = port;
    }
    r.nLastSeen = now;
    // Used to pace frames in SendFrameToMembers and resend requests in SendResendRequest.
    r.nRoundTripTime = roundTripTime;
    return 0;
}

// Drops the claims and ends the stay that belonged to a closed connection.
int CNormalServerSessionEntity::SessionEntityConnectionClosedNotice(int commItemIndex, int peerSlot, int)
{
    WriteCommonLog(nullptr, 10, "Enter CNormalServerSessionEntity::SessionEntityConnectionClosedNotice");
    GlobalID id;
    int index = -1, checkNum = 0;
    {
        std::lock_guard g(m_memberLock);
        m_claims.erase(std::remove_if(m_claims.begin(), m_claims.end(),
                           [&](const Claim& c) {
                               // A claim without a slot came over UDP, where the item and slot do
                               // not tell one peer from another, so it is left to the timer.
                               return c.nCommItemIndex == commItemIndex && c.nPeerSlot == peerSlot && peerSlot >= 0;
                           }),
            m_claims.end());
        const int last = std::min(m_nMaxActiveMemberRecordIndex, int(m_members.size()) - 1);
        for (int i = 0; i <= last; ++i) {
            const MemberRecord& r = m_members[size_t(i)];
            // Joined and replaced records count too, since their connection is just as gone.
            if (r.state != MemberState::FREE && r.nCommItemRecordIndex == commItemIndex && r.nPeerSlot == peerSlot) {
                id = r.id;
                index = i;
                checkNum = r.nCheckNum;
                break;
            }
        }
    }
    if (index >= 0) {
        WriteCommonLog(nullptr, 10, "SessionEntityConnectionClosedNotice::Call MemberLeftSession");
        // Passed with the closed reason so that the slot, which may already serve someone else, is
        // not distrusted.
        MemberLeftSession(id, index, checkNum, LEFT_CONNECTION_CLOSED);
    }
    WriteCommonLog(nullptr, 10, "Leave CNormalServerSessionEntity::SessionEntityConnectionClosedNotice");
    return 0;
}

// Asks a ready member to send missing data again. The hinted record is tried first, then any ready
// record with the same id on the same comm item. Returns -10 if there is none and -20 if it is too
// early to ask.
int CNormalServerSessionEntity::SendResendRequest(uint32_t sinceAccepted, uint32_t sinceAttempt,
    const GlobalID& member, int recordIndexHint, int commItemRecordIndex, int32_t word7, int32_t word8,
    int32_t word13, const uint8_t* request, uint32_t length)
{
    MemberRecord r;
    {
        std::lock_guard g(m_memberLock);
        int index = -1;
        if (recordIndexHint >= 0 && size_t(recordIndexHint) < m_members.size()
            && m_members[size_t(recordIndexHint)].state == MemberState::READY && m_members[size_t(recordIndexHint)].id == member)
            index = recordIndexHint;
        for (size_t i = 0; index < 0 && i < m_members.size(); ++i)
            if (m_members[i].state == MemberState::READY && m_members[i].id == member
                && m_members[i].nCommItemRecordIndex == commItemRecordIndex)
                index = int(i);
        if (index < 0)
            return -10;
        // Copied so that the frame is built and sent without holding the member lock.
        r = m_members[size_t(index)];
    }
    const uint64_t r9 = uint64_t(r.nRoundTripTime) + 9;
    // Limits how often a request goes out. With a round-trip time of 5, r9 is 14 and the first
    // limit is 39 * 5 = 195. If 30 has passed since the last accepted data, 30 % 14 = 2, so a
    // request 1 after the last attempt is refused and one 2 after it is sent. Nothing is sent
    // while sinceAccepted is 0.
    if (!(sinceAccepted != 0
            && (sinceAccepted >= 39ull * r.nRoundTripTime || sinceAttempt >= r9 || sinceAttempt >= sinceAccepted % r9)))
        return -20;
    std::vector<uint8_t> frame;
    WriteSessionDataFrame(frame, word7, word8, word13, request, length);
    // The result of the send is not passed on: 0 means the request was due and handed over, not
    // that it arrived.
    SendThroughCommItem(r.nCommItemRecordIndex, frame.data(), uint32_t(frame.size()), r.ulAddress, r.nPort, r.nPeerSlot);
    return 0;
}

} // namespace commkernel
