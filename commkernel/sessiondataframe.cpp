/*
 * Splits a received session data frame into its fields in two steps and encodes destination lists
 * for sending. Parse reads the common part and leaves the rest as a pointer and a length, from
 * which ParseDataPiece then reads the words in stream or block layout. The pointers kept point
 * into the caller's payload, so that buffer must outlive the frame and its pieces.
 */
#include "commkernel/sessiondataframe.h"

#include "commkernel/bytestream.h"

namespace commkernel {

namespace {
// A peer may not announce more destinations than a frame can carry.
constexpr uint32_t MAX_FRAME_DESTS = SESSION_FRAME_BUFFER / 16;
}

bool CSessionDataFrame::Parse(const uint8_t* payload, uint32_t length)
{
    if (!payload)
        return false;
    CByteStream s(payload, length);
    for (int& w : sessionID.w)
        s.ReadInt(w);
    pFromDests = payload + s.GetCurPos();
    nFromDestsLength = uint32_t(s.Remaining());
    uint32_t k = 0;
    s.ReadDWORD(k);
    // The limit is 1696 / 16 = 106 entries, so a huge count is refused before it can drive the
    // reserve below; K = 2 then needs 32 more bytes.
    if (s.IsFailed() || k > MAX_FRAME_DESTS || uint64_t(k) * 16 > s.Remaining())
        return false;
    dests.clear();
    dests.reserve(k);
    for (uint32_t i = 0; i < k; ++i) {
        MemberEntry e;
        s.ReadInt(e.id.nUnitType);
        s.ReadInt(e.id.nClusterID);
        s.ReadInt(e.id.nUnitID);
        s.ReadInt(e.nExtInfo);
        dests.push_back(e);
    }
    s.ReadDWORD(nExtraLength);
    if (s.IsFailed() || nExtraLength > s.Remaining())
        return false;
    pExtra = nExtraLength ? payload + s.GetCurPos() : nullptr;
    s.Skip(nExtraLength);
    s.ReadInt(sender.nUnitType);
    s.ReadInt(sender.nClusterID);
    s.ReadInt(sender.nUnitID);
    s.ReadInt(nChannel);
    s.ReadDWORD(nKind);
    if (s.IsFailed())
        return false;
    pRest = payload + s.GetCurPos();
    nRestLength = uint32_t(s.Remaining());
    return true;
}

bool CSessionDataFrame::ParseDataPiece(bool streamFrame, SessionDataPiece& out) const
{
    CByteStream s(pRest, nRestLength);
    out = SessionDataPiece {};
    if (streamFrame) {
        s.ReadInt(out.nStartFlag);
        s.ReadInt(out.nCounter);
        // Only a frame with start flag 1 carries the total length; in other stream frames the
        // field stays 0 and the data starts one word earlier.
        if (out.nStartFlag == 1)
            s.ReadInt(out.nTotalLength);
    } else {
        out.bBlock = true;
        s.ReadInt(out.nPriority);
        s.ReadInt(out.nBlockTotal);
        s.ReadInt(out.nDataIndex);
        s.ReadInt(out.nPieceCount);
        s.ReadInt(out.nPieceIndex);
    }
    if (s.IsFailed())
        return false;
    out.nLength = uint32_t(s.Remaining());
    out.pData = out.nLength ? pRest + s.GetCurPos() : nullptr;
    return true;
}

void AppendBE32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t b[4];
    StoreBE32(b, value);
    out.insert(out.end(), b, b + 4);
}

void AppendDestList(std::vector<uint8_t>& out, const std::vector<MemberEntry>& dests)
{
    // AppendBE32 per word makes this 4 + 16 bytes per entry, the layout Parse reads back.
    AppendBE32(out, uint32_t(dests.size()));
    for (const auto& d : dests) {
        AppendBE32(out, uint32_t(d.id.nUnitType));
        AppendBE32(out, uint32_t(d.id.nClusterID));
        AppendBE32(out, uint32_t(d.id.nUnitID));
        AppendBE32(out, uint32_t(d.nExtInfo));
    }
}

} // namespace commkernel
