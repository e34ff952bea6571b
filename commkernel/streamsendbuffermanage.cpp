#include "streamsendbuffermanage.h"

#include "bytestream.h"
#include "framedefs.h"

#include <algorithm>

namespace commkernel {

int CStreamSendBufferManage::SendBufferManageInitialize(const GlobalID& own, ISendDataManageComponent* entity,
    int transferType, int registrationIndex, int registrationCheckNum, const SessionID& sessionID, int channel, int,
    int memberIndex)
{
    if (transferType < 1 || transferType > 3)
        return -1;
    m_own = own;
    m_entity = entity;
    m_nTransferType = transferType;
    m_nRegistrationIndex = registrationIndex;
    m_nRegistrationCheckNum = registrationCheckNum;
    m_sessionID = sessionID;
    m_nChannel = channel;
    m_nMemberIndex = memberIndex;
    return 0;
}

bool CStreamSendBufferManage::BeginFrame(std::vector<uint8_t>& frame, const std::vector<MemberEntry>& dests,
    const uint8_t* extra, uint32_t extraLength, bool ownSenderPart) const
{
    const uint64_t size = FRAME_HEADER_SIZE + 16 + 4 + 16ull * dests.size() + 4 + extraLength + (ownSenderPart ? 20 : 0);
    if (size > SESSION_FRAME_BUFFER)
        return false;
    frame.assign(FRAME_HEADER_SIZE, 0);
    for (int w : m_sessionID.w)
        AppendBE32(frame, uint32_t(w));
    AppendDestList(frame, dests);
    AppendBE32(frame, extraLength);
    if (extra && extraLength)
        frame.insert(frame.end(), extra, extra + extraLength);
    if (ownSenderPart) {
        AppendBE32(frame, uint32_t(m_own.nUnitType));
        AppendBE32(frame, uint32_t(m_own.nClusterID));
        AppendBE32(frame, uint32_t(m_own.nUnitID));
        AppendBE32(frame, uint32_t(m_nChannel));
        AppendBE32(frame, SESSIONDATA_KIND_DATA);
    }
    return true;
}

int CStreamSendBufferManage::FinishAndSend(std::vector<uint8_t>& frame, const std::vector<MemberSendItem>& members)
{
    if (frame.size() > SESSION_FRAME_BUFFER)
        return -7;
    const uint32_t payload = uint32_t(frame.size() - FRAME_HEADER_SIZE);
    const uint32_t words[20] = { FRAME_MAGIC, 66, 66 + FRAME_MAGIC, 66 + FRAME_MAGIC - 80, FRAMECLASS_SESSIONDATA, 1,
        0, uint32_t(m_nRegistrationIndex), uint32_t(m_nRegistrationCheckNum), uint32_t(m_sessionID.w[0]),
        uint32_t(m_sessionID.w[1]), uint32_t(m_sessionID.w[2]), uint32_t(m_sessionID.w[3]), uint32_t(m_nChannel),
        m_nSendCounter, uint32_t(m_own.nUnitType), uint32_t(m_own.nClusterID), uint32_t(m_own.nUnitID),
        uint32_t(m_nMemberIndex), payload };
    for (int i = 0; i < 20; ++i)
        StoreBE32(frame.data() + 4 * i, words[i]);
    ++m_nSendCounter;
    if (!m_entity)
        return -100;
    return m_entity->SendFrameToMembers(members, 0, 0, frame.data(), uint32_t(frame.size()), nullptr) == 0 ? 0 : -100;
}

uint32_t CStreamSendBufferManage::PutStreamData(uint32_t messageWord, const uint8_t* data, uint32_t length,
    const uint8_t* extra, uint32_t extraLength, const std::vector<MemberEntry>& dests,
    const std::vector<MemberSendItem>& members)
{
    if (length > MAX_STREAM_MESSAGE || (m_nTransferType != 1 && m_nTransferType != 2))
        return 0;
    std::lock_guard g(m_queueLock);
    std::vector<uint8_t> stream;
    stream.reserve(length + 4);
    AppendBE32(stream, messageWord);
    if (data && length)
        stream.insert(stream.end(), data, data + length);
    size_t offset = 0;
    bool first = true;
    while (offset < stream.size()) {
        const size_t n = std::min<size_t>(SESSION_PIECE_SIZE, stream.size() - offset);
        std::vector<uint8_t> frame;
        if (!BeginFrame(frame, dests, extra, extraLength, true))
            return 0;
        AppendBE32(frame, first ? 1 : 0);
        AppendBE32(frame, m_nSendCounter);
        if (first)
            AppendBE32(frame, uint32_t(stream.size()));
        frame.insert(frame.end(), stream.begin() + int64_t(offset), stream.begin() + int64_t(offset + n));
        // A receiver that misses a piece resynchronises at the next message.
        FinishAndSend(frame, members);
        offset += n;
        first = false;
    }
    return length;
}

int CStreamSendBufferManage::PutBlockData(uint32_t word, const uint8_t* data, uint32_t length, const uint8_t* extra,
    uint32_t extraLength, int priority, const std::vector<MemberEntry>& dests,
    const std::vector<MemberSendItem>& members)
{
    if (m_nTransferType != 3)
        return -5;
    std::lock_guard g(m_queueLock);
    const uint64_t total = uint64_t(length) + 4;
    const uint32_t count = uint32_t((total + SESSION_PIECE_SIZE - 1) / SESSION_PIECE_SIZE);
    if (count > 1024)
        return -5;
    std::vector<uint8_t> stream;
    stream.reserve(size_t(total));
    AppendBE32(stream, word);
    if (data && length)
        stream.insert(stream.end(), data, data + length);
    int result = 0;
    for (uint32_t v = 0; v < count; ++v) {
        std::vector<uint8_t> frame;
        if (!BeginFrame(frame, dests, extra, extraLength, true))
            return -100;
        AppendBE32(frame, uint32_t(priority));
        AppendBE32(frame, uint32_t(total));
        AppendBE32(frame, m_nGlobalDataIndex);
        AppendBE32(frame, count);
        AppendBE32(frame, v);
        const size_t offset = size_t(v) * SESSION_PIECE_SIZE;
        const size_t n = std::min<size_t>(SESSION_PIECE_SIZE, stream.size() - offset);
        frame.insert(frame.end(), stream.begin() + int64_t(offset), stream.begin() + int64_t(offset + n));
        if (FinishAndSend(frame, members) != 0)
            result = -100;
    }
    ++m_nGlobalDataIndex;
    return result;
}

int CStreamSendBufferManage::SendOneFrameData(const uint8_t* tail, uint32_t tailLength, const uint8_t* extra,
    uint32_t extraLength, const std::vector<MemberEntry>& dests, const std::vector<MemberSendItem>& members)
{
    if (m_nChannel != 0)
        return -100;
    std::lock_guard g(m_queueLock);
    std::vector<uint8_t> frame;
    if (!BeginFrame(frame, dests, extra, extraLength, false))
        return -100;
    if (tail && tailLength)
        frame.insert(frame.end(), tail, tail + tailLength);
    return FinishAndSend(frame, members);
}

} // namespace commkernel
