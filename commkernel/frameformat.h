// Writers of the kernel's frame classes and the bounds-checked readers of the
// payloads the socket layer interprets itself (status reports and notices).
#pragma once

#include "commkernel/bytestream.h"
#include "commkernel/globalid.h"
#include "commkernel/sessionid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace commkernel {

// Class-1 frame: header with L = length, then the payload (PDU type first).
// The stream must hold length + 80 bytes; 0, or -1 when it does not.
int WriteControlFrame(CByteStream& stream, const uint8_t* payload, uint32_t length);

// Class-2 frame of N + 84 bytes: header (word 1 = N, word 19 = N + 4), the
// application type and the data.
std::vector<uint8_t> BuildApplicationFrame(uint32_t applicationType, const uint8_t* data, uint32_t length);

struct StatusReportFields {
    uint32_t nSenderTick = 0;
    uint32_t nRoundTripTime = 0;
    uint32_t nMemberCheckNum = 0;
    const uint8_t* pReportData1 = nullptr;
    uint32_t nReportData1Length = 0;
    const uint8_t* pReportData2 = nullptr;
    uint32_t nReportData2Length = 0;
};

// Class-4 status report. Word 1 carries the destination address as the
// socket stores it (network order) for UDP, 0 for TCP.
std::vector<uint8_t> BuildStatusReportFrame(uint32_t destinationWord, const SessionID& sessionID,
    const GlobalID& own, int32_t memberIndex, const StatusReportFields& fields);

// Class-5 notice answering a report: 92 bytes.
std::vector<uint8_t> BuildNoticeFrame(uint32_t destinationWord, const SessionID& sessionID,
    const GlobalID& own, int32_t memberIndex, uint32_t copiedTick, uint32_t memberCheckNum);

// Class-7 acknowledgement made from a received class-3 header (80 bytes in
// `header`, changed in place).
void MakeBlockAckFrame(uint8_t* header, const GlobalID& own);

// Reads a class-4 payload; false when a length runs past the payload.
bool ParseStatusReportPayload(const uint8_t* payload, size_t length, StatusReportFields& out);

struct NoticeFields {
    uint32_t nCopiedTick = 0;
    uint32_t nMemberCheckNum = 0;
    uint32_t nThirdWord = 0;
};

// Reads a class-5 payload; false when it is shorter than 12 bytes.
bool ParseNoticePayload(const uint8_t* payload, size_t length, NoticeFields& out);

} // namespace commkernel
