/*
 * Keeps a member's side of a session over a single connection to the server.
 * CreateNewCommItemInstance builds and starts that connection, CallSendData queues application
 * data on one of eight channels, and SendFrameToMembers puts finished frames on the connection. A
 * loss noticed by the connection or by a send buffer ends in SessionEntityConnectionClosedNotice,
 * which posts one session close. m_commItemLock guards the walks over the connection records and
 * m_memberLock the member list.
 */
#include "commkernel/normalclientsessionentity.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"
#include "commkernel/normalclientcommiteminst.h"
#include "commkernel/sessionblocksender.h"
#include "commkernel/streamsendbuffermanage.h"

#include <chrono>
#include <thread>

namespace commkernel {

CNormalClientSessionEntity::CNormalClientSessionEntity(IKernelClock* clock)
    : CManageCommItemInSessionEntity(clock)
{
}

CNormalClientSessionEntity::~CNormalClientSessionEntity() = default;

int CNormalClientSessionEntity::PrepareMemberTable()
{
    m_nMaxMemberCount = 100;
    return 0;
}

int CNormalClientSessionEntity::ClearMemberTable()
{
    std::lock_guard g(m_memberLock);
    m_memberList.clear();
    return 0;
}

int CNormalClientSessionEntity::CreateNewCommItemInstance(int socketType, const char* localAddress,
    uint16_t localPort, const char* remoteAddress, uint16_t remotePort)
{
    {
        std::lock_guard g(m_commItemLock);
        if (!m_bLiveMarker)
            return -1;
    }
    if (m_nTransferType == 0)
        return -2;
    // Transfer types 1 and 2 refuse socket type 2, while 3 and 4 refuse 1 and 8; transfer type 3
    // over socket type 8 answers -3.
    if (((m_nTransferType == 1 || m_nTransferType == 2) && socketType == 2)
        || ((m_nTransferType == 3 || m_nTransferType == 4) && (socketType == 1 || socketType == 8)))
        return -3;
    if (GetActiveCommItemCount() > 0)
        return -5;
    if (!m_pFunCommItemAbout)
        return -15;
    // Reserved first because the new item is given this index; each failure from here on has to
    // free the record again, or the slot stays taken.
    const int index = AllocCommItemRecord(COMMITEM_NORMALCLIENT);
    if (index < 0)
        return -5;
    CommItemPtr owned = m_pFunCommItemAbout->CreateNewClientCommItem(m_pOwnIdentity, socketType, localAddress,
        localPort, remoteAddress, remotePort, index, 1, 0);
    if (!owned) {
        FreeCommItemRecord(index);
        return -15;
    }
    IBaseCommItemInterface* item = owned.get();
    // Attached before the start, because the start action looks the entity up and would send no
    // announcement without it.
    item->AttachSessionEntityRecord(GetSessionID(), this, 1);
    const int result = AttachCommItemRecord(index, COMMITEM_NORMALCLIENT, owned);
    if (result != 0) {
        owned.reset();
        FreeCommItemRecord(index);
        return result;
    }
    item->StartCommItemInstanceAction();
    return 0;
}

// A graceful leave sends one request and returns; the item repeats it and calls
// LeaveSessionComplete later. Otherwise three requests go out 100 ms apart, since no answer would
// tell of a lost one, and the calling thread is held for about 200 ms. Without an item there is
// nobody to notify, so the preparation is finished at once.
int CNormalClientSessionEntity::SessionEntityDoDestoryPrepareAction(int graceful)
{
    CNormalClientCommItemInst* item = nullptr;
    {
        std::lock_guard g(m_commItemLock);
        for (auto& r : m_arrCommItems)
            if (r.state == RecordState::IN_USE && r.pItem)
                item = dynamic_cast<CNormalClientCommItemInst*>(r.pItem);
    }
    if (!item)
        return SessionEntityDoDestoryPrepareActionOK();
    // The item lives until this entity releases it, on this same thread.
    item->SendLeaveSessionRequest(graceful ? 1 : 0);
    if (!graceful) {
        for (int i = 0; i < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            item->SendLeaveSessionRequest(0);
        }
    }
    return 0;
}

// The member list must be empty, as there is one connection and no choice of receiver. A missing
// item is tested before the pacing, so it shows as -5 and not as -66, which stands for a frame
// held back by pacing or a send that failed otherwise.
int CNormalClientSessionEntity::SendFrameToMembers(const std::vector<MemberSendItem>& members, int pacing,
    uint32_t elapsed, const uint8_t* frame, uint32_t length, std::vector<MemberSendItem>*)
{
    if (!members.empty())
        return -100;
    const int index = FirstActiveCommItemIndex();
    if (index < 0)
        return -5;
    if (pacing && !PacingAllowsSend(elapsed, m_nRoundTripTime.load()))
        return -66;
    const int r = SendThroughCommItem(index, frame, length, 0, 0, 0);
    return r == -5 ? -5 : (r == 0 ? 0 : -66);
}

int CNormalClientSessionEntity::OnSendBufferError(int errorCode, const uint8_t*, uint32_t)
{
    if (errorCode == -749)
        SessionEntityConnectionClosedNotice(-1, -1, 5);
    return 0;
}

int CNormalClientSessionEntity::CallSendData(uint32_t applicationType, const uint8_t* data, uint32_t length,
    int priority, const std::vector<MemberEntry>& dests, int channel, int options)
{
    if (channel < 1 || channel > 8)
        return -100;
    std::vector<MemberEntry> frameDests = dests;
    // Bit 1 of options addresses the server itself, so the caller may not name destinations as
    // well. The id used is the one stored from the announcement's answer.
    if (options & 1) {
        if (!dests.empty())
            return -5;
        frameDests.push_back(MemberEntry { ServerGlobalID(), -1 });
    }
    const std::vector<MemberSendItem> members; // the one connection
    if (m_nTransferType == 4) {
        CSessionBlockSender* sender = LockChannelBlockSender(channel);
        if (!sender)
            return -100;
        const int r = SendBlockData(sender, applicationType, data, length, nullptr, 0, priority, frameDests, members);
        UnlockChannel(channel);
        return r;
    }
    if (m_nTransferType < 1 || m_nTransferType > 3)
        return 0;
    CStreamSendBufferManage* buffer = LockChannelSendBuffer(channel, 0);
    if (!buffer)
        return -100;
    int result = 0;
    if (m_nTransferType == 3) {
        if (buffer->PutBlockData(applicationType, data, length, nullptr, 0, priority, frameDests, members) != 0)
            result = (options & 1) ? -1881 : -1882;
    } else {
        std::vector<uint8_t> message;
        AppendBE32(message, applicationType);
        if (data && length)
            message.insert(message.end(), data, data + length);
        // The application type travels as the first 4 bytes of the stream, so 10 bytes of data
        // make a message of 14, and a buffer that takes fewer than 14 counts as failed.
        if (buffer->PutStreamData(uint32_t(message.size()), message.data(), uint32_t(message.size()), nullptr, 0,
                frameDests, members)
            != message.size())
            result = (options & 1) ? -1879 : -1880;
    }
    UnlockChannel(channel);
    return result;
}

int CNormalClientSessionEntity::DealwithSessionChannelData(const uint8_t* data, uint32_t length)
{
    if (!data || length < 4 || LoadBE32(data) != 1)
        return 0;
    std::lock_guard g(m_commItemLock);
    for (auto& r : m_arrCommItems)
        if (r.state == RecordState::IN_USE && r.pItem)
            return r.pItem->DealwithConnectionData(data, length);
    return 0;
}

int CNormalClientSessionEntity::MemberJoinedInSession(const GlobalID& id, int, uint32_t, uint16_t, int,
    int32_t, const std::vector<int32_t>&, const uint8_t*, uint32_t, int& memberIndex, int&)
{
    std::lock_guard g(m_memberLock);
    // A join told twice adds no second entry, but the same id under another index counts as a
    // separate member.
    for (const auto& m : m_memberList)
        if (m.entry.id == id && m.entry.nExtInfo == memberIndex)
            return 0;
    m_memberList.push_back(ClientMember { MemberEntry { id, memberIndex }, RecordState::IN_USE });
    return 0;
}

int CNormalClientSessionEntity::MemberLeftSession(const GlobalID& id, int index, int, int)
{
    std::lock_guard g(m_memberLock);
    for (auto it = m_memberList.begin(); it != m_memberList.end(); ++it) {
        if (it->state == RecordState::IN_USE && it->entry.id == id && it->entry.nExtInfo == index) {
            m_memberList.erase(it);
            return 0;
        }
    }
    return -1;
}

// The arguments are not used: whatever the reason given, the session close is posted with 3.
int CNormalClientSessionEntity::SessionEntityConnectionClosedNotice(int, int, int)
{
    // One close report per session: the socket and the send window may both
    // notice the loss.
    if (m_bCloseReported.exchange(true))
        return 0;
    WriteCommonLog(nullptr, 10,
        "CNormalClientSessionEntity::SessionEntityConnectionClosedNotice call AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSIONCLOSE)");
    return PostSessionClose(3);
}

int CNormalClientSessionEntity::UpdateRoundTripTime(uint32_t value, uint32_t flag)
{
    if (flag == 0)
        m_nRoundTripTime = value;
    return 0;
}

int CNormalClientSessionEntity::SendResendRequest(uint32_t sinceAccepted, uint32_t sinceAttempt, const GlobalID&,
    int, int commItemRecordIndex, int32_t word7, int32_t word8, int32_t word13, const uint8_t* request,
    uint32_t length)
{
    if (commItemRecordIndex != 0)
        return -10;
    const uint32_t rtt = m_nRoundTripTime.load();
    const uint64_t r9 = uint64_t(rtt) + 9;
    // Allows about one request per window of rtt + 9 ms, counted from the last acceptance. With
    // rtt 50 the window is 59: at 130 ms the current one began 130 % 59 = 12 ms ago, so an attempt
    // 20 ms old lies in an earlier window and a new one may go, while one 5 ms old gives -20. From
    // 39 * 50 = 1950 ms on, requests always pass. The added 9 keeps the divisor above zero, and
    // the 64-bit arithmetic keeps the product from overflowing.
    if (!(sinceAccepted != 0 && (sinceAccepted >= 39ull * rtt || sinceAttempt >= r9 || sinceAttempt >= sinceAccepted % r9)))
        return -20;
    if (GetActiveCommItemCount() != 1)
        return 0;
    std::vector<uint8_t> frame;
    WriteSessionDataFrame(frame, word7, word8, word13, request, length);
    // The send result is not passed on; 0 says only that the request was not refused by the tests
    // above.
    SendThroughCommItem(FirstActiveCommItemIndex(), frame.data(), uint32_t(frame.size()), 0, 0, 0);
    return 0;
}

} // namespace commkernel
