/*
 * Serializes outgoing frames and decodes two kinds of payload. The builders fill a CFrameHeader,
 * write its 80 bytes first and place the payload behind them; the block acknowledgement instead
 * patches a header that is already in wire form. The parsers read through a CByteStream and ask it
 * at the end whether a read failed. No state survives a call.
 */
#include "commkernel/frameformat.h"

#include "commkernel/framedefs.h"
#include "commkernel/frameheader.h"

#include <cstring>

namespace commkernel {

int WriteControlFrame(CByteStream& stream, const uint8_t* payload, uint32_t length)
{
    // Adding in size_t keeps a length near 2^32 from wrapping on 64-bit Linux. Checking before the
    // first write means a short stream gets no partial frame.
    if (stream.Remaining() < size_t(length) + FRAME_HEADER_SIZE)
        return -1;
    CFrameHeader h;
    h.SetLengthWord(length);
    h.SetWord(4, FRAMECLASS_CONTROLPDU);
    h.SetWord(19, length);
    uint8_t raw[FRAME_HEADER_SIZE];
    h.Write(raw);
    stream.WriteBytes(raw, sizeof raw);
    if (length && payload)
        stream.WriteBytes(payload, length);
    return stream.IsFailed() ? -1 : 0;
}

std::vector<uint8_t> BuildApplicationFrame(uint32_t applicationType, const uint8_t* data, uint32_t length)
{
    // The 84 bytes are the header plus the four-byte application type, which word 19 counts and
    // word 1 does not: 10 data bytes give a 94-byte frame with word 1 = 10 and word 19 = 14.
    std::vector<uint8_t> frame(size_t(length) + 84, 0);
    CFrameHeader h;
    h.SetLengthWord(length);
    h.SetWord(4, FRAMECLASS_APPDATA);
    h.SetWord(19, length + 4);
    h.Write(frame.data());
    StoreBE32(frame.data() + FRAME_HEADER_SIZE, applicationType);
    if (data && length)
        std::memcpy(frame.data() + 84, data, length);
    return frame;
}

// Word 1 holds a destination here, so only word 19 tells the payload size. Words not set keep the
// constructor's values.
static CFrameHeader ReportHeader(uint32_t frameClass, uint32_t destinationWord, const SessionID& sessionID,
    const GlobalID& own, int32_t memberIndex, uint32_t payloadLength)
{
    CFrameHeader h;
    h.SetLengthWord(destinationWord);
    h.SetWord(4, frameClass);
    h.SetSessionID(sessionID);
    h.SetSender(own);
    h.SetIntWord(18, memberIndex);
    h.SetWord(19, payloadLength);
    return h;
}

std::vector<uint8_t> BuildStatusReportFrame(uint32_t destinationWord, const SessionID& sessionID,
    const GlobalID& own, int32_t memberIndex, const StatusReportFields& f)
{
    // A null pointer counts as length 0, so the length written always matches the bytes that
    // follow it.
    const uint32_t a = f.pReportData1 ? f.nReportData1Length : 0;
    const uint32_t b = f.pReportData2 ? f.nReportData2Length : 0;
    // Three fields and two length words make 20 bytes; blocks of 3 and 5 bytes give a payload of
    // 28.
    const uint32_t payload = 20 + a + b;
    std::vector<uint8_t> frame(FRAME_HEADER_SIZE + payload, 0);
    ReportHeader(FRAMECLASS_STATUSREPORT, destinationWord, sessionID, own, memberIndex, payload).Write(frame.data());
    CByteStream s(frame.data() + FRAME_HEADER_SIZE, payload);
    s.WriteDWORD(f.nSenderTick);
    s.WriteDWORD(f.nRoundTripTime);
    s.WriteDWORD(f.nMemberCheckNum);
    s.WriteDWORD(a);
    s.WriteBytes(f.pReportData1, a);
    s.WriteDWORD(b);
    s.WriteBytes(f.pReportData2, b);
    return frame;
}

std::vector<uint8_t> BuildNoticeFrame(uint32_t destinationWord, const SessionID& sessionID,
    const GlobalID& own, int32_t memberIndex, uint32_t copiedTick, uint32_t memberCheckNum)
{
    std::vector<uint8_t> frame(FRAME_HEADER_SIZE + 12, 0);
    ReportHeader(FRAMECLASS_STATUSNOTICE, destinationWord, sessionID, own, memberIndex, 12).Write(frame.data());
    StoreBE32(frame.data() + 80, copiedTick);
    StoreBE32(frame.data() + 84, memberCheckNum);
    StoreBE32(frame.data() + 88, 0);
    return frame;
}

// Words 0 to 3 and 5 to 14 stay as received: the check words still hold, and session, channel and
// sequence go back to the sender unchanged.
void MakeBlockAckFrame(uint8_t* header, const GlobalID& own)
{
    StoreBE32(header + 4 * 4, FRAMECLASS_FRAMEACK);
    StoreBE32(header + 4 * 15, uint32_t(own.nUnitType));
    StoreBE32(header + 4 * 16, uint32_t(own.nClusterID));
    StoreBE32(header + 4 * 17, uint32_t(own.nUnitID));
    StoreBE32(header + 4 * 18, 0xFFFFFFFFu);
    StoreBE32(header + 4 * 19, 0);
}

// The block pointers in out point into payload, not to copies, so payload must outlive them. After
// false, out may be partly filled.
bool ParseStatusReportPayload(const uint8_t* payload, size_t length, StatusReportFields& out)
{
    CByteStream s(payload, length);
    out = {};
    s.ReadDWORD(out.nSenderTick);
    s.ReadDWORD(out.nRoundTripTime);
    s.ReadDWORD(out.nMemberCheckNum);
    uint32_t a = 0;
    // Compared before skipping: with 28 bytes given, 12 remain here, so a length of 13 is refused.
    if (!s.ReadDWORD(a) || a > s.Remaining())
        return false;
    out.pReportData1 = a ? payload + s.GetCurPos() : nullptr;
    out.nReportData1Length = a;
    s.Skip(a);
    uint32_t b = 0;
    if (!s.ReadDWORD(b) || b > s.Remaining())
        return false;
    out.pReportData2 = b ? payload + s.GetCurPos() : nullptr;
    out.nReportData2Length = b;
    return !s.IsFailed();
}

// Bytes past the first twelve are ignored.
bool ParseNoticePayload(const uint8_t* payload, size_t length, NoticeFields& out)
{
    CByteStream s(payload, length);
    s.ReadDWORD(out.nCopiedTick);
    s.ReadDWORD(out.nMemberCheckNum);
    s.ReadDWORD(out.nThirdWord);
    return !s.IsFailed();
}

} // namespace commkernel
