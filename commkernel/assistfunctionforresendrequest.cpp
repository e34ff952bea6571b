/*
 * Keeps sent or relayed frames in two rings and serves resends from them. A record, found by data
 * index modulo 1024, tells where the item's pieces begin in the second ring, which is filled in
 * order of arrival. New items overwrite old ones without clearing what pointed to them, so readers
 * compare the index stored in a record or slot before using it. On a relay, the same store shows
 * which items are incomplete, and runs of these are requested from the source.
 */
#include "commkernel/assistfunctionforresendrequest.h"

#include "commkernel/bytestream.h"
#include "commkernel/kernelclock.h"
#include "commkernel/kernellog.h"
#include "commkernel/sessiondataframe.h"

#include <algorithm>

namespace commkernel {

// Must run before anything is stored: until then both rings are empty vectors, which the public
// methods that use them treat as nothing held.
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

// Maps an index to a ring position from 0 to count - 1. In C++ the rest takes the sign of the
// value: -1 % 1024 is -1, which becomes 1023 here.
size_t CAssistFunctionForResendRequest::Modulo(int32_t value, int32_t count)
{
    // Indices from peers may be negative: never index with a negative rest.
    const int64_t r = int64_t(value) % count;
    return size_t(r < 0 ? r + count : r);
}

int CAssistFunctionForResendRequest::StorePreparedData(int32_t dataIndex, int32_t pieceCount, int32_t pieceIndex,
    const uint8_t* frame, uint32_t length, const std::vector<MemberSendItem>& dests)
{
    // The minimum of 24 bytes covers header words 0 to 5; SendPiece later overwrites word 5, bytes
    // 20 to 23, in the stored copy.
    if (m_records.empty() || pieceCount < 1 || pieceCount > PIECE_SLOTS || pieceIndex < 0 || pieceIndex >= pieceCount
        || !frame || length < 24)
        return -50;
    Record& r = m_records[Modulo(dataIndex, RECORD_COUNT)];
    // Items 976 and 2000 share record 976. Once 2000 is there, a late piece of 976 is refused, so
    // old data cannot push out newer data.
    if (r.nDataIndexSrc != NO_DATA_INDEX && dataIndex < r.nDataIndexSrc)
        return -5;
    // The first piece to arrive, whichever it is, reserves consecutive places for the whole item.
    // With the counter at 1022 and four pieces these are 1022, 1023, 0 and 1. Pieces may then come
    // in any order. The counter may overflow, since 1024 divides its range evenly.
    if (dataIndex != r.nDataIndexSrc) {
        r.nDataIndexSrc = dataIndex;
        r.nFirstPiecePos = int32_t(m_nPieceCounter % PIECE_SLOTS);
        r.nSplitCount = pieceCount;
        r.dests = dests;
        m_nPieceCounter += uint32_t(pieceCount);
    }
    // The reservation is fixed by the first piece; a different count later would reach into the
    // places of the next item.
    if (pieceCount != r.nSplitCount)
        return -50;
    PieceSlot& p = m_pieces[Modulo(r.nFirstPiecePos + pieceIndex, PIECE_SLOTS)];
    // A duplicate leaves the slot untouched, so its send count is not set back to 1.
    if (p.nDataIndex == dataIndex && p.nPieceIndex == pieceIndex)
        return -10;
    p.nDataIndex = dataIndex;
    p.nPieceIndex = pieceIndex;
    // The first sending counts as 1, so the first resend carries 2.
    p.nResendCount = 1;
    p.frame.assign(frame, frame + length);
    return 0;
}

bool CAssistFunctionForResendRequest::IsComplete(int32_t dataIndex) const
{
    const Record& r = m_records[Modulo(dataIndex, RECORD_COUNT)];
    if (r.nDataIndexSrc != dataIndex || r.nSplitCount < 1)
        return false;
    // A matching record is not enough: its slots may have been reused by later items while the
    // record itself survived. Each slot has to name both this item and the expected piece.
    for (int32_t v = 0; v < r.nSplitCount; ++v) {
        const PieceSlot& p = m_pieces[Modulo(r.nFirstPiecePos + v, PIECE_SLOTS)];
        if (p.nDataIndex != dataIndex || p.nPieceIndex != v)
            return false;
    }
    return true;
}

// The gap check runs before the new frame is stored and covers only items before it, so missing
// pieces of the newest item are not asked for until a later item arrives.
int CAssistFunctionForResendRequest::PrepareDataAndCheckLost(int32_t dataIndex, int32_t pieceCount,
    int32_t pieceIndex, const uint8_t* frame, uint32_t length, const std::vector<MemberSendItem>& dests,
    const ResendRequestRoute& route, uint32_t now)
{
    // Numbers from a peer may be anything: only sound ones take part in
    // the gap check.
    if (m_records.empty() || dataIndex < 0)
        return StorePreparedData(dataIndex, pieceCount, pieceIndex, frame, length, dests) == 0 ? 0 : -1;
    int runCount = 0;
    if (route.face) {
        m_route = route;
        m_bHaveRoute = true;
    }
    // Checking starts at the first item seen; what the source sent before that is not requested.
    if (m_nNextCheck == NO_DATA_INDEX)
        m_nNextCheck = dataIndex;
    if (dataIndex > m_nNextCheck) {
        // Bounds the work after a jump: with the check at 10 and item 200 arriving, it moves to 72
        // and items 10 to 71 are given up.
        if (dataIndex - m_nNextCheck > MAX_CHECK_LAG)
            m_nNextCheck = dataIndex - MAX_CHECK_LAG;
        // The items seen whole from the oldest on need no more looks.
        while (m_nNextCheck < dataIndex && IsComplete(int32_t(m_nNextCheck)))
            ++m_nNextCheck;
        std::vector<std::pair<int32_t, int32_t>> runs;
        // Incomplete items do not move m_nNextCheck, so they are looked at again with later items
        // until they are filled or fall out of the lag.
        for (int64_t i = m_nNextCheck; i < dataIndex; ++i) {
            if (!IsComplete(int32_t(i)))
                AddToRuns(runs, int32_t(i));
        }
        if (!runs.empty() && route.face) {
            AskSource(runs, now);
            runCount = int(runs.size());
        }
    }
    // Kept also when it fills an old gap (a piece sent again on request):
    // the gap is then closed, and receivers can ask this relay for it.
    StorePreparedData(dataIndex, pieceCount, pieceIndex, frame, length, dests);
    return runCount;
}

// Expects indices in ascending order: 5, 6, 9 give the runs (5,2) and (9,1). The sum is taken in
// 64 bits because the end of a run can lie just past INT32_MAX.
void CAssistFunctionForResendRequest::AddToRuns(std::vector<std::pair<int32_t, int32_t>>& runs, int32_t index)
{
    if (!runs.empty() && int64_t(runs.back().first) + runs.back().second == index)
        ++runs.back().second;
    else
        runs.emplace_back(index, 1);
}

// The request is five big-endian words (source identity, channel, number of runs) followed by two
// per run, so two runs make 36 bytes. Needs a route to be set, as m_route.face is used unchecked.
void CAssistFunctionForResendRequest::AskSource(const std::vector<std::pair<int32_t, int32_t>>& runs, uint32_t now)
{
    std::vector<uint8_t> request;
    AppendBE32(request, uint32_t(m_source.nUnitType));
    AppendBE32(request, uint32_t(m_source.nClusterID));
    AppendBE32(request, uint32_t(m_source.nUnitID));
    AppendBE32(request, uint32_t(m_nModuleID));
    AppendBE32(request, uint32_t(runs.size()));
    for (const auto& [first, count] : runs) {
        AppendBE32(request, uint32_t(first));
        AppendBE32(request, uint32_t(count));
    }
    // Both elapsed times are taken before the ticks change. A refused request renews only the
    // attempt tick, so the face can tell time since success from time since the last try.
    const int r = m_route.face->SendResendRequest(TickElapsed(now, m_nLastAcceptedRequest),
        TickElapsed(now, m_nLastRequestAttempt), m_source, m_route.nRecordIndexHint, m_route.nCommItemRecordIndex,
        m_route.nWord7, m_route.nWord8, m_route.nWord13, request.data(), uint32_t(request.size()));
    if (r == 0)
        m_nLastAcceptedRequest = now;
    m_nLastRequestAttempt = now;
}

int CAssistFunctionForResendRequest::AskSourceForMissing(const std::vector<std::pair<int32_t, int32_t>>& wanted,
    uint32_t now)
{
    if (!m_bHaveRoute || m_records.empty())
        return 0;
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (const auto& [first, count] : wanted) {
        // Never more than the gap check itself would look at.
        const int64_t end = int64_t(first) + std::clamp<int64_t>(count, 0, MAX_CHECK_LAG);
        // Negative indices are skipped, not shifted: first -5 with count 10 checks 0 to 4.
        for (int64_t i = std::max<int64_t>(first, 0); i < end && i <= INT32_MAX; ++i) {
            if (!IsComplete(int32_t(i)))
                AddToRuns(runs, int32_t(i));
        }
    }
    if (!runs.empty())
        AskSource(runs, now);
    return int(runs.size());
}

int CAssistFunctionForResendRequest::CheckAndGetCertainSendDestArrayInfo(const std::vector<MemberSendItem>& dests,
    const GlobalID& id)
{
    for (size_t i = 0; i < dests.size(); ++i)
        if (dests[i].id == id)
            return int(i);
    return -100;
}

// Changes the stored frame in place, so the count goes on rising over later resends. The frame
// must hold at least 24 bytes, which StorePreparedData ensures.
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
    // The limit is tested between items, so an item once begun is not cut off: with five-piece
    // items the loop ends after three, at 15 frames. As the caller owns `sent`, several runs can
    // share one limit.
    for (int32_t i = 0; i < count && sent <= MAX_RESENDS_PER_REQUEST; ++i) {
        const int64_t wanted = int64_t(first) + i;
        if (wanted > INT32_MAX)
            break;
        const int32_t index = int32_t(wanted);
        Record& r = m_records[Modulo(index, RECORD_COUNT)];
        WriteCommonLog(LOGFILE_BLOCKRESENDACTION, 5600,
            "&&&& DoActionResendData--m_ArrayPreparedDataInfoByGlobalSrc[%d].nDataIndexSrc=%d and nDataIndexSrcLocal=%d and m_nModuleID=%d",
            int(Modulo(index, RECORD_COUNT)), r.nDataIndexSrc, index, m_nModuleID);
        // The record belongs to another item or was never filled; the remaining items are still
        // tried.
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
            // The item was not addressed to this requester, so it is not given to it.
            if (found < 0)
                continue;
            to.push_back(r.dests[size_t(found)]);
        }
        WriteCommonLog(LOGFILE_BLOCKRESENDACTION, 5600,
            "&&&& CAssistFunctionForResendRequest::DoActionResendData--nSplitCount=%d and nIndexValueOfPrepareData=%d",
            r.nSplitCount, r.nFirstPiecePos);
        for (int32_t v = 0; v < r.nSplitCount; ++v) {
            PieceSlot& p = m_pieces[Modulo(r.nFirstPiecePos + v, PIECE_SLOTS)];
            // Overwritten pieces are skipped one by one; those still held go out.
            if (p.nDataIndex != index || p.frame.empty())
                continue;
            WriteCommonLog(LOGFILE_BLOCKRESENDACTION, 5600, "&&&& CAssistFunctionForResendRequest::DoActionResendData--Call SendData");
            SendPiece(p, to);
            ++sent;
        }
    }
    return 0;
}

// Goes to all the recorded destinations, unlike DoActionResendData, which picks the requester.
// True means the piece was held, not that sending succeeded.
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
