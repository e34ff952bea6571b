/*
 * Moves a cursor through a fixed buffer, checking the room left before each read or write and
 * advancing only after success. The three constructors differ in who owns the bytes and whether
 * writing is allowed; the methods then work on the same pointer, size and position. Reads and
 * writes must follow the same order and byte order, as the stream stores no types or field marks.
 */
#include "darvic/bytestream.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace darvic {

// A null buffer or a capacity below 1 gives size 0, so reads and writes fail instead of touching
// the pointer.
CByteStream::CByteStream(uint8_t* buffer, int32_t capacity, bool networkOrder)
    : m_pBuffer(buffer)
    , m_nSize(buffer && capacity > 0 ? capacity : 0)
    , m_bNetworkOrder(networkOrder)
{
}

// The cast only lets both kinds of stream share one pointer; m_bReadOnly makes the write methods
// refuse before they store anything.
CByteStream::CByteStream(const uint8_t* data, int32_t length, bool networkOrder)
    : m_pBuffer(const_cast<uint8_t*>(data))
    , m_nSize(data && length > 0 ? length : 0)
    , m_bNetworkOrder(networkOrder)
    , m_bReadOnly(true)
{
}

// At least one byte is allocated, so Data() is not null even when the size is 0.
CByteStream::CByteStream(int32_t capacity, bool networkOrder)
    : m_nSize(std::max(capacity, 0))
    , m_bNetworkOrder(networkOrder)
    , m_owned(new uint8_t[size_t(std::max(capacity, 1))]())
{
    m_pBuffer = m_owned.get();
}

CByteStream::~CByteStream() = default;

// In network order 0x01020304 is stored as 01 02 03 04; otherwise the bytes go in the machine's
// own order, by memcpy because the cursor may be unaligned.
bool CByteStream::WriteInt(int32_t value)
{
    if (m_bFailed || m_bReadOnly || Remaining() < 4)
        return Fail();
    const uint32_t v = uint32_t(value);
    uint8_t* p = m_pBuffer + m_nPosition;
    if (m_bNetworkOrder) {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    } else {
        std::memcpy(p, &v, 4);
    }
    m_nPosition += 4;
    return true;
}

bool CByteStream::ReadInt(int32_t* value)
{
    if (m_bFailed || Remaining() < 4)
        return Fail();
    const uint8_t* p = m_pBuffer + m_nPosition;
    uint32_t v = 0;
    if (m_bNetworkOrder)
        v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    else
        std::memcpy(&v, p, 4);
    m_nPosition += 4;
    if (value)
        *value = int32_t(v);
    return true;
}

bool CByteStream::WriteText(const char16_t* text)
{
    if (!text)
        return WriteText(std::u16string());
    return WriteText(std::u16string(text));
}

bool CByteStream::WriteText(const std::u16string& text)
{
    // Room is counted in UTF-8 bytes plus the NUL, not in characters: "hé" takes 3 + 1 = 4.
    const QByteArray utf8 = QString::fromStdU16String(text).toUtf8();
    // A NUL inside the text would end it early for the reader.
    if (m_bFailed || m_bReadOnly || utf8.contains('\0') || qsizetype(Remaining()) < utf8.size() + 1)
        return Fail();
    std::memcpy(m_pBuffer + m_nPosition, utf8.constData(), size_t(utf8.size()));
    m_pBuffer[m_nPosition + utf8.size()] = 0;
    m_nPosition += int32_t(utf8.size()) + 1;
    return true;
}

bool CByteStream::ReadText(std::u16string* text, int32_t maxChars)
{
    if (m_bFailed || Remaining() < 1 || maxChars < 0)
        return Fail();
    const uint8_t* start = m_pBuffer + m_nPosition;
    const void* nul = std::memchr(start, 0, size_t(Remaining()));
    if (!nul)
        return Fail();
    const int32_t bytes = int32_t(static_cast<const uint8_t*>(nul) - start);
    std::u16string s = QString::fromUtf8(reinterpret_cast<const char*>(start), bytes).toStdU16String();
    if (s.size() > size_t(maxChars))
        s.resize(size_t(maxChars));
    // Steps over the whole stored text even when the result was cut, so the next read starts at
    // the next field.
    m_nPosition += bytes + 1;
    if (text)
        *text = std::move(s);
    return true;
}

bool CByteStream::ReadText(char16_t* dest, int32_t destChars)
{
    if (!dest || destChars < 1)
        return Fail();
    std::u16string s;
    // One unit is kept for the terminator: with destChars 8, a ten-letter text gives 7 letters and
    // a NUL, and the cursor moves 11 bytes.
    if (!ReadText(&s, destChars - 1))
        return false;
    std::copy(s.begin(), s.end(), dest);
    dest[s.size()] = 0;
    return true;
}

bool CByteStream::SetPosition(int32_t position)
{
    // The size itself is allowed, as the position after the last byte. A valid move does not clear
    // an earlier failure.
    if (position < 0 || position > m_nSize)
        return Fail();
    m_nPosition = position;
    return true;
}

} // namespace darvic
