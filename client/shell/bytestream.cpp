/*
 * Packs and unpacks messages over one buffer, owned or lent. Writes and fixed-size reads pass
 * through Reserve, whose first refusal sets a flag that nothing clears, so calls can be chained
 * and the result tested once at the end. ReadRawString makes its own check, because it learns the
 * length only by finding the terminator. Nothing moves the position back, so reading what was just
 * written takes another stream over the same bytes.
 */
#include "client/shell/bytestream.h"

#include "client/shell/commonlog.h"

#include <QString>

#include <cstring>
#include <limits>
#include <new>

CByteStream::CByteStream(DWORD dwBufSize, bool bNetworkOrder)
    : m_bNetworkOrder(bNetworkOrder)
{
    // A size taken from outside may be absurd: a failed stream, not an abort.
    m_pBuffer = new (std::nothrow) BYTE[dwBufSize ? dwBufSize : 1]();
    if (m_pBuffer) {
        m_dwMaxSize = dwBufSize;
        m_bOwnsBuffer = true;
    } else {
        m_bFailed = true;
    }
    // Taken from m_dwMaxSize, not dwBufSize, so a failed allocation leaves a limit of 0. A
    // requested size of 0 still allocates one byte, but the limit keeps it out of reach.
    m_dwLimit = m_dwMaxSize;
    WriteCommonLog(nullptr, 100, u"AAAAA CByteStream dwBufSize = %d, m_dwMaxSize = %d", int(dwBufSize), int(m_dwMaxSize));
}

CByteStream::CByteStream(LPBYTE pBuffer, DWORD dwLength, bool bNetworkOrder)
    : m_pBuffer(pBuffer)
    , m_bNetworkOrder(bNetworkOrder)
    , m_dwLimit(pBuffer ? dwLength : 0)
{
}

CByteStream::CByteStream(LPBYTE pBuffer, bool bNetworkOrder)
    : m_pBuffer(pBuffer)
    , m_bNetworkOrder(bNetworkOrder)
    , m_bBounded(pBuffer == nullptr)
{
}

CByteStream::~CByteStream()
{
    if (m_bOwnsBuffer)
        delete[] m_pBuffer;
}

DWORD CByteStream::GetRemaining() const
{
    if (m_bFailed || !m_pBuffer)
        return 0;
    // An unbounded stream is limited only by the point where the position itself would wrap.
    if (!m_bBounded)
        return std::numeric_limits<DWORD>::max() - m_dwPosition;
    // Cannot wrap: the position moves only after a check against this remainder, so it stays at or
    // below the limit.
    return m_dwLimit - m_dwPosition;
}

// Checks that dwCount more bytes lie within the stream; fails it otherwise.
bool CByteStream::Reserve(DWORD dwCount)
{
    if (m_bFailed)
        return false;
    // Compares with what is left instead of adding to the position, since the sum could wrap: at
    // position 8 of 10, a count of 0xFFFFFFFF would add up to 7 and seem to fit.
    if (dwCount > GetRemaining()) {
        m_bFailed = true;
        return false;
    }
    return true;
}

bool CByteStream::WriteBytes(const void* pSrc, DWORD dwCount)
{
    if (!pSrc || !dwCount)
        return !m_bFailed;
    if (!Reserve(dwCount))
        return false;
    std::memcpy(m_pBuffer + m_dwPosition, pSrc, dwCount);
    m_dwPosition += dwCount;
    return true;
}

CByteStream& CByteStream::WriteWORD(WORD wValue)
{
    BYTE bytes[2];
    if (m_bNetworkOrder) {
        bytes[0] = BYTE(wValue >> 8);
        bytes[1] = BYTE(wValue);
    } else {
        // Without the flag the bytes keep the machine's own order, so both ends must share it.
        // 0x1234 becomes 34 12 on a little-endian machine, against 12 34 in network order.
        std::memcpy(bytes, &wValue, 2);
    }
    WriteBytes(bytes, 2);
    return *this;
}

CByteStream& CByteStream::WriteDWORD(DWORD dwValue)
{
    BYTE bytes[4];
    if (m_bNetworkOrder) {
        bytes[0] = BYTE(dwValue >> 24);
        bytes[1] = BYTE(dwValue >> 16);
        bytes[2] = BYTE(dwValue >> 8);
        bytes[3] = BYTE(dwValue);
    } else {
        std::memcpy(bytes, &dwValue, 4);
    }
    WriteBytes(bytes, 4);
    return *this;
}

bool CByteStream::WriteString(LPCTSTR pszText)
{
    const QByteArray utf8 =
        QString::fromUtf16(pszText ? pszText : u"", qsizetype(platform::WideLength(pszText))).toUtf8();
    // The text cannot hold a zero (it was cut at the first one), so its UTF-8
    // bytes and the terminator go in as one piece or not at all.
    if (size_t(utf8.size()) + 1 > std::numeric_limits<DWORD>::max() || !Reserve(DWORD(utf8.size()) + 1))
        return false;
    // Room for the text and its terminator was reserved above, so this is not refused and the
    // unchecked store of the 0 stays inside the buffer: "ab" takes 3 bytes.
    WriteBytes(utf8.constData(), DWORD(utf8.size()));
    m_pBuffer[m_dwPosition++] = 0;
    return true;
}

bool CByteStream::ReadBytes(void* pDest, DWORD dwCount)
{
    if (!pDest || !dwCount)
        return !m_bFailed;
    if (!Reserve(dwCount)) {
        std::memset(pDest, 0, dwCount);
        return false;
    }
    std::memcpy(pDest, m_pBuffer + m_dwPosition, dwCount);
    m_dwPosition += dwCount;
    return true;
}

CByteStream& CByteStream::ReadWORD(WORD& wValue)
{
    BYTE bytes[2];
    wValue = 0;
    if (!ReadBytes(bytes, 2))
        return *this;
    if (m_bNetworkOrder)
        wValue = WORD((bytes[0] << 8) | bytes[1]);
    else
        std::memcpy(&wValue, bytes, 2);
    return *this;
}

CByteStream& CByteStream::ReadDWORD(DWORD& dwValue)
{
    BYTE bytes[4];
    dwValue = 0;
    if (!ReadBytes(bytes, 4))
        return *this;
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int and shifted
    // by 24, would reach the sign bit.
    if (m_bNetworkOrder)
        dwValue = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | DWORD(bytes[3]);
    else
        std::memcpy(&dwValue, bytes, 4);
    return *this;
}

// The result points into the stream's buffer without a copy, so it is good only while that buffer
// lives and is not overwritten.
const char* CByteStream::ReadRawString()
{
    if (m_bFailed || !m_pBuffer) {
        m_bFailed = true;
        return "";
    }
    const char* text = reinterpret_cast<const char*>(m_pBuffer + m_dwPosition);
    size_t length;
    if (m_bBounded) {
        // Searches only the readable bytes; when no 0 is found the position stays where it was.
        const void* end = std::memchr(text, 0, GetRemaining());
        if (!end) {
            m_bFailed = true;
            return "";
        }
        length = size_t(static_cast<const char*>(end) - text);
    } else {
        length = std::strlen(text);
    }
    m_dwPosition += DWORD(length + 1);
    return text;
}

int CByteStream::ReadString(LPTSTR pszDest, DWORD capacity)
{
    // Read before the destination is checked, so a null or zero-sized destination still moves the
    // stream past the text.
    const char* raw = ReadRawString();
    if (!pszDest || capacity == 0)
        return 0;
    const QString text = QString::fromUtf8(raw);
    // With a capacity of 4 and a text of 10 units n is 3, leaving the fourth place for the zero;
    // if the third unit opens a surrogate pair, n drops to 2.
    qsizetype n = std::min<qsizetype>(text.size(), qsizetype(capacity) - 1);
    // Never leave half of a surrogate pair at the cut.
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    std::memcpy(pszDest, text.utf16(), size_t(n) * sizeof(WCHAR));
    pszDest[n] = 0;
    return int(n);
}
