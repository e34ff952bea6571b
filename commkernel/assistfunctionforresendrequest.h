// Resend store of one source and channel on the sending side: keeps the
// frames of the last 1024 pieces sent (or relayed) so a receiver that asks
// for lost data items gets them again.
#pragma once

#include "commkernel/framedefs.h"
#include "commkernel/globalid.h"
#include "commkernel/senddatamanagecomponent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace commkernel {

class CAssistFunctionForResendRequest {
public:
    static constexpr int RECORD_COUNT = 1024;
    static constexpr int PIECE_SLOTS = 1024;
    // A request is served until this many frames went out.
    static constexpr int MAX_RESENDS_PER_REQUEST = 10;

    int ResendAssistInitialize(int channel, const GlobalID& source, ISendDataManageComponent* entity);
    // 0; -5 older than its record; -10 the piece is stored already; -50 bad
    // piece numbers.
    int StorePreparedData(int32_t dataIndex, int32_t pieceCount, int32_t pieceIndex, const uint8_t* frame,
        uint32_t length, const std::vector<MemberSendItem>& dests);
    // Sends again the pieces of `count` items from `first` that went to the
    // requester; `sent` counts the frames and stops the run above the limit.
    int DoActionResendData(int32_t first, const GlobalID& requester, int32_t count, int& sent);
    // The stored frame of the last piece of an item, for a probe; false when
    // it is no longer held.
    bool ResendLastPiece(int32_t dataIndex);
    // Index of the destination with that GlobalID, or -100.
    static int CheckAndGetCertainSendDestArrayInfo(const std::vector<MemberSendItem>& dests, const GlobalID& id);

private:
    struct Record {
        int32_t nDataIndexSrc = int32_t(NO_DATA_INDEX);
        int32_t nFirstPiecePos = 0;
        int32_t nSplitCount = 0;
        std::vector<MemberSendItem> dests;
    };
    struct PieceSlot {
        int32_t nDataIndex = int32_t(NO_DATA_INDEX);
        int32_t nPieceIndex = -1;
        uint32_t nResendCount = 0;
        std::vector<uint8_t> frame;
    };
    static size_t Modulo(int32_t value, int32_t count);
    int SendPiece(PieceSlot& slot, const std::vector<MemberSendItem>& to);

    std::vector<Record> m_records;
    std::vector<PieceSlot> m_pieces;
    uint32_t m_nPieceCounter = 0;
    int m_nModuleID = 0;
    GlobalID m_source;
    ISendDataManageComponent* m_entity = nullptr;
};

} // namespace commkernel
