// Receive buffer of a stream session for one sender and channel: accepts
// frames in sequence order and hands the bytes on as a stream when checked
// out. On an unreliable stream a gap (a lost UDP frame) drops bytes up to the
// next frame that starts a message, and tells the consumer to drop its
// half-read message. On a reliable stream the sender repeats lost frames, so
// frames that arrive early are held until the gap is filled; only when too
// many pile up does the stream resynchronise like an unreliable one.
#pragma once

#include "commkernel/framedefs.h"
#include "commkernel/globalid.h"
#include "commkernel/recvbuffermanage.h"

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace commkernel {

class CBufferManageStream : public IBaseRecvBufferManage {
public:
    static constexpr uint32_t MAX_FRAME = 0x110000;
    // Bytes waiting for the consumer; beyond this frames are refused.
    static constexpr size_t MAX_PENDING = 64u * 0x110000u;

    // Frames held back on a reliable stream while waiting for a gap.
    static constexpr size_t MAX_HELD_FRAMES = 4096;

    CBufferManageStream(IBufferManageCallback* callback, int channel, const GlobalID& source, int extWord,
        bool reliable = false);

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
    struct HeldFrame {
        bool bStart = false;
        std::vector<uint8_t> bytes;
    };
    int Accept(int64_t seq, bool start, const uint8_t* data, uint32_t length);
    void DrainHeld();
    IBufferManageCallback* m_callback;
    int m_nChannel;
    GlobalID m_source;
    int m_nExtWord;
    std::mutex m_lock;
    std::deque<Chunk> m_chunks;
    size_t m_nPending = 0;
    int64_t m_nNextDataIndex = NO_DATA_INDEX;
    bool m_bWaitStart = false;
    bool m_bReliable = false;
    std::map<int64_t, HeldFrame> m_held;
    size_t m_nHeldBytes = 0;
};

} // namespace commkernel
