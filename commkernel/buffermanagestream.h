// Receive buffer of a stream session for one sender and channel: accepts
// frames in sequence order and hands the bytes on as a stream when checked
// out. A gap (a lost UDP frame) drops bytes up to the next frame that starts
// a message, and tells the consumer to drop its half-read message.
#pragma once

#include "globalid.h"
#include "recvbuffermanage.h"

#include <deque>
#include <mutex>
#include <vector>

namespace commkernel {

class CBufferManageStream : public IBaseRecvBufferManage {
public:
    static constexpr uint32_t MAX_FRAME = 0x110000;
    // Bytes waiting for the consumer; beyond this frames are refused.
    static constexpr size_t MAX_PENDING = 64u * 0x110000u;

    CBufferManageStream(IBufferManageCallback* callback, int channel, const GlobalID& source, int extWord);

    // 0; -10 negative sequence, -2 too long, -1 old, -4 first frame without
    // start flag, -30 dropped while waiting for a message start after a gap.
    int FillWithData(const SessionDataPiece& piece) override;
    int CheckoutBufferData() override;
    int SetNextDataIndex(int previous, int next, int force) override;

private:
    struct Chunk {
        std::vector<uint8_t> bytes;
        bool bGapBefore = false;
    };
    IBufferManageCallback* m_callback;
    int m_nChannel;
    GlobalID m_source;
    int m_nExtWord;
    std::mutex m_lock;
    std::deque<Chunk> m_chunks;
    size_t m_nPending = 0;
    int64_t m_nNextDataIndex = -1;
    bool m_bWaitStart = false;
};

} // namespace commkernel
