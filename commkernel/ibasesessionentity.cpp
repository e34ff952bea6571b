/*
 * Keeps the data side of one session: per-channel send objects, one receive record for each sender
 * and channel, the roles its members hold, and the settings that go with them. Outgoing blocks are
 * cut into frames and handed to the members; incoming pieces go through AddSessionStreamData into
 * a receive buffer, which is emptied on the group queue's timer or on an event posted early. Send
 * objects and receive records are used under a lock count, so work can go on outside the mutex
 * while teardown waits for the count to reach zero. Closing, prepared and direct-data events are
 * posted to the group queue and come back through HandleGroupCommand. InitSessionEntity must run
 * first, and SessionEntityDestroyPrepare ends the use of channels and records.
 */
#include "commkernel/ibasesessionentity.h"

#include "commkernel/buffermanageblock.h"
#include "commkernel/buffermanagestream.h"
#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"
#include "commkernel/sessionblocksender.h"
#include "commkernel/sessionentitydatacallbackassistant.h"
#include "commkernel/streamrecvdataassistant.h"
#include "commkernel/streamsendbuffermanage.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace commkernel {

namespace {
constexpr uint32_t DESTROY_WAIT_MS = 100;
}

IBaseSessionEntity::IBaseSessionEntity(IKernelClock* clock)
    : IMsgQueueManage(clock)
{
}

// Defined here, where the buffer and assistant types are complete, which their owning pointers
// need in order to delete them.
IBaseSessionEntity::~IBaseSessionEntity() = default;

int IBaseSessionEntity::InitSessionEntity(OwnIdentityBlock* identity, int sessionIndex, int sessionKey,
    const SessionID& sessionID, int maxMembers, int transferType, int needMemberManage, int optionBits,
    IMainSessionEntityChannelCallback* callback, int recvTimerMode, IMsgQueueManage* groupQueue)
{
    m_pOwnIdentity = identity;
    m_nSessionIndex = sessionIndex;
    m_nSessionKey = sessionKey;
    m_SessionID = sessionID;
    m_nMaxMemberCount = maxMembers;
    m_nTransferType = transferType;
    m_bNeedMemberManage = needMemberManage;
    m_nOptionBits = optionBits;
    m_pCallback = callback;
    m_nRecvTimerMode = recvTimerMode;
    m_pGroupQueue = groupQueue;
    // A repeated call keeps the existing assistant, because receive buffers made by LockRecvRecord
    // were given its raw pointer.
    if (!m_pDataCallbackAssistant)
        m_pDataCallbackAssistant = std::make_unique<CSessionEntityDataCallbackAssistant>(callback);
    // The receive timer lives on the group queue under one timer number, so it is set just once,
    // however many sessions share that queue. In other modes no timer is set here.
    if (recvTimerMode == 2 && groupQueue && !groupQueue->HasTimer(TIMER_SESSIONRECVBUFFERS))
        groupQueue->SetTimer(10, TIMER_SESSIONRECVBUFFERS, 0);
    PrepareMemberTable();
    // This timer runs on the session's own queue, not the group's, and comes back through
    // HandleMessageOnCommand to PurgeIdleRecvRecords.
    SetTimer(SESSION_PURGE_TIMER_MS, TIMER_IDLERECVRECORDS, 1);
    return 0;
}

void IBaseSessionEntity::SetP2PAssistBlob(const uint8_t* data, uint32_t length)
{
    std::lock_guard g(m_miscLock);
    // Null data stores an empty blob whatever the length says, so the pointer arithmetic never
    // leaves null.
    m_P2PAssistBlob.assign(data, data + (data ? length : 0));
}

void IBaseSessionEntity::AddP2PAssistInts(const std::vector<int32_t>& ints)
{
    std::lock_guard g(m_miscLock);
    m_arrP2PAssistInts.insert(m_arrP2PAssistInts.end(), ints.begin(), ints.end());
}

std::vector<int32_t> IBaseSessionEntity::P2PAssistInts() const
{
    std::lock_guard g(m_miscLock);
    return m_arrP2PAssistInts;
}

std::vector<uint8_t> IBaseSessionEntity::P2PAssistBlob() const
{
    std::lock_guard g(m_miscLock);
    return m_P2PAssistBlob;
}

void IBaseSessionEntity::SetOptionBits(int value, int mask)
{
    std::lock_guard g(m_miscLock);
    // Bits outside the mask keep their value and value bits outside it are dropped. With current
    // bits 1010, mask 0110 and value 0100, the mask first leaves 1000 and the result is 1100.
    m_nOptionBits = (m_nOptionBits & ~mask) | (value & mask);
}

int IBaseSessionEntity::GetOptionBits() const
{
    std::lock_guard g(m_miscLock);
    return m_nOptionBits;
}

int IBaseSessionEntity::MemberIndexInSession() const
{
    std::lock_guard g(m_miscLock);
    return m_nMemberIndexInSession;
}

void IBaseSessionEntity::SetMemberIndexInSession(int index)
{
    std::lock_guard g(m_miscLock);
    m_nMemberIndexInSession = index;
}

GlobalID IBaseSessionEntity::ServerGlobalID() const
{
    std::lock_guard g(m_miscLock);
    return m_ServerGlobalID;
}

void IBaseSessionEntity::SetServerGlobalID(const GlobalID& id)
{
    std::lock_guard g(m_miscLock);
    m_ServerGlobalID = id;
}

GlobalID IBaseSessionEntity::OwnGlobalID() const
{
    // Before InitSessionEntity has stored an identity this yields a default ID instead of
    // following a null pointer.
    return m_pOwnIdentity ? m_pOwnIdentity->GetGlobalID() : GlobalID {};
}

int IBaseSessionEntity::SessionEntityDoDestoryPrepareActionOK()
{
    WriteCommonLog(nullptr, 100,
        "IBaseSessionEntity::SessionEntityDoDestoryPrepareActionOK call AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSIONCLOSE)");
    return PostSessionClose(1);
}

// Asks the group queue to close this session rather than closing it on the calling thread. Returns
// -1 when there is no group queue.
int IBaseSessionEntity::PostSessionClose(int reason)
{
    if (!m_pGroupQueue)
        return -1;
    // Seven 4-byte words make the 28 bytes: index, key, four session ID words and the reason. A
    // field added here needs a larger array.
    uint8_t data[28];
    CByteStream s(data, sizeof data);
    s.WriteInt(m_nSessionIndex);
    s.WriteInt(m_nSessionKey);
    for (int w : m_SessionID.w)
        s.WriteInt(w);
    s.WriteInt(reason);
    return m_pGroupQueue->AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSIONCLOSE, data, sizeof data, nullptr, 0);
}

int IBaseSessionEntity::NotifySessionPreparedOK(int result)
{
    if (!m_pGroupQueue)
        return -1;
    // Also seven words, but in another order than the close event: the key comes first and the
    // session index last, so the two records can't share one reader.
    uint8_t data[28];
    CByteStream s(data, sizeof data);
    s.WriteInt(m_nSessionKey);
    for (int w : m_SessionID.w)
        s.WriteInt(w);
    s.WriteInt(result);
    s.WriteInt(m_nSessionIndex);
    return m_pGroupQueue->AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSIONPREPAREDOK, data, sizeof data, nullptr, 0);
}

int IBaseSessionEntity::DataChannel_ThrowDataDirectlyFromCommItemInstance(uint32_t pduType, const uint8_t* data,
    uint32_t length)
{
    WriteCommonLog(nullptr, 100, "OOOOOOOO Enter DataChannel_ThrowDataDirectlyFromCommItemInstance and nPDUType=%d",
        int(pduType));
    if (!m_pGroupQueue)
        return -1;
    // The type goes in front of the data as one big-endian word, so a record with no data is still
    // 4 bytes long.
    std::vector<uint8_t> record;
    AppendBE32(record, pduType);
    if (data && length)
        record.insert(record.end(), data, data + length);
    return m_pGroupQueue->AddEventToMessageQueue(MSGQUEUE_COMMANDID_SESSIONDATA, record.data(),
        uint32_t(record.size()), nullptr, 0);
}

int IBaseSessionEntity::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t*, uint32_t,
    const uint8_t*, uint32_t)
{
    // Commands other than the timer are ignored on the session's own queue. The purge timer is
    // served here and the remaining timers go to the main timer loop.
    if (command != MSGQUEUE_COMMANDID_TIMER)
        return 0;
    if (uint32_t(subValue) == TIMER_IDLERECVRECORDS)
        return PurgeIdleRecvRecords();
    return HandleSessionEntityMainTimerLoop(uint32_t(subValue));
}

// Runs the events that the group queue passes on for this session. The command arrives as an
// offset from the timer command, so offset 0 is a timer event. Every path returns -1, so the
// result doesn't tell the caller whether the event was used.
int IBaseSessionEntity::HandleGroupCommand(int32_t subValue, const uint8_t* data, uint32_t length,
    int32_t commandOffset)
{
    const int32_t command = commandOffset + MSGQUEUE_COMMANDID_TIMER;
    if (command == MSGQUEUE_COMMANDID_TIMER) {
        // Sub-value 0 marks the early event posted by AddSessionStreamData. The flag is cleared
        // before the buffers are emptied, so a piece that arrives during the sweep can post a new
        // event instead of being left for the timer.
        if (uint32_t(subValue) == TIMER_SESSIONRECVBUFFERS || (subValue == 0 && m_bCheckoutPosted.exchange(false)))
            TickRecvBuffers();
        return -1;
    }
    if (command == MSGQUEUE_COMMANDID_SESSIONDATA) {
        if (m_pCallback)
            m_pCallback->OnSessionDirectData(data, length);
        return -1;
    }
    if (command != MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER || !data)
        return -1;
    WriteCommonLog(nullptr, 20, "MMMMM HandleMessageOnCommand----MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER");
    CByteStream s(data, length);
    int32_t index = 0, key = 0, kind = 0, memberIndex = 0, memberValue = 0;
    uint32_t count = 0;
    GlobalID id;
    s.ReadInt(index);
    s.ReadInt(key);
    // The key is checked along with the index, so a roster event meant for another session under
    // the same index is dropped.
    if (s.IsFailed() || index != m_nSessionIndex || key != m_nSessionKey)
        return -1;
    s.ReadInt(kind);
    s.ReadInt(id.nUnitType);
    s.ReadInt(id.nClusterID);
    s.ReadInt(id.nUnitID);
    s.ReadInt(memberIndex);
    if (s.IsFailed())
        return -1;
    std::vector<int32_t> roles;
    // The member value and role list are optional. An event that ends after the member index is
    // reported with value 0 and no roles.
    if (s.Remaining()) {
        s.ReadInt(memberValue);
        s.ReadDWORD(count);
        // The product is taken in 64 bits: a count of 0x40000001 would give 4 in 32 bits and pass
        // the test. Checking before the resize also keeps a bad count from allocating a huge list.
        if (s.IsFailed() || uint64_t(count) * 4 > s.Remaining())
            return -1;
        roles.resize(count);
        for (auto& r : roles)
            s.ReadInt(r);
    }
    const uint8_t* extra = nullptr;
    uint32_t extraLength = 0;
    if (s.GetCurPos() == length) {
        WriteCommonLog(nullptr, 100, "MMMMM MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER--33333333333");
    } else {
        WriteCommonLog(nullptr, 100,
            "MMMMM MSGQUEUE_COMMANDID_SESSION_MEMBERROSTER--44444444 and cStream.GetCurPos()=%d and dwDataLen=%d",
            int(s.GetCurPos()), int(length));
        // Bytes left after the roles are passed on unread. The pointer leads into the event's own
        // data, so the callback gets it without a copy.
        extra = data + s.GetCurPos();
        extraLength = uint32_t(s.Remaining());
    }
    if (m_pCallback)
        m_pCallback->OnSessionMemberEvent(kind, id.nUnitType, id.nClusterID, id.nUnitID, memberIndex, memberValue,
            roles.empty() ? nullptr : roles.data(), int(roles.size()), extra, extraLength);
    return -1;
}

int IBaseSessionEntity::AddRoleRequest(int roleKey, int maxHolders)
{
    std::lock_guard g(m_roleLock);
    m_arrRoles.push_back(RoleRecord { roleKey, maxHolders, {} });
    return 0;
}

// Grants all the listed roles or none. The first pass only notes records with room, and the
// holders are added once no role was found full. With a limit of 1 and one holder, 1 >= 1 returns
// -1 and roles noted earlier stay as they were. A key with no record is skipped and doesn't fail
// the request.
int IBaseSessionEntity::RequestSomeRoles(const std::vector<int32_t>& keys, const GlobalID& member, int memberIndex)
{
    std::lock_guard g(m_roleLock);
    // Pointers into m_arrRoles stay valid because the lock is held throughout and only the holder
    // lists grow.
    std::vector<RoleRecord*> noted;
    for (int32_t key : keys) {
        for (auto& r : m_arrRoles) {
            if (r.nRoleKey != key)
                continue;
            if (int(r.holders.size()) >= r.nMaxHolders)
                return -1;
            noted.push_back(&r);
        }
    }
    for (RoleRecord* r : noted)
        r->holders.push_back(MemberEntry { member, memberIndex });
    return 0;
}

// Takes one holder entry off per listed key. ID and member index must both match, and unknown keys
// or members that don't hold the role are passed over without an error.
int IBaseSessionEntity::ReleaseMemberRoles(const std::vector<int32_t>& keys, const GlobalID& member, int memberIndex)
{
    std::lock_guard g(m_roleLock);
    for (int32_t key : keys) {
        auto role = std::find_if(m_arrRoles.begin(), m_arrRoles.end(), [&](const RoleRecord& r) { return r.nRoleKey == key; });
        if (role == m_arrRoles.end())
            continue;
        auto h = std::find_if(role->holders.begin(), role->holders.end(),
            [&](const MemberEntry& e) { return e.id == member && e.nExtInfo == memberIndex; });
        if (h != role->holders.end())
            role->holders.erase(h);
    }
    return 0;
}

// Returns the channel's stream buffer with its lock count raised, and makes the buffer on first
// use unless noCreate is 1. Each non-null result must be given back through UnlockChannel or
// UnlockChannelQuiet, or SessionEntityDestroyPrepare waits forever. Transfer types 0 and 4 have no
// such buffer; type 4 uses LockChannelBlockSender.
CStreamSendBufferManage* IBaseSessionEntity::LockChannelSendBuffer(int channel, int noCreate)
{
    if (m_nTransferType == 0 || m_nTransferType == 4)
        return nullptr;
    std::lock_guard g(m_channelLock);
    // Tested under the same mutex that guards the count: once teardown has set the flag, no new
    // lock can be taken, so the counts it waits for can only fall.
    if (m_bDestroying)
        return nullptr;
    if (channel < 0 || channel >= SESSION_CHANNEL_COUNT) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "Error---------------------------------------Error");
        return nullptr;
    }
    ChannelRecord& c = m_arrChannels[channel];
    if (!c.sendBuffer) {
        if (noCreate == 1)
            return nullptr;
        auto buffer = std::make_unique<CStreamSendBufferManage>();
        // MemberIndexInSession takes m_miscLock while m_channelLock is held. Code that takes the
        // two in the opposite order could deadlock. If the setup fails the slot stays empty and
        // the next call tries again.
        if (buffer->SendBufferManageInitialize(OwnGlobalID(), this, m_nTransferType, m_nAttachRecordIndex,
                m_nAttachRecordCheckNum, m_SessionID, channel, m_nMaxMemberCount, MemberIndexInSession())
            != 0)
            return nullptr;
        c.sendBuffer = std::move(buffer);
    }
    ++c.nLockCount;
    return c.sendBuffer.get();
}

// The counterpart of LockChannelSendBuffer for transfer type 4. It raises the same per-channel
// count, so the same unlock calls release it.
CSessionBlockSender* IBaseSessionEntity::LockChannelBlockSender(int channel)
{
    if (m_nTransferType != 4)
        return nullptr;
    std::lock_guard g(m_channelLock);
    if (m_bDestroying)
        return nullptr;
    if (channel < 0 || channel >= SESSION_CHANNEL_COUNT) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "Error---------------------------------------Error--");
        return nullptr;
    }
    ChannelRecord& c = m_arrChannels[channel];
    if (!c.blockSender)
        c.blockSender = std::make_unique<CSessionBlockSender>(m_SessionID, channel);
    ++c.nLockCount;
    return c.blockSender.get();
}

// Gives a channel back without waking an assistant. Returns -1 for a bad channel and -2 for one
// that has neither a buffer nor a sender; the count never drops below zero.
int IBaseSessionEntity::UnlockChannelQuiet(int channel)
{
    std::lock_guard g(m_channelLock);
    if (channel < 0 || channel >= SESSION_CHANNEL_COUNT)
        return -1;
    ChannelRecord& c = m_arrChannels[channel];
    if (!c.sendBuffer && !c.blockSender)
        return -2;
    if (c.nLockCount > 0)
        --c.nLockCount;
    return 0;
}

// The unlock for callers that may have left new work in the channel: for transfer types 3 and 4 it
// wakes the kind 4 assistant, after the channel mutex is released.
int IBaseSessionEntity::UnlockChannel(int channel)
{
    const int r = UnlockChannelQuiet(channel);
    if (r == 0 && (m_nTransferType == 3 || m_nTransferType == 4))
        AnnounceAssistWork(4);
    return r;
}

void IBaseSessionEntity::AnnounceAssistWork(int kind)
{
    if (kind < 2 || kind > 4)
        return;
    // The lock is held during the notification, so once ClearAssistEnvironments returns, no thread
    // is still calling an old environment from here.
    std::lock_guard g(m_assistLock);
    if (m_assistEnvironments[kind])
        m_assistEnvironments[kind]->NotifyWork();
}

int IBaseSessionEntity::PumpChannelTimers(int kind)
{
    if (kind < 2 || kind > 4)
        return 0;
    for (int ch = 0; ch < SESSION_CHANNEL_COUNT; ++ch) {
        // Existing buffers only: the pump must not create one for each unused channel.
        CStreamSendBufferManage* buffer = LockChannelSendBuffer(ch, 1);
        if (!buffer)
            continue;
        buffer->RunAssistant(kind);
        // A normal unlock would announce new kind 4 work after every pass of the pump itself.
        UnlockChannelQuiet(ch);
    }
    return 0;
}

void IBaseSessionEntity::SetAssistEnvironment(int kind, IBaseThreadManage* environment)
{
    if (kind < 1 || kind > 4)
        return;
    {
        std::lock_guard g(m_assistLock);
        m_assistEnvironments[kind] = environment;
    }
    // Kind 1 stands for the session's own queue, whose work is forwarded directly. That is why
    // AnnounceAssistWork starts at kind 2.
    if (kind == 1)
        ForwardWorkTo(environment);
}

void IBaseSessionEntity::ClearAssistEnvironments()
{
    ForwardWorkTo(nullptr);
    std::lock_guard g(m_assistLock);
    for (auto& e : m_assistEnvironments)
        e = nullptr;
}

uint32_t IBaseSessionEntity::NextAssistWaitMs(int kind)
{
    // Kind 1 waits for the queue's own timers. For the others the shortest wait of all channels
    // counts, with IDLE_WAIT_MS as the upper bound: buffers asking for 40 and 15 ms give 15 if the
    // bound is higher.
    if (kind == 1)
        return NextTimerWaitMs();
    uint32_t wait = IDLE_WAIT_MS;
    for (int ch = 0; ch < SESSION_CHANNEL_COUNT; ++ch) {
        CStreamSendBufferManage* buffer = LockChannelSendBuffer(ch, 1);
        if (!buffer)
            continue;
        wait = std::min(wait, buffer->NextAssistantWaitMs(kind, IDLE_WAIT_MS));
        UnlockChannelQuiet(ch);
    }
    return wait;
}

int IBaseSessionEntity::PassFrameAckToChannel(int channel, const GlobalID& member, int32_t sequence)
{
    CStreamSendBufferManage* buffer = LockChannelSendBuffer(channel, 0);
    if (!buffer)
        return -100;
    buffer->OnRecvFrameAck(member, sequence);
    // An acknowledgement only takes work away.
    UnlockChannelQuiet(channel);
    return 0;
}

int IBaseSessionEntity::PassResendRequestToChannel(int channel, const uint8_t* data, uint32_t length,
    const GlobalID& member)
{
    // An unlock that announces work is used here, unlike for an acknowledgement, because a resend
    // request can leave something to send.
    CStreamSendBufferManage* buffer = LockChannelSendBuffer(channel, 0);
    if (!buffer)
        return -100;
    buffer->OnRecvResendRequest(data, length, member);
    UnlockChannel(channel);
    return 0;
}

// Cuts one block into pieces and sends each as a complete frame with the same destinations and
// extra data. The caller must keep the channel locked for the whole call, since the lock count is
// what keeps the sender alive. Returns -200 if the fixed part is too large or there are too many
// pieces; 0 means the pieces were handed to SendFrameToMembers, not that they arrived.
int IBaseSessionEntity::SendBlockData(CSessionBlockSender* sender, uint32_t applicationType, const uint8_t* data,
    uint32_t length, const uint8_t* extra, uint32_t extraLength, int priority, const std::vector<MemberEntry>& dests,
    const std::vector<MemberSendItem>& members)
{
    // The type word travels in front of the data and counts toward the size, so an empty block
    // still makes one piece. With piece size P, a length of 2P-4 fills exactly two pieces and 2P-3
    // needs a third.
    const uint64_t total = uint64_t(length) + 4;
    const uint32_t count = uint32_t((total + SESSION_PIECE_SIZE - 1) / SESSION_PIECE_SIZE);
    // The fixed part, the destinations and the extra data must leave room
    // for a whole piece in the frame buffer.
    const uint64_t fixed = FRAME_HEADER_SIZE + 16 + 4 + 16ull * dests.size() + 4 + extraLength + 12 + 8 + 20;
    if (fixed + SESSION_PIECE_SIZE > SESSION_FRAME_BUFFER || count > uint32_t(MAX_BLOCK_PIECES))
        return -200;
    std::vector<uint8_t> stream;
    stream.reserve(size_t(total));
    AppendBE32(stream, applicationType);
    if (data && length)
        stream.insert(stream.end(), data, data + length);
    const GlobalID own = OwnGlobalID();
    // Taken once for the block, after the size checks, so all pieces share one number and a
    // refused block uses none up.
    const uint32_t dataIndex = sender->NextDataIndex();
    WriteCommonLog(LOGFILE_SENDBLOCKDATA, 10, "Send Block data--m_nGlobalDataIndex=%d nSubDataCount=%d nDataPriorityLevel=%d",
        int(dataIndex), int(count), priority);
    for (uint32_t v = 0; v < count; ++v) {
        std::vector<uint8_t> frame(FRAME_HEADER_SIZE, 0);
        // The length words describe the whole block and are the same in each frame; the size of
        // the single piece isn't in the header. The sums are unsigned and may wrap.
        const uint32_t words[20] = { FRAME_MAGIC, length, length + FRAME_MAGIC, length + FRAME_MAGIC - 80,
            FRAMECLASS_SESSIONDATA, 1, 0, uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
            uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(own.nUnitType), uint32_t(own.nClusterID),
            uint32_t(own.nUnitID), uint32_t(-1), 0 };
        for (int i = 0; i < 20; ++i)
            StoreBE32(frame.data() + 4 * i, words[i]);
        for (int w : m_SessionID.w)
            AppendBE32(frame, uint32_t(w));
        AppendDestList(frame, dests);
        AppendBE32(frame, extraLength);
        if (extra && extraLength)
            frame.insert(frame.end(), extra, extra + extraLength);
        AppendBE32(frame, uint32_t(own.nUnitType));
        AppendBE32(frame, uint32_t(own.nClusterID));
        AppendBE32(frame, uint32_t(own.nUnitID));
        AppendBE32(frame, uint32_t(sender->Channel()));
        AppendBE32(frame, SESSIONDATA_KIND_DATA);
        // These five words are the last 20 bytes of the fixed part: priority, total size, block
        // number, piece count and piece number from 0. The total includes the type word.
        AppendBE32(frame, uint32_t(priority));
        AppendBE32(frame, uint32_t(total));
        AppendBE32(frame, dataIndex);
        AppendBE32(frame, count);
        AppendBE32(frame, v);
        const size_t offset = size_t(v) * SESSION_PIECE_SIZE;
        // The last piece takes what is left: with a total of 2P+10, piece 2 starts at 2P and holds
        // 10 bytes.
        const size_t n = std::min<size_t>(SESSION_PIECE_SIZE, stream.size() - offset);
        frame.insert(frame.end(), stream.begin() + int64_t(offset), stream.begin() + int64_t(offset + n));
        SendFrameToMembers(members, 0, 0, frame.data(), uint32_t(frame.size()), nullptr);
    }
    sender->ItemSent();
    return 0;
}

// Sends the data in one frame without channel, block number or piece words, so it needs no block
// sender. Data that doesn't fit the frame buffer together with destinations and extra data returns
// -200 and isn't split.
int IBaseSessionEntity::SendSingleBlockFrame(const std::vector<MemberEntry>& dests, const uint8_t* extra,
    uint32_t extraLength, const uint8_t* data, uint32_t length, const std::vector<MemberSendItem>& members)
{
    const uint64_t size = FRAME_HEADER_SIZE + 16 + 4 + 16ull * dests.size() + 4 + extraLength + length;
    if (size > SESSION_FRAME_BUFFER)
        return -200;
    const GlobalID own = OwnGlobalID();
    std::vector<uint8_t> frame(FRAME_HEADER_SIZE, 0);
    // Fills the whole header with 1 first; the words not set below, 5 to 14 and 18, keep that
    // value.
    for (int i = 0; i < 20; ++i)
        StoreBE32(frame.data() + 4 * i, 1);
    StoreBE32(frame.data(), FRAME_MAGIC);
    StoreBE32(frame.data() + 4, length);
    StoreBE32(frame.data() + 8, length + FRAME_MAGIC);
    StoreBE32(frame.data() + 12, length + FRAME_MAGIC - 80);
    StoreBE32(frame.data() + 16, FRAMECLASS_SESSIONDATA);
    StoreBE32(frame.data() + 60, uint32_t(own.nUnitType));
    StoreBE32(frame.data() + 64, uint32_t(own.nClusterID));
    StoreBE32(frame.data() + 68, uint32_t(own.nUnitID));
    StoreBE32(frame.data() + 76, 0);
    for (int w : m_SessionID.w)
        AppendBE32(frame, uint32_t(w));
    AppendDestList(frame, dests);
    AppendBE32(frame, extraLength);
    if (extra && extraLength)
        frame.insert(frame.end(), extra, extra + extraLength);
    if (data && length)
        frame.insert(frame.end(), data, data + length);
    return SendFrameToMembers(members, 0, 0, frame.data(), uint32_t(frame.size()), nullptr);
}

// Builds a feedback frame in out, replacing what it held. Registration index, check number,
// session ID and channel travel in header words 7 to 13, so the payload follows the header
// directly with no session part in between.
int IBaseSessionEntity::WriteSessionDataFrame(std::vector<uint8_t>& out, int32_t registrationIndex, int32_t checkNum,
    int32_t channel, const uint8_t* payload, uint32_t length) const
{
    const GlobalID own = OwnGlobalID();
    out.assign(FRAME_HEADER_SIZE, 0);
    const uint32_t words[20] = { FRAME_MAGIC, length, length + FRAME_MAGIC, length + FRAME_MAGIC - 80,
        FRAMECLASS_SESSIONFEEDBACK, 1, 0, uint32_t(registrationIndex), uint32_t(checkNum), uint32_t(m_SessionID.w[0]),
        uint32_t(m_SessionID.w[1]), uint32_t(m_SessionID.w[2]), uint32_t(m_SessionID.w[3]), uint32_t(channel),
        uint32_t(-1), uint32_t(own.nUnitType), uint32_t(own.nClusterID), uint32_t(own.nUnitID), uint32_t(-1), length };
    for (int i = 0; i < 20; ++i)
        StoreBE32(out.data() + 4 * i, words[i]);
    if (payload && length)
        out.insert(out.end(), payload, payload + length);
    return 0;
}

// Finds or makes the record for this sender and channel and raises its lock count;
// UnlockRecvRecord must follow. Returns null for transfer type 0 and during teardown. The pointer
// stays good when the list grows, because the list holds owning pointers and not the records
// themselves.
IBaseSessionEntity::RecvRecord* IBaseSessionEntity::LockRecvRecord(const GlobalID& sender, int channel)
{
    if (m_nTransferType == 0)
        return nullptr;
    std::lock_guard g(m_recvLock);
    if (m_bDestroying)
        return nullptr;
    RecvRecord* record = nullptr;
    for (auto& r : m_arrRecvRecords) {
        if (r->bInUse && r->sender == sender && r->nChannel == channel) {
            record = r.get();
            break;
        }
    }
    if (!record) {
        for (auto& r : m_arrRecvRecords) {
            // A freed slot is reused before a new one is added.
            if (!r->bInUse && r->nLockCount == 0) {
                record = r.get();
                break;
            }
        }
        if (!record) {
            m_arrRecvRecords.push_back(std::make_unique<RecvRecord>());
            record = m_arrRecvRecords.back().get();
        }
        record->bInUse = true;
        record->sender = sender;
        record->nChannel = channel;
        record->nHistoryNumber = -1;
    }
    // Each access counts as activity and puts off the idle purge.
    record->nLastTick = Now();
    if (!record->buffer) {
        // Types 3 and 4 gather whole blocks, with style 1 for type 3 and 0 for type 4. The other
        // types use a stream buffer, which passes its data through an assistant of its own.
        if (m_nTransferType == 3 || m_nTransferType == 4) {
            auto block = std::make_unique<CBufferManageBlock>(Clock());
            block->RecvBufferManageInitialize(m_nRecvTimerMode, channel, m_nTransferType == 3 ? 1 : 0, sender, -1,
                m_pDataCallbackAssistant.get(), this);
            record->buffer = std::move(block);
        } else {
            record->assistant = std::make_unique<CStreamRecvDataAssistant>(m_pDataCallbackAssistant.get(), channel, sender);
            record->buffer = std::make_unique<CBufferManageStream>(record->assistant.get(), channel, sender, -1,
                m_nTransferType == 2);
        }
    }
    ++record->nLockCount;
    return record;
}

void IBaseSessionEntity::UnlockRecvRecord(RecvRecord* record)
{
    std::lock_guard g(m_recvLock);
    if (record && record->nLockCount > 0)
        --record->nLockCount;
}

void IBaseSessionEntity::FreeRecvRecord(RecvRecord& r)
{
    // The buffer goes first because it was built on the assistant's raw pointer. Callers hold
    // m_recvLock and have checked that the lock count is zero.
    r.buffer.reset();
    r.assistant.reset();
    r.bInUse = false;
    r.sender = GlobalID {};
    r.nChannel = 0;
    r.nHistoryNumber = -1;
    r.nLastTick = 0;
}

// Puts one received piece into the sender's buffer. Returns -1000 if the channel is out of range
// or no record is available.
int IBaseSessionEntity::AddSessionStreamData(int commItemIndex, const GlobalID& sender, int channel,
    const SessionDataPiece& received)
{
    SessionDataPiece piece = received;
    piece.nCommItemRecord = commItemIndex;
    if (channel < 0 || channel >= SESSION_CHANNEL_COUNT)
        return -1000;
    RecvRecord* record = LockRecvRecord(sender, channel);
    if (!record)
        return -1000;
    // Fill outside the receive lock: a block buffer of style 1 delivers to
    // the caller from here; the lock count keeps the record alive.
    IBaseRecvBufferManage* buffer = record->buffer.get();
    const int result = buffer ? buffer->FillWithData(piece) : -1000;
    UnlockRecvRecord(record);
    // Stream data is handed on at the caller's next pump rather than at the
    // next receive timer, which may be 20 ms away.
    if (result == 0 && m_nTransferType != 3 && m_nTransferType != 4 && m_nRecvTimerMode == 2 && m_pGroupQueue
        && !m_bCheckoutPosted.exchange(true))
        m_pGroupQueue->AddEventToMessageQueue(MSGQUEUE_COMMANDID_TIMER, nullptr, 0, nullptr, 0);
    // Other refusals by the buffer count as handled: a result of -3 becomes 0, while -1000 and
    // positive values pass through.
    return result < 0 && result != -1000 ? 0 : result;
}

// Brings a receive buffer up to date with the sender's history list, which runs from newest to
// oldest. Returns -2 if the list is no newer than what the record knows, -3 if it is malformed and
// -100 if it doesn't reach back to the known number.
int IBaseSessionEntity::DealwithRecvHistory(int, const GlobalID& sender, int channel, const uint8_t* data,
    uint32_t length)
{
    if (channel < 0 || channel >= SESSION_CHANNEL_COUNT)
        return -1;
    RecvRecord* record = LockRecvRecord(sender, channel);
    if (!record)
        return -1;
    // Releases the record on each of the many returns below.
    struct Unlock {
        IBaseSessionEntity* e;
        RecvRecord* r;
        ~Unlock() { e->UnlockRecvRecord(r); }
    } unlock { this, record };
    if (!record->buffer)
        return -1;
    CByteStream s(data, length);
    int32_t h0 = 0, d0 = 0;
    uint32_t e = 0;
    s.ReadInt(h0);
    s.ReadInt(d0);
    s.ReadDWORD(e);
    if (s.IsFailed())
        return -3;
    if (record->nHistoryNumber >= h0)
        return -2;
    // Each pair holds the last index of the older stretch and the first index of the next. Known
    // number 5, newest 7 starting at 70, then entries (6, 60, 69) and (5, 50, 59) give (69, 70)
    // and (59, 60). The -1 is a placeholder until the next older entry supplies the value; a
    // record without history keeps it.
    std::vector<std::pair<int32_t, int32_t>> pairs { { -1, d0 } };
    if (record->nHistoryNumber != NO_DATA_INDEX) {
        bool matched = false;
        for (uint32_t i = 0; i < e && !matched; ++i) {
            int32_t h = 0, d = 0, w = 0;
            uint32_t c = 0;
            s.ReadInt(h);
            s.ReadInt(d);
            s.ReadInt(w);
            s.ReadDWORD(c);
            // A list that runs past the frame is refused.
            if (s.IsFailed() || uint64_t(c) * 12 > s.Remaining())
                return -3;
            pairs.back().first = w;
            if (h == record->nHistoryNumber) {
                matched = true;
                break;
            }
            pairs.emplace_back(-1, d);
            s.Skip(size_t(c) * 12);
        }
        if (!matched) {
            WriteCommonLog(nullptr, 100, "!!!!!!!!!!!!!History is not enough,we should do some thing !!!!!!!!!!!!!!!!");
            return -100;
        }
    }
    int flag = 0;
    // Applied from oldest to newest, so (59, 60) comes before (69, 70). The flag turns to 1 after
    // the first pair the buffer accepts and tells it that later ones continue from there.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (record->buffer->SetNextDataIndex(it->first, it->second, flag) == 0)
            flag = 1;
    }
    record->nHistoryNumber = h0;
    return 0;
}

// Drops all buffers of one sender and waits, without a time limit, for those in use. It must not
// be called by a thread that holds one of that sender's records, such as from a delivery inside
// FillWithData, since it would wait for itself.
int IBaseSessionEntity::RemoveCertainRecvBufferHandle(const GlobalID& sender)
{
    std::vector<std::unique_ptr<IBaseRecvBufferManage>> buffers;
    std::vector<std::unique_ptr<CStreamRecvDataAssistant>> assistants;
    for (;;) {
        {
            std::lock_guard g(m_recvLock);
            bool busy = false;
            for (auto& r : m_arrRecvRecords) {
                if (!r->bInUse || !(r->sender == sender))
                    continue;
                if (r->nLockCount > 0) {
                    busy = true;
                    continue;
                }
                // Moved out so that the buffers are destroyed after m_recvLock is released.
                buffers.push_back(std::move(r->buffer));
                assistants.push_back(std::move(r->assistant));
                FreeRecvRecord(*r);
            }
            if (!busy)
                break;
        }
        // Sleeps with the lock released, so the thread using the record can get in to unlock it.
        std::this_thread::sleep_for(std::chrono::milliseconds(DESTROY_WAIT_MS));
    }
    return 0;
}

int IBaseSessionEntity::TickRecvBuffers()
{
    // Held for the whole sweep so that no record is freed meanwhile. Everything CheckoutBufferData
    // calls therefore runs under this lock, and other threads wait in LockRecvRecord until it
    // ends.
    std::lock_guard g(m_recvLock);
    for (auto& r : m_arrRecvRecords)
        if (r->bInUse && r->buffer)
            r->buffer->CheckoutBufferData();
    return 0;
}

int IBaseSessionEntity::PurgeIdleRecvRecords()
{
    // Only every SESSION_PURGE_EVERY_TICKS-th timer tick does the work.
    if (++m_nPurgeTickCount < SESSION_PURGE_EVERY_TICKS)
        return 0;
    m_nPurgeTickCount = 0;
    std::lock_guard g(m_recvLock);
    const uint32_t now = Now();
    for (auto& r : m_arrRecvRecords)
        if (r->bInUse && r->nLockCount == 0 && TickElapsed(now, r->nLastTick) >= SESSION_RECV_IDLE_MS)
            FreeRecvRecord(*r);
    // A few empty slots are kept for reuse. Above five records all free ones go, so seven records
    // with four free shrink to three. Walking backwards keeps the remaining indexes right after
    // each erase.
    if (m_arrRecvRecords.size() > 5) {
        for (size_t i = m_arrRecvRecords.size(); i-- > 0;)
            if (!m_arrRecvRecords[i]->bInUse && m_arrRecvRecords[i]->nLockCount == 0)
                m_arrRecvRecords.erase(m_arrRecvRecords.begin() + int64_t(i));
    }
    return 0;
}

size_t IBaseSessionEntity::RecvRecordCount() const
{
    std::lock_guard g(m_recvLock);
    // Counts records in use, not the free slots kept for later.
    return size_t(std::count_if(m_arrRecvRecords.begin(), m_arrRecvRecords.end(), [](const auto& r) { return r->bInUse; }));
}

// Ends all use of channels, connections, members, receive records and roles before the session is
// deleted. The waits have no time limit, so the calling thread must not hold a channel or receive
// record itself.
int IBaseSessionEntity::SessionEntityDestroyPrepare()
{
    {
        std::lock_guard g(m_channelLock);
        // Set before any wait: LockChannelSendBuffer, LockChannelBlockSender and LockRecvRecord
        // refuse from now on, so the lock counts can only fall.
        m_bDestroying = true;
    }
    for (int ch = 0; ch < SESSION_CHANNEL_COUNT; ++ch) {
        for (;;) {
            {
                std::lock_guard g(m_channelLock);
                if (m_arrChannels[ch].nLockCount == 0) {
                    m_arrChannels[ch].sendBuffer.reset();
                    m_arrChannels[ch].blockSender.reset();
                    break;
                }
            }
            // The mutex is free during the sleep, which lets the holder reach UnlockChannelQuiet.
            std::this_thread::sleep_for(std::chrono::milliseconds(DESTROY_WAIT_MS));
        }
    }
    ReleaseAllCommItems();
    ClearMemberTable();
    for (;;) {
        {
            std::lock_guard g(m_recvLock);
            // A single locked record holds back the whole list, because clearing it deletes every
            // record at once.
            const bool busy = std::any_of(m_arrRecvRecords.begin(), m_arrRecvRecords.end(),
                [](const auto& r) { return r->nLockCount > 0; });
            if (!busy) {
                m_arrRecvRecords.clear();
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(DESTROY_WAIT_MS));
    }
    {
        std::lock_guard g(m_roleLock);
        m_arrRoles.clear();
    }
    KillTimer(TIMER_IDLERECVRECORDS);
    return 0;
}

} // namespace commkernel
