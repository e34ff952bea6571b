// Receive buffer of a block session for one sender and channel: puts the
// 1088-byte pieces of each data item together and delivers whole items in
// index order. Missing items are skipped at once until a high-priority piece
// has arrived; after that a gap is waited for until more complete
// high-priority items than the buffer depth have piled up. Style 1 delivers
// inside FillWithData, style 2 when the session's receive timer checks out,
// style 3 on the buffer's own thread.
#pragma once

#include "commkernel/framedefs.h"
#include "commkernel/globalid.h"
#include "commkernel/msgqueuemanage.h"
#include "commkernel/recvbuffermanage.h"
#include "commkernel/sessiondataframe.h"

#include <mutex>
#include <vector>

namespace commkernel {

constexpr int CHECKBUFFER_STYLE_ACTIVE = 1;
constexpr int CHECKBUFFER_STYLE_PASSIVE = 2;
constexpr int CHECKBUFFER_STYLE_PASSIVETHREAD = 3;
constexpr int DATA_PRIORITYLEVEL_HIGH = 2;
constexpr int ERRORCODE_RECVBUFFER_CHECKDATA_TOOSLOW = -799;
// Largest item a peer may announce.
constexpr int MAX_BLOCK_PIECES = 1024;
// Runs of missing items one resend request names at most.
constexpr int MAX_RESEND_RUNS = 64;
// The receive timer repeats a request for a standing gap this often.
constexpr uint32_t RESEND_RETRY_MS = 50;

class CBufferManageBlock : public IBaseRecvBufferManage, public IMsgQueueManage {
public:
    explicit CBufferManageBlock(IKernelClock* clock = nullptr);
    ~CBufferManageBlock() override;

    int RecvBufferManageInitialize(int style, int channel, int resend, const GlobalID& source, int extWord,
        IBufferManageCallback* callback, IBufferManageAssistFunction* assist);

    // 0; -5 old, -10 duplicate, -20 older than its slot, -100 too slow,
    // -1/-2/-3 piece refused, -50 malformed piece.
    int FillWithData(const SessionDataPiece& piece) override;
    int CheckoutBufferData() override;
    int SetNextDataIndex(int previous, int next, int force) override;
    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t*, uint32_t, const uint8_t*,
        uint32_t) override;

private:
    // A slot is empty, gathers the pieces of one item, or holds a whole item
    // until it is delivered.
    enum class SlotState : int { EMPTY = 0, GATHERING = 1, COMPLETE = 2 };
    struct Slot {
        SlotState state = SlotState::EMPTY;
        int64_t nDataIndex = NO_DATA_INDEX;
        int nPriority = -1;
        int nPieceCount = 0;
        int nReceived = 0;
        std::vector<uint8_t> buffer;
        std::vector<bool> have;
    };
    void DeliverInOrder(int64_t limit);
    void Deliver(Slot& slot);
    int PutPiece(const SessionDataPiece& piece);
    // Asks the sender for the items missing before this piece (and for the
    // piece's own item when `includeOwn` and it is still incomplete).
    int CheckAndRequestResend(const SessionDataPiece& piece, bool includeOwn);
    bool IsComplete(int64_t index) const;

    std::recursive_mutex m_lock;
    int m_nStyle = CHECKBUFFER_STYLE_ACTIVE;
    int m_nChannel = 0;
    bool m_bResend = false;
    GlobalID m_source;
    int m_nExtWord = -1;
    IBufferManageCallback* m_callback = nullptr;
    IBufferManageAssistFunction* m_assist = nullptr;
    std::vector<Slot> m_slots;
    int m_nBufferDeep = 0;
    int64_t m_nNextDataIndex = NO_DATA_INDEX;
    int64_t m_nHighestIndex = NO_DATA_INDEX;
    std::vector<int64_t> m_highPriority;
    bool m_bFirstPass = true;
    bool m_bDelivered = false;
    uint32_t m_nLastAcceptedRequest = 0;
    uint32_t m_nLastRequestAttempt = 0;
    // Addressing of the newest piece: the receive timer asks again for gaps
    // that no arriving piece brings up.
    SessionDataPiece m_lastPiece;
    bool m_bHaveLastPiece = false;
};

} // namespace commkernel
