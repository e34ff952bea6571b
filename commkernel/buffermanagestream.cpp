#include "buffermanagestream.h"

#include "sessiondataframe.h"

namespace commkernel {

CBufferManageStream::CBufferManageStream(IBufferManageCallback* callback, int channel, const GlobalID& source,
    int extWord)
    : m_callback(callback)
    , m_nChannel(channel)
    , m_source(source)
    , m_nExtWord(extWord)
{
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
    bool gap = false;
    if (m_nNextDataIndex == -1) {
        if (!start)
            return -4;
    } else if (seq < m_nNextDataIndex) {
        return -1;
    } else if (seq > m_nNextDataIndex || m_bWaitStart) {
        if (!start) {
            m_bWaitStart = true;
            m_nNextDataIndex = seq + 1;
            return -30;
        }
        gap = true;
    }
    if (m_nPending + piece.nLength > MAX_PENDING)
        return -2;
    m_bWaitStart = false;
    m_nNextDataIndex = seq + 1;
    Chunk c;
    c.bGapBefore = gap;
    if (piece.pData && piece.nLength)
        c.bytes.assign(piece.pData, piece.pData + piece.nLength);
    m_nPending += c.bytes.size();
    m_chunks.push_back(std::move(c));
    return 0;
}

int CBufferManageStream::CheckoutBufferData()
{
    std::deque<Chunk> chunks;
    {
        std::lock_guard g(m_lock);
        chunks.swap(m_chunks);
        m_nPending = 0;
    }
    for (const auto& c : chunks) {
        if (!m_callback)
            continue;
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
    if (m_nNextDataIndex == -1 || previous == -1 || force == 1 || m_nNextDataIndex == int64_t(previous) + 1) {
        m_nNextDataIndex = next;
        return 0;
    }
    return -5;
}

} // namespace commkernel
