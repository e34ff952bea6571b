// The 80-byte header in front of every kernel frame: twenty big-endian words.
//  0 magic 750910, 1 length word L, 2 L + 750910, 3 L + 750830,
//  4 class, 5 send count, 6 ack request, 7/8 registration index and check
//  number, 9-12 SessionID, 13 channel, 14 sequence, 15-17 sender GlobalID,
//  18 member index, 19 payload length.
#pragma once

#include "commkernel/framedefs.h"
#include "commkernel/globalid.h"
#include "commkernel/sessionid.h"

#include <cstddef>
#include <cstdint>

namespace commkernel {

class CFrameHeader {
public:
    // All words -1 except the check words, which follow from SetLengthWord.
    CFrameHeader();

    // Reads 20 words; false when fewer than 80 bytes are given.
    bool Parse(const uint8_t* data, size_t length);
    // Writes the 80 bytes (the caller's buffer holds at least 80).
    void Write(uint8_t* out) const;

    uint32_t Word(int i) const { return m_w[i]; }
    int32_t IntWord(int i) const { return int32_t(m_w[i]); }
    void SetWord(int i, uint32_t v) { m_w[i] = v; }
    void SetIntWord(int i, int32_t v) { m_w[i] = uint32_t(v); }

    // Word 1 and the two words derived from it (modular arithmetic).
    void SetLengthWord(uint32_t l);
    uint32_t FrameClass() const { return m_w[4]; }
    uint32_t PayloadLength() const { return m_w[19]; }
    SessionID GetSessionID() const;
    void SetSessionID(const SessionID& id);
    GlobalID GetSender() const;
    void SetSender(const GlobalID& id);

    // Word 0 is the magic, word 1 + magic equals word 2, word 2 equals word 3 + 80.
    bool IsValid() const;

private:
    uint32_t m_w[FRAME_HEADER_WORDS];
};

// The check every receiver applies to an 80-byte header.
bool CheckFrameHeader(const uint8_t* header);

} // namespace commkernel
