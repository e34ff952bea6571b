// The body of a class-3 session data frame: SessionID, destination list,
// extra data, then the sender part (GlobalID, channel, kind) and the words of
// its kind. Every field of a received frame is read bounds-checked.
#pragma once

#include "commkernel/framedefs.h"
#include "commkernel/globalid.h"
#include "commkernel/sessionid.h"

#include <cstdint>
#include <vector>

namespace commkernel {

constexpr uint32_t SESSIONDATA_KIND_DATA = 1;
constexpr uint32_t SESSIONDATA_KIND_HISTORY = 2;
constexpr uint32_t SESSION_PIECE_SIZE = 1088;
// Largest class-3 frame the kernel builds: the socket layer refuses longer
// datagrams.
constexpr uint32_t SESSION_FRAME_BUFFER = 1696;

// A destination entry: GlobalID and the member index (or ANY_MEMBER_INDEX).
struct MemberEntry {
    GlobalID id;
    int32_t nExtInfo = ANY_MEMBER_INDEX;
};

// Words that follow the kind word of a data frame.
struct SessionDataPiece {
    bool bBlock = false;
    // Stream frames.
    int32_t nStartFlag = 0;
    int32_t nCounter = 0;
    int32_t nTotalLength = 0;
    // Block frames.
    int32_t nPriority = 0;
    int32_t nBlockTotal = 0;
    int32_t nDataIndex = 0;
    int32_t nPieceCount = 0;
    int32_t nPieceIndex = 0;
    const uint8_t* pData = nullptr;
    uint32_t nLength = 0;
    // Where the frame came from, for a resend request back to its sender:
    // the sender's member index, our comm item record, header words 7 and 8,
    // and the channel to name (0 when the frame was relayed).
    int32_t nSenderIndex = -1;
    int32_t nCommItemRecord = 0;
    int32_t nWord7 = -1;
    int32_t nWord8 = -1;
    int32_t nWord13 = 0;
};

class CSessionDataFrame {
public:
    // Reads SessionID, K, K entries, L and L bytes, sender GlobalID, channel
    // and kind. False when any of it runs past the payload.
    bool Parse(const uint8_t* payload, uint32_t length);
    // The words of a data frame after the kind word; block layout or stream
    // layout by the receiving socket's flag. False on overrun.
    bool ParseDataPiece(bool streamFrame, SessionDataPiece& out) const;

    SessionID sessionID;
    std::vector<MemberEntry> dests;
    const uint8_t* pExtra = nullptr;
    uint32_t nExtraLength = 0;
    GlobalID sender;
    int32_t nChannel = 0;
    uint32_t nKind = 0;
    // What follows the kind word.
    const uint8_t* pRest = nullptr;
    uint32_t nRestLength = 0;
    // The payload from the destination count on (what a relay forwards).
    const uint8_t* pFromDests = nullptr;
    uint32_t nFromDestsLength = 0;
};

// Encodes a destination list: count, then four words per entry.
void AppendDestList(std::vector<uint8_t>& out, const std::vector<MemberEntry>& dests);
void AppendBE32(std::vector<uint8_t>& out, uint32_t value);

} // namespace commkernel
