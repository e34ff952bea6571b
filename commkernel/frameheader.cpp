/*
 * Keeps a frame header as twenty host-order words and converts them to and from big-endian bytes.
 * Parse copies words without judging them, so validity is a separate question for IsValid, or for
 * CheckFrameHeader on the raw bytes.
 */
#include "commkernel/frameheader.h"

#include "commkernel/bytestream.h"

namespace commkernel {

CFrameHeader::CFrameHeader()
{
    for (auto& w : m_w)
        w = 0xFFFFFFFFu;
    m_w[0] = FRAME_MAGIC;
    SetLengthWord(0);
    m_w[5] = 1;
    m_w[6] = 0;
    m_w[19] = 0;
}

bool CFrameHeader::Parse(const uint8_t* data, size_t length)
{
    // On failure the words keep their earlier values.
    if (!data || length < FRAME_HEADER_SIZE)
        return false;
    for (uint32_t i = 0; i < FRAME_HEADER_WORDS; ++i)
        m_w[i] = LoadBE32(data + 4 * i);
    return true;
}

void CFrameHeader::Write(uint8_t* out) const
{
    for (uint32_t i = 0; i < FRAME_HEADER_WORDS; ++i)
        StoreBE32(out + 4 * i, m_w[i]);
}

// For l = 100, word 2 is 751010 and word 3 is 750930. Large values, such as an address, may wrap;
// IsValid wraps the same way, so they still pass.
void CFrameHeader::SetLengthWord(uint32_t l)
{
    m_w[1] = l;
    m_w[2] = l + FRAME_MAGIC;
    m_w[3] = m_w[2] - FRAME_HEADER_SIZE;
}

SessionID CFrameHeader::GetSessionID() const
{
    SessionID id;
    for (int i = 0; i < 4; ++i)
        id.w[i] = int32_t(m_w[9 + i]);
    return id;
}

void CFrameHeader::SetSessionID(const SessionID& id)
{
    for (int i = 0; i < 4; ++i)
        m_w[9 + i] = uint32_t(id.w[i]);
}

GlobalID CFrameHeader::GetSender() const
{
    return GlobalID { int32_t(m_w[15]), int32_t(m_w[16]), int32_t(m_w[17]) };
}

void CFrameHeader::SetSender(const GlobalID& id)
{
    m_w[15] = uint32_t(id.nUnitType);
    m_w[16] = uint32_t(id.nClusterID);
    m_w[17] = uint32_t(id.nUnitID);
}

bool CFrameHeader::IsValid() const
{
    return m_w[0] == FRAME_MAGIC && m_w[1] + FRAME_MAGIC == m_w[2] && m_w[2] == m_w[3] + FRAME_HEADER_SIZE;
}

// Makes the same test as IsValid, so both must change together. It reads the first 16 bytes
// without a length check; the caller must have them.
bool CheckFrameHeader(const uint8_t* header)
{
    if (!header)
        return false;
    const uint32_t w0 = LoadBE32(header);
    const uint32_t w1 = LoadBE32(header + 4);
    const uint32_t w2 = LoadBE32(header + 8);
    const uint32_t w3 = LoadBE32(header + 12);
    return w0 == FRAME_MAGIC && w1 + FRAME_MAGIC == w2 && w2 == w3 + FRAME_HEADER_SIZE;
}

} // namespace commkernel
