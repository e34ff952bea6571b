/*
 * Moves raw bytes and 16- and 32-bit integers through a fixed buffer at one shared position. The
 * integer calls go through WriteBytes and ReadBytes, which ask Fits before any memory is touched.
 * Once the failed flag is set, Fits refuses whatever follows, and nothing here clears it.
 */
#include "commkernel/bytestream.h"

#include <cstring>

namespace commkernel {

CByteStream::CByteStream(size_t size)
    : m_size(size)
    , m_ownsBuffer(true)
{
    // Size 0 still allocates one byte, so the pointer is not null, while m_size stays 0 and no
    // byte fits.
    m_writable = new uint8_t[size ? size : 1]();
    m_data = m_writable;
}

CByteStream::CByteStream(uint8_t* buffer, size_t size)
    : m_data(buffer)
    , m_writable(buffer)
    , m_size(buffer ? size : 0)
{
}

// m_writable keeps its null default, which is what makes WriteBytes refuse.
CByteStream::CByteStream(const uint8_t* buffer, size_t size)
    : m_data(buffer)
    , m_size(buffer ? size : 0)
{
}

CByteStream::~CByteStream()
{
    if (m_ownsBuffer)
        delete[] m_writable;
}

bool CByteStream::SetCurPos(size_t pos)
{
    // The end itself is a valid position: with size 10, 10 is accepted and 11 fails.
    if (pos > m_size) {
        m_failed = true;
        return false;
    }
    m_pos = pos;
    return true;
}

bool CByteStream::Fits(size_t n)
{
    // Compares by subtraction because m_pos + n could wrap for a huge n; m_pos never passes
    // m_size, so the difference cannot. With size 10 and position 8, 2 bytes fit and 3 fail.
    if (m_failed || n > m_size - m_pos) {
        m_failed = true;
        return false;
    }
    return true;
}

bool CByteStream::WriteBytes(const void* data, size_t n)
{
    if (!data)
        return true;
    if (!m_writable || !Fits(n)) {
        m_failed = true;
        return false;
    }
    if (n)
        std::memcpy(m_writable + m_pos, data, n);
    m_pos += n;
    return true;
}

bool CByteStream::WriteWORD(uint16_t value)
{
    uint8_t b[2];
    if (m_networkOrder) {
        b[0] = uint8_t(value >> 8);
        b[1] = uint8_t(value);
    } else {
        std::memcpy(b, &value, 2);
    }
    return WriteBytes(b, 2);
}

bool CByteStream::WriteDWORD(uint32_t value)
{
    uint8_t b[4];
    if (m_networkOrder)
        StoreBE32(b, value);
    else
        std::memcpy(b, &value, 4);
    return WriteBytes(b, 4);
}

bool CByteStream::ReadBytes(void* out, size_t n)
{
    if (!Fits(n))
        return false;
    if (out && n)
        std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
}

bool CByteStream::Skip(size_t n)
{
    return ReadBytes(nullptr, n);
}

bool CByteStream::ReadWORD(uint16_t& out)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2)) {
        // Callers that test only IsFailed() at the end still get a defined value here.
        out = 0;
        return false;
    }
    if (m_networkOrder)
        out = uint16_t((uint16_t(b[0]) << 8) | b[1]);
    else
        std::memcpy(&out, b, 2);
    return true;
}

bool CByteStream::ReadDWORD(uint32_t& out)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4)) {
        out = 0;
        return false;
    }
    if (m_networkOrder)
        out = LoadBE32(b);
    else
        std::memcpy(&out, b, 4);
    return true;
}

bool CByteStream::ReadInt(int32_t& out)
{
    uint32_t v = 0;
    const bool ok = ReadDWORD(v);
    out = int32_t(v);
    return ok;
}

} // namespace commkernel
