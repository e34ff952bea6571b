// Resend store of one source and channel on the sending side: keeps the
// frames of the last 1024 pieces sent (or relayed) so a receiver that asks
// for lost data items gets them again.
#pragma once

#include "commkernel/framedefs.h"
#include "commkernel/globalid.h"
#include "commkernel/recvbuffermanage.h"
#include "commkernel/senddatamanagecomponent.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace commkernel {

// Where a relay's request for pieces it missed goes: the entity's face that
// sends it, and the words of the relayed frame that name the source's
// member record, connection and session.
struct ResendRequestRoute {
    IBufferManageAssistFunction* face = nullptr;
    int nRecordIndexHint = -1;
    int nCommItemRecordIndex = -1;
    int32_t nWord7 = -1;
    int32_t nWord8 = -1;
    int32_t nWord13 = 0;
};

class CAssistFunctionForResendRequest {
public:
    // How far behind the newest item a relay still looks for gaps.
    static constexpr int32_t MAX_CHECK_LAG = 128;

    static constexpr int RECORD_COUNT = 1024;
    static constexpr int PIECE_SLOTS = 1024;
    // A request is served until this many frames went out.
    static constexpr int MAX_RESENDS_PER_REQUEST = 10;

    int ResendAssistInitialize(int channel, const GlobalID& source, ISendDataManageComponent* entity);
    // 0; -5 older than its record; -10 the piece is stored already; -50 bad
    // piece numbers.
    int StorePreparedData(int32_t dataIndex, int32_t pieceCount, int32_t pieceIndex, const uint8_t* frame,
        uint32_t length, const std::vector<MemberSendItem>& dests);
    // A relay's store of one source: checks the items before `dataIndex`
    // for pieces that never came, asks the source for the missing runs
    // through `route` (paced by the face), then stores the frame. Answers
    // the number of runs asked for.
    int PrepareDataAndCheckLost(int32_t dataIndex, int32_t pieceCount, int32_t pieceIndex, const uint8_t* frame,
        uint32_t length, const std::vector<MemberSendItem>& dests, const ResendRequestRoute& route, uint32_t now);
    // A receiver asked this relay for items it does not hold whole: asks the
    // source for them in turn, along the route of the source's last relayed
    // frame (none before one came). Answers the number of runs asked for.
    int AskSourceForMissing(const std::vector<std::pair<int32_t, int32_t>>& wanted, uint32_t now);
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
    bool IsComplete(int32_t dataIndex) const;
    static void AddToRuns(std::vector<std::pair<int32_t, int32_t>>& runs, int32_t index);
    void AskSource(const std::vector<std::pair<int32_t, int32_t>>& runs, uint32_t now);
    int SendPiece(PieceSlot& slot, const std::vector<MemberSendItem>& to);

    std::vector<Record> m_records;
    std::vector<PieceSlot> m_pieces;
    uint32_t m_nPieceCounter = 0;
    int m_nModuleID = 0;
    GlobalID m_source;
    ISendDataManageComponent* m_entity = nullptr;
    // The relay's gap check: the oldest item not yet seen whole, and the
    // ticks of its last accepted and last tried request.
    int64_t m_nNextCheck = NO_DATA_INDEX;
    ResendRequestRoute m_route;
    bool m_bHaveRoute = false;
    uint32_t m_nLastAcceptedRequest = 0;
    uint32_t m_nLastRequestAttempt = 0;
};

} // namespace commkernel
