/*
 * Pieces go from FillWithData through PutPiece into a ring of slots picked by item index modulo
 * ring size. A finished item is delivered at once in style 1, otherwise when CheckoutBufferData
 * runs; both go through DeliverInOrder. After storing a piece, FillWithData looks for gaps and may
 * ask the sender to repeat them, and CheckoutBufferData repeats that request while a gap stands.
 * RecvBufferManageInitialize must come first, since it creates the slots. m_lock guards the shared
 * state and is still held during the callbacks.
 */
#include "commkernel/buffermanageblock.h"

#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"
#include "commkernel/sessiondataframe.h"

#include <algorithm>

namespace commkernel {

CBufferManageBlock::CBufferManageBlock(IKernelClock* clock)
    : IMsgQueueManage(clock)
{
}

CBufferManageBlock::~CBufferManageBlock()
{
    // The queue thread works on this object's slots and lock, so it has to end here, before the
    // members are destroyed; the base destructor runs too late for that.
    KillTimer(TIMER_BLOCKRECVBUFFER);
    StopAllThreads();
}

int CBufferManageBlock::RecvBufferManageInitialize(int style, int channel, int resend, const GlobalID& source,
    int extWord, IBufferManageCallback* callback, IBufferManageAssistFunction* assist)
{
    std::lock_guard g(m_lock);
    m_nStyle = std::clamp(style, CHECKBUFFER_STYLE_ACTIVE, CHECKBUFFER_STYLE_PASSIVETHREAD);
    m_nChannel = channel;
    m_bResend = resend == 1;
    m_slots.assign(m_bResend ? 1024 : 512, Slot {});
    // The depth is compared with "more than": without resend one whole high-priority item behind a
    // gap is enough to give the gap up, with resend it takes 129.
    m_nBufferDeep = m_bResend ? 128 : 0;
    m_source = source;
    m_nExtWord = extWord;
    m_callback = callback;
    m_assist = assist;
    if (m_nStyle == CHECKBUFFER_STYLE_PASSIVETHREAD) {
        SetTimer(10, TIMER_BLOCKRECVBUFFER, 1);
        if (StartMessageQueueThread(THREADPRIORITY_TIMECRITICAL) == 0)
            WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
    }
    return 0;
}

int CBufferManageBlock::HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t*, uint32_t,
    const uint8_t*, uint32_t)
{
    if (command == MSGQUEUE_COMMANDID_TIMER && uint32_t(subValue) == TIMER_BLOCKRECVBUFFER)
        CheckoutBufferData();
    return 0;
}

int CBufferManageBlock::FillWithData(const SessionDataPiece& piece)
{
    // Every number of the piece comes from the peer.
    const int64_t total = piece.nBlockTotal;
    const int count = piece.nPieceCount;
    // The count must be the total divided by the piece size, rounded up: 1089 bytes need 2 pieces,
    // and piece 1 may then carry 1 byte. These bounds keep the slot index valid and the copy in
    // PutPiece inside the item's buffer.
    if (piece.nDataIndex < 0 || count < 1 || count > MAX_BLOCK_PIECES || piece.nPieceIndex < 0
        || piece.nPieceIndex >= count || total < 1 || (total + SESSION_PIECE_SIZE - 1) / SESSION_PIECE_SIZE != count
        || piece.nLength > SESSION_PIECE_SIZE
        || int64_t(piece.nPieceIndex) * SESSION_PIECE_SIZE + piece.nLength > total)
        return -50;
    std::lock_guard g(m_lock);
    if (m_slots.empty())
        return -1;
    const int r = PutPiece(piece);
    // The resend check runs for every piece of a newer item, duplicates
    // included: a sender's probe of its newest item reveals a lost tail.
    if (piece.nDataIndex >= m_lastPiece.nDataIndex || !m_bHaveLastPiece) {
        m_lastPiece = piece;
        // Only the addressing is kept. CheckoutBufferData uses this copy after the call has
        // returned, when the caller's bytes may be gone.
        m_lastPiece.pData = nullptr;
        m_lastPiece.nLength = 0;
        m_bHaveLastPiece = true;
    }
    if (r == 0 || r == -10 || r == -3) {
        // A new piece that is not the last of its item only brings up earlier items, as the rest
        // may still be on its way. With item 8 in 3 pieces, piece 0 checks up to item 7 and piece
        // 2 up to item 8. A repeated piece includes its own item.
        const bool own = r != 0 || piece.nPieceIndex == piece.nPieceCount - 1;
        CheckAndRequestResend(piece, own);
    }
    return r;
}

// Stores one checked piece; the caller holds m_lock. The slot goes from empty to gathering to
// complete, and only Deliver empties it again.
int CBufferManageBlock::PutPiece(const SessionDataPiece& piece)
{
    const int count = piece.nPieceCount;
    const int64_t total = piece.nBlockTotal;
    if (piece.nPriority == DATA_PRIORITYLEVEL_HIGH)
        m_bFirstPass = false;
    const int64_t index = piece.nDataIndex;
    if (index < m_nNextDataIndex)
        return -5;
    // Indexes one ring length apart share a slot: with 1024 slots, items 6 and 1030 both use slot
    // 6.
    Slot& slot = m_slots[size_t(index % int64_t(m_slots.size()))];
    if (slot.state == SlotState::COMPLETE) {
        if (slot.nDataIndex == index)
            return -10;
        // The slot still holds a whole item that was not delivered. That item is kept and the new
        // piece refused.
        WriteCommonLog(LOGFILE_FINALERROR, 10000,
            "CBufferManageBlock::FillWithData------Call m_pBufferManageCallback->OnError(ERRORCODE_RECVBUFFER_CHECKDATA_TOOSLOW,NULL,0);");
        if (m_callback)
            m_callback->OnError(ERRORCODE_RECVBUFFER_CHECKDATA_TOOSLOW, nullptr, 0);
        return -100;
    }
    if (index < slot.nDataIndex)
        return -20;
    // A newer item takes over a slot that is still gathering, and the pieces of the older item are
    // lost.
    if (index > slot.nDataIndex || slot.state == SlotState::EMPTY) {
        slot.state = SlotState::GATHERING;
        slot.nDataIndex = index;
        slot.nPriority = piece.nPriority;
        slot.nPieceCount = count;
        slot.nReceived = 0;
        // The buffer gets its full size at once, so pieces can arrive in any order.
        slot.buffer.assign(size_t(total), 0);
        slot.have.assign(size_t(count), false);
    }
    if (slot.state != SlotState::GATHERING)
        return -1;
    if (slot.nPriority != piece.nPriority || slot.nPieceCount != count || int64_t(slot.buffer.size()) != total)
        return -3;
    if (slot.have[size_t(piece.nPieceIndex)])
        return -3;
    slot.have[size_t(piece.nPieceIndex)] = true;
    ++slot.nReceived;
    if (piece.pData && piece.nLength)
        std::copy(piece.pData, piece.pData + piece.nLength,
            slot.buffer.begin() + int64_t(piece.nPieceIndex) * SESSION_PIECE_SIZE);
    if (slot.nReceived < slot.nPieceCount)
        return 0;
    slot.state = SlotState::COMPLETE;
    m_nHighestIndex = std::max(m_nHighestIndex, index);
    // Unless SetNextDataIndex chose a start, the first item to become whole sets it: if that is
    // item 500, pieces of item 499 are refused as old from then on.
    if (m_nNextDataIndex == NO_DATA_INDEX)
        m_nNextDataIndex = index;
    if (slot.nPriority == DATA_PRIORITYLEVEL_HIGH) {
        // Kept sorted, because DeliverInOrder jumps to the front entry as the oldest whole
        // high-priority item.
        m_highPriority.insert(std::upper_bound(m_highPriority.begin(), m_highPriority.end(), index), index);
    }
    if (m_nStyle == CHECKBUFFER_STYLE_ACTIVE)
        DeliverInOrder(m_nHighestIndex);
    return 0;
}

bool CBufferManageBlock::IsComplete(int64_t index) const
{
    const Slot& slot = m_slots[size_t(index % int64_t(m_slots.size()))];
    return slot.state == SlotState::COMPLETE && slot.nDataIndex == index;
}

int CBufferManageBlock::CheckAndRequestResend(const SessionDataPiece& piece, bool includeOwn)
{
    if (!m_bResend)
        return -5;
    if (!m_assist)
        return -10;
    if (m_nNextDataIndex == NO_DATA_INDEX)
        return -15;
    const int64_t upTo = includeOwn ? int64_t(piece.nDataIndex) : int64_t(piece.nDataIndex) - 1;
    if (m_nNextDataIndex > upTo)
        return -20;
    // Never look further back than the slot ring reaches.
    const int64_t from = std::max<int64_t>(m_nNextDataIndex, upTo - int64_t(m_slots.size()) + 1);
    std::vector<std::pair<int64_t, int64_t>> runs;
    bool open = false;
    // The loop runs until one run too many has opened, so the last run that is kept has its full
    // length; the extra one is cut below. With items 5, 6 and 9 missing, the runs are (5,2) and
    // (9,1).
    for (int64_t i = from; i <= upTo && int(runs.size()) <= MAX_RESEND_RUNS; ++i) {
        if (IsComplete(i)) {
            open = false;
            continue;
        }
        if (open) {
            ++runs.back().second;
        } else {
            runs.emplace_back(i, 1);
            open = true;
        }
    }
    if (runs.empty())
        return 0;
    if (int(runs.size()) > MAX_RESEND_RUNS)
        runs.resize(MAX_RESEND_RUNS);
    std::vector<uint8_t> request;
    // Five words of header, then first index and length for each run: two runs make nine words.
    AppendBE32(request, uint32_t(m_source.nUnitType));
    AppendBE32(request, uint32_t(m_source.nClusterID));
    AppendBE32(request, uint32_t(m_source.nUnitID));
    AppendBE32(request, uint32_t(m_nChannel));
    AppendBE32(request, uint32_t(runs.size()));
    for (const auto& [first, length] : runs) {
        AppendBE32(request, uint32_t(first));
        AppendBE32(request, uint32_t(length));
    }
    const uint32_t now = Clock()->NowMs();
    const int r = m_assist->SendResendRequest(TickElapsed(now, m_nLastAcceptedRequest),
        TickElapsed(now, m_nLastRequestAttempt), m_source, piece.nSenderIndex, piece.nCommItemRecord, piece.nWord7,
        piece.nWord8, piece.nWord13, request.data(), uint32_t(request.size()));
    if (r == 0)
        m_nLastAcceptedRequest = now;
    // Noted even when the request was not accepted, so the retry interval in CheckoutBufferData
    // counts from the last attempt.
    m_nLastRequestAttempt = now;
    return r;
}

void CBufferManageBlock::Deliver(Slot& slot)
{
    m_bDelivered = true;
    // The callback reads the slot's own buffer, which is cleared right afterwards; a consumer that
    // needs the bytes longer must copy them. Without a callback the item is dropped.
    if (m_callback)
        m_callback->OnCompleteData(slot.buffer.data(), uint32_t(slot.buffer.size()), m_nChannel, slot.nPriority,
            m_source, m_nExtWord);
    if (slot.nPriority == DATA_PRIORITYLEVEL_HIGH) {
        // A delivered item left in this list would still count towards the depth and could pull
        // the expected index back.
        auto it = std::find(m_highPriority.begin(), m_highPriority.end(), slot.nDataIndex);
        if (it != m_highPriority.end())
            m_highPriority.erase(it);
    }
    slot.state = SlotState::EMPTY;
    slot.nReceived = 0;
    slot.have.clear();
    slot.buffer.clear();
}

void CBufferManageBlock::DeliverInOrder(int64_t limit)
{
    if (m_nNextDataIndex == NO_DATA_INDEX)
        return;
    // The stop flag is read between items, so stopping does not wait for the whole backlog.
    while (m_nNextDataIndex <= limit && !IsStopRequested()) {
        Slot& slot = m_slots[size_t(m_nNextDataIndex % int64_t(m_slots.size()))];
        if (slot.state == SlotState::COMPLETE && slot.nDataIndex == m_nNextDataIndex) {
            Deliver(slot);
            ++m_nNextDataIndex;
            continue;
        }
        // Until a high-priority piece has been seen, a gap is stepped over one index at a time.
        if (m_bFirstPass) {
            ++m_nNextDataIndex;
            continue;
        }
        if (int(m_highPriority.size()) <= m_nBufferDeep || m_highPriority.empty())
            break;
        WriteCommonLog(LOGFILE_BLOCKRECVERROR, 9999,
            "Lost Data-----CHECKBUFFER_STYLE_PASSIVE OR PASSIVETHREAD--m_nNextDataIndex=%d and New_m_nNextDataIndex=%d--m_nBufferDeep=%d",
            int(m_nNextDataIndex), int(m_highPriority.front()), m_nBufferDeep);
        // With depth 0, item 10 missing and item 12 whole and high-priority, the index goes from
        // 10 straight to 12, past item 11 as well.
        m_nNextDataIndex = m_highPriority.front();
    }
}

int CBufferManageBlock::CheckoutBufferData()
{
    std::lock_guard g(m_lock);
    if (m_nStyle == CHECKBUFFER_STYLE_ACTIVE)
        return -5;
    if (m_nNextDataIndex == NO_DATA_INDEX || m_nNextDataIndex > m_nHighestIndex)
        return 0;
    DeliverInOrder(m_nHighestIndex);
    // Delivery has stopped at a gap that the newest piece shows to be real, so the request is
    // repeated, but not sooner than the retry interval after the last attempt.
    if (m_bHaveLastPiece && m_nNextDataIndex <= m_lastPiece.nDataIndex
        && TickElapsed(Clock()->NowMs(), m_nLastRequestAttempt) >= RESEND_RETRY_MS)
        CheckAndRequestResend(m_lastPiece, true);
    return 0;
}

int CBufferManageBlock::SetNextDataIndex(int previous, int next, int force)
{
    std::lock_guard g(m_lock);
    // Once data went out, the index never moves back: what was delivered
    // would be expected (and delivered) again.
    if (m_bDelivered && m_nNextDataIndex != NO_DATA_INDEX && next < m_nNextDataIndex)
        return -10;
    // With no expected index or no previous one given, `next` is taken as it is, even if lower, as
    // long as nothing was delivered.
    if (m_nNextDataIndex == NO_DATA_INDEX || previous == NO_DATA_INDEX) {
        m_nNextDataIndex = next;
        return 0;
    }
    if (!force) {
        // Expecting 10, a call with previous 9 and next 20 moves to 20, while previous 5 is
        // refused because items 6 to 9 are not accounted for by it.
        if (previous < m_nNextDataIndex - 1 || m_nNextDataIndex >= next)
            return -10;
        m_nNextDataIndex = next;
    } else if (m_nNextDataIndex < next) {
        m_nNextDataIndex = next;
    }
    return 0;
}

} // namespace commkernel
