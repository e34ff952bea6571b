#include "commkernel/assistfunctionforresendrequest.h"

#include "commkernel/bytestream.h"
#include "commkernel/kernellog.h"

namespace commkernel {

int CAssistFunctionForResendRequest::ResendAssistInitialize(int channel, const GlobalID& source,
    ISendDataManageComponent* entity)
{
    m_nModuleID = channel;
    m_source = source;
    m_entity = entity;
    m_records.assign(RECORD_COUNT, Record {});
    m_pieces.assign(PIECE_SLOTS, PieceSlot {});
    m_nPieceCounter = 0;
    return 0;
}

size_t CAssistFunctionForResendRequest::Modulo(int32_t value, int32_t count)
{
    // Indices from peers may be negative: never index with a negative rest.
    const int64_t r = int64_t(value) % count;
    return size_t(r < 0 ? r + count : r);
}

int CAssistFunctionForResendRequest::StorePreparedData(int32_t dataIndex, int32_t pieceCount, int32_t pieceIndex,
    const uint8_t* frame, uint32_t length, const std::vector<MemberSendItem>& dests)
{
    if (m_records.empty() || pieceCount < 1 || pieceCount > PIECE_SLOTS || pieceIndex < 0 || pieceIndex >= pieceCount
        || !frame || length < 24)
        return -50;
    Record& r = m_records[Modulo(dataIndex, RECORD_COUNT)];
    if (r.nDataIndexSrc != NO_DATA_INDEX && dataIndex < r.nDataIndexSrc)
        return -5;
    if (dataIndex != r.nDataIndexSrc) {
        r.nDataIndexSrc = dataIndex;
        r.nFirstPiecePos = int32_t(m_nPieceCounter % PIECE_SLOTS);
        r.nSplitCount = pieceCount;
        r.dests = dests;
        m_nPieceCounter += uint32_t(pieceCount);
    }
    if (pieceCount != r.nSplitCount)
        return -50;
    PieceSlot& p = m_pieces[Modulo(r.nFirstPiecePos + pieceIndex, PIECE_SLOTS)];
    if (p.nDataIndex == dataIndex && p.nPieceIndex == pieceIndex)
        return -10;
    p.nDataIndex = dataIndex;
    p.nPieceIndex = pieceIndex;
    p.nResendCount = 1;
    p.frame.assign(frame, frame + length);
    return 0;
}

int CAssistFunctionForResendRequest::CheckAndGetCertainSendDestArrayInfo(const std::vector<MemberSendItem>& dests,
    const GlobalID& id)
{
    for (size_t i = 0; i < dests.size(); ++i)
        if (dests[i].id == id)
            return int(i);
    return -100;
}

int CAssistFunctionForResendRequest::SendPiece(PieceSlot& slot, const std::vector<MemberSendItem>& to)
{
    ++slot.nResendCount;
    // Header word 5: how often this frame has been sent.
    StoreBE32(slot.frame.data() + 4 * 5, slot.nResendCount);
    return m_entity ? m_entity->SendFrameToMembers(to, 0, 0, slot.frame.data(), uint32_t(slot.frame.size()), nullptr)
                    : -100;
}

int CAssistFunctionForResendRequest::DoActionResendData(int32_t first, const GlobalID& requester, int32_t count,
    int& sent)
{
    WriteCommonLog(LOGFILE_BLOCKRESENDACTION, 5600,
        "&&&& CAssistFunctionForResendRequest::DoActionResendData--GlobalIDDest(%d,%d,%d) and nDataIndexSrcBegin=%d and nDataCount=%d",
        requester.nUnitType, requester.nClusterID, requester.nUnitID, first, count);
    if (m_records.empty() || count <= 0)
        return 0;
    // A run never asks for more than the store can hold.
    if (count > RECORD_COUNT)
        count = RECORD_COUNT;
    for (int32_t i = 0; i < count && sent <= MAX_RESENDS_PER_REQUEST; ++i) {
        const int64_t wanted = int64_t(first) + i;
        if (wanted > INT32_MAX)
            break;
        const int32_t index = int32_t(wanted);
        Record& r = m_records[Modulo(index, RECORD_COUNT)];
        WriteCommonLog(LOGFILE_BLOCKRESENDACTION, 5600,
            "&&&& DoActionResendData--m_ArrayPreparedDataInfoByGlobalSrc[%d].nDataIndexSrc=%d and nDataIndexSrcLocal=%d and m_nModuleID=%d",
            int(Modulo(index, RECORD_COUNT)), r.nDataIndexSrc, index, m_nModuleID);
        if (r.nDataIndexSrc != index)
            continue;
        // A sender with one peer (a member towards its server) lists no
        // destinations: the requester is that peer.
        std::vector<MemberSendItem> to;
        if (!r.dests.empty()) {
            const int found = CheckAndGetCertainSendDestArrayInfo(r.dests, requester);
            WriteCommonLog(LOGFILE_BLOCKRESENDACTION, 5600,
                "&&&& CAssistFunctionForResendRequest::DoActionResendData--Call CheckAndGetCertainSendDestArrayInfo return=%d",
                found);
            if (found < 0)
                continue;
            to.push_back(r.dests[size_t(found)]);
        }
        WriteCommonLog(LOGFILE_BLOCKRESENDACTION, 5600,
            "&&&& CAssistFunctionForResendRequest::DoActionResendData--nSplitCount=%d and nIndexValueOfPrepareData=%d",
            r.nSplitCount, r.nFirstPiecePos);
        for (int32_t v = 0; v < r.nSplitCount; ++v) {
            PieceSlot& p = m_pieces[Modulo(r.nFirstPiecePos + v, PIECE_SLOTS)];
            if (p.nDataIndex != index || p.frame.empty())
                continue;
            WriteCommonLog(LOGFILE_BLOCKRESENDACTION, 5600, "&&&& CAssistFunctionForResendRequest::DoActionResendData--Call SendData");
            SendPiece(p, to);
            ++sent;
        }
    }
    return 0;
}

bool CAssistFunctionForResendRequest::ResendLastPiece(int32_t dataIndex)
{
    if (m_records.empty())
        return false;
    Record& r = m_records[Modulo(dataIndex, RECORD_COUNT)];
    if (r.nDataIndexSrc != dataIndex || r.nSplitCount < 1)
        return false;
    PieceSlot& p = m_pieces[Modulo(r.nFirstPiecePos + r.nSplitCount - 1, PIECE_SLOTS)];
    if (p.nDataIndex != dataIndex || p.frame.empty())
        return false;
    SendPiece(p, r.dests);
    return true;
}

} // namespace commkernel
