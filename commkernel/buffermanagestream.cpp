/*
 * FillWithData passes a frame to Accept, which checks its sequence number and queues its bytes, or
 * on a reliable stream holds an early frame in a sorted map. DrainHeld feeds held frames to Accept
 * once they are due. CheckoutBufferData empties the queue into the callback. m_lock guards the
 * queue, the map and the expected number, but is not held during callbacks.
 */
#include "commkernel/buffermanagestream.h"

#include "commkernel/sessiondataframe.h"

namespace commkernel {

CBufferManageStream::CBufferManageStream(IBufferManageCallback* callback, int channel, const GlobalID& source,
    int extWord, bool reliable)
    : m_callback(callback)
    , m_nChannel(channel)
    , m_source(source)
    , m_nExtWord(extWord)
    , m_bReliable(reliable)
{
}

int CBufferManageStream::Accept(int64_t seq, bool start, const uint8_t* data, uint32_t length)
{
    bool gap = false;
    if (m_nNextDataIndex == NO_DATA_INDEX) {
        if (!start)
            return -4;
    } else if (seq < m_nNextDataIndex) {
        return -1;
    } else if (seq > m_nNextDataIndex || m_bWaitStart) {
        // Expecting 5, frame 7 without start flag is dropped and 8 is expected; frame 8 without
        // the flag is dropped too, though in sequence. A starting frame 9 is then taken and marked
        // as following a gap.
        if (!start) {
            m_bWaitStart = true;
            m_nNextDataIndex = seq + 1;
            return -30;
        }
        gap = true;
    }
    // Refused before the expected number changes, so the same frame can still be taken later.
    if (m_nPending + length > MAX_PENDING)
        return -2;
    m_bWaitStart = false;
    m_nNextDataIndex = seq + 1;
    Chunk c;
    c.bGapBefore = gap;
    if (data && length)
        c.bytes.assign(data, data + length);
    m_nPending += c.bytes.size();
    // An empty frame is queued as well, so its gap mark still reaches the consumer.
    m_chunks.push_back(std::move(c));
    return 0;
}

// Works from the lowest held number up; the caller holds m_lock. Each round removes a frame or
// returns, so the loop ends.
void CBufferManageStream::DrainHeld()
{
    while (!m_held.empty()) {
        auto it = m_held.begin();
        if (it->first < m_nNextDataIndex) {
            m_nHeldBytes -= it->second.bytes.size();
            m_held.erase(it);
            continue;
        }
        // Too much held: give the gap up and go on from the oldest frame.
        const bool overflow = m_held.size() > MAX_HELD_FRAMES || m_nHeldBytes > MAX_PENDING;
        if (it->first != m_nNextDataIndex && !overflow)
            return;
        HeldFrame f = std::move(it->second);
        const int64_t seq = it->first;
        m_nHeldBytes -= f.bytes.size();
        m_held.erase(it);
        Accept(seq, f.bStart, f.bytes.data(), uint32_t(f.bytes.size()));
    }
}

int CBufferManageStream::FillWithData(const SessionDataPiece& piece)
{
    if (piece.nCounter < 0)
        return -10;
    if (piece.nLength > MAX_FRAME)
        return -2;
    std::lock_guard g(m_lock);
    const int64_t seq = piece.nCounter;
    const bool start = piece.nStartFlag == 1;
    // The sender's socket acknowledged every frame that reached us, so a
    // reliable stream keeps what it cannot take yet rather than refuse it.
    if (m_bReliable && (m_nNextDataIndex == NO_DATA_INDEX ? !start : seq > m_nNextDataIndex)) {
        if (m_held.count(seq))
            return -1;
        HeldFrame f;
        f.bStart = start;
        if (piece.pData && piece.nLength)
            f.bytes.assign(piece.pData, piece.pData + piece.nLength);
        m_nHeldBytes += f.bytes.size();
        m_held.emplace(seq, std::move(f));
        DrainHeld();
        // 0 here also means held: expecting 5, frames 7 and 6 wait, and frame 5 then releases both
        // in order.
        return 0;
    }
    const int r = Accept(seq, start, piece.pData, piece.nLength);
    if (r == 0 && m_bReliable)
        DrainHeld();
    return r;
}

int CBufferManageStream::CheckoutBufferData()
{
    std::deque<Chunk> chunks;
    {
        std::lock_guard g(m_lock);
        // The whole queue is taken in one step, so frames can keep arriving while the consumer
        // works through it.
        chunks.swap(m_chunks);
        m_nPending = 0;
    }
    for (const auto& c : chunks) {
        if (!m_callback)
            continue;
        // Reported before the bytes, so the consumer drops its half-read message first.
        if (c.bGapBefore)
            m_callback->OnStreamGap();
        if (!c.bytes.empty())
            m_callback->OnCompleteData(c.bytes.data(), uint32_t(c.bytes.size()), m_nChannel, -1, m_source, m_nExtWord);
    }
    return 0;
}

int CBufferManageStream::SetNextDataIndex(int previous, int next, int force)
{
    std::lock_guard g(m_lock);
    // The index never moves back over frames already taken.
    if (m_nNextDataIndex != NO_DATA_INDEX && next < m_nNextDataIndex)
        return -5;
    if (m_nNextDataIndex == NO_DATA_INDEX || previous == NO_DATA_INDEX || force == 1 || m_nNextDataIndex == int64_t(previous) + 1) {
        m_nNextDataIndex = next;
        // The move can make held frames due or outdated: going from 5 to 8 discards a held 6 and
        // takes a held 8.
        DrainHeld();
        return 0;
    }
    return -5;
}

} // namespace commkernel
