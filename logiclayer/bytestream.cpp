/*
 * Moves integers, identities, texts and raw bytes through one fixed buffer, with a single position
 * shared by reads and writes. Integers and written texts go through ReadBytes and WriteBytes,
 * which check the space, copy and advance; the text readers scan the buffer in place and move the
 * position themselves. A failure is never undone: CanRead and CanWrite refuse from then on. Texts
 * read into wide fields are cut twice, first by UTF-8 bytes, then by wide units.
 */
#include "logiclayer/bytestream.h"

#include <QString>

#include <cstring>
#include <new>

namespace logiclayer {

CByteStream::CByteStream(const BYTE* pData, DWORD dwLength, bool bNetworkOrder)
    : m_pBuffer(const_cast<BYTE*>(pData))
    , m_dwLimit(pData ? dwLength : 0)
    , m_bNetworkOrder(bNetworkOrder)
{
}

CByteStream::CByteStream(BYTE* pBuffer, DWORD dwCapacity, bool bNetworkOrder)
    : m_pBuffer(pBuffer)
    , m_dwLimit(pBuffer ? dwCapacity : 0)
    , m_bNetworkOrder(bNetworkOrder)
    , m_bWritable(true)
{
}

CByteStream::CByteStream(DWORD dwCapacity, bool bNetworkOrder)
    : m_bNetworkOrder(bNetworkOrder)
    , m_bWritable(true)
{
    if (dwCapacity > 0) {
        // A failed allocation becomes a failed stream instead of an exception, so callers find it
        // with the same check as an overrun.
        m_pOwnedBuffer.reset(new (std::nothrow) BYTE[dwCapacity]);
        m_pBuffer = m_pOwnedBuffer.get();
        if (m_pBuffer) {
            std::memset(m_pBuffer, 0, dwCapacity);
            m_dwLimit = dwCapacity;
        } else {
            m_bFailed = true;
        }
    }
}

CByteStream::~CByteStream() = default;

bool CByteStream::Fail()
{
    m_bFailed = true;
    return false;
}

bool CByteStream::CanWrite(DWORD n) const
{
    // The position never passes the limit, so the subtraction cannot wrap, whereas adding n to the
    // position could. With a limit of 10 and a position of 8, n = 2 passes and n = 3 fails.
    return !m_bFailed && m_bWritable && m_pBuffer && n <= m_dwLimit - m_dwPosition;
}

bool CByteStream::CanRead(DWORD n) const
{
    return !m_bFailed && m_pBuffer && n <= m_dwLimit - m_dwPosition;
}

bool CByteStream::WriteBytes(const void* pSource, DWORD n)
{
    if (m_bFailed)
        return false;
    if (!pSource || n == 0)
        return true;
    if (!CanWrite(n))
        return Fail();
    std::memcpy(m_pBuffer + m_dwPosition, pSource, n);
    m_dwPosition += n;
    return true;
}

bool CByteStream::ReadBytes(void* pDestination, DWORD n)
{
    if (m_bFailed)
        return false;
    if (!pDestination || n == 0)
        return true;
    if (!CanRead(n))
        return Fail();
    std::memcpy(pDestination, m_pBuffer + m_dwPosition, n);
    m_dwPosition += n;
    return true;
}

bool CByteStream::Skip(DWORD n)
{
    if (n == 0)
        return !m_bFailed;
    // CAnswerCollector fails a stream on purpose by skipping one byte more than remain; this check
    // is what makes that work.
    if (!CanRead(n))
        return Fail();
    m_dwPosition += n;
    return true;
}

bool CByteStream::WriteDWORD(DWORD dwValue)
{
    BYTE b[4];
    if (m_bNetworkOrder) {
        b[0] = BYTE(dwValue >> 24);
        b[1] = BYTE(dwValue >> 16);
        b[2] = BYTE(dwValue >> 8);
        b[3] = BYTE(dwValue);
    } else {
        std::memcpy(b, &dwValue, 4);
    }
    return WriteBytes(b, 4);
}

bool CByteStream::ReadDWORD(DWORD& dwValue)
{
    BYTE b[4];
    if (!ReadBytes(b, 4))
        return false;
    if (m_bNetworkOrder)
        dwValue = DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | DWORD(b[3]);
    else
        std::memcpy(&dwValue, b, 4);
    return true;
}

bool CByteStream::ReadInt(int32_t& nValue)
{
    DWORD v = 0;
    if (!ReadDWORD(v))
        return false;
    nValue = int32_t(v);
    return true;
}

bool CByteStream::WriteID(const LOGICGLOBALID& id, IdOrder order)
{
    // All 12 bytes are checked first, so an identity is written whole or not at all; with 8 bytes
    // left, two words would otherwise go out before the third failed.
    if (!CanWrite(12))
        return Fail();
    if (order == IdOrder::ClusterFirst)
        return WriteInt(id.nClusterId) && WriteInt(id.nUnitType) && WriteInt(id.nUnitID);
    return WriteInt(id.nUnitType) && WriteInt(id.nClusterId) && WriteInt(id.nUnitID);
}

bool CByteStream::ReadID(LOGICGLOBALID& id, IdOrder order)
{
    if (!CanRead(12))
        return Fail();
    // The words are gathered here first, so a failed read leaves the caller's id as it was.
    int32_t w[3] = {0, 0, 0};
    if (!ReadInt(w[0]) || !ReadInt(w[1]) || !ReadInt(w[2]))
        return false;
    if (order == IdOrder::ClusterFirst) {
        id.nClusterId = w[0];
        id.nUnitType = w[1];
    } else {
        id.nUnitType = w[0];
        id.nClusterId = w[1];
    }
    id.nUnitID = w[2];
    return true;
}

static QByteArray Utf8Of(LPCTSTR lpszText)
{
    if (!lpszText)
        return {};
    return QString::fromUtf16(lpszText, qsizetype(platform::WideLength(lpszText))).toUtf8();
}

DWORD CByteStream::StringSize(LPCTSTR lpszText)
{
    return DWORD(Utf8Of(lpszText).size()) + 1;
}

bool CByteStream::WriteString(LPCTSTR lpszText)
{
    const QByteArray bytes = Utf8Of(lpszText);
    if (!CanWrite(DWORD(bytes.size()) + 1))
        return Fail();
    const BYTE zero = 0;
    return WriteBytes(bytes.constData(), DWORD(bytes.size())) && WriteBytes(&zero, 1);
}

static size_t Utf8Boundary(const char* p, size_t n, size_t limit);

bool CByteStream::WriteString(LPCTSTR lpszText, DWORD dwMaxBytes, size_t nMaxUnits)
{
    QByteArray bytes;
    if (lpszText)
        bytes = QString::fromUtf16(lpszText, qsizetype(platform::WideLengthBounded(lpszText, nMaxUnits))).toUtf8();
    // Cut after the conversion because the limit counts UTF-8 bytes, not units. The 0 byte comes
    // on top, so up to dwMaxBytes + 1 bytes are written.
    bytes.truncate(qsizetype(Utf8Boundary(bytes.constData(), size_t(bytes.size()), dwMaxBytes)));
    if (!CanWrite(DWORD(bytes.size()) + 1))
        return Fail();
    const BYTE zero = 0;
    return WriteBytes(bytes.constData(), DWORD(bytes.size())) && WriteBytes(&zero, 1);
}

bool CByteStream::ReadRawString(std::string& text)
{
    text.clear();
    if (m_bFailed || !m_pBuffer)
        return Fail();
    const BYTE* start = m_pBuffer + m_dwPosition;
    const void* nul = std::memchr(start, 0, m_dwLimit - m_dwPosition);
    if (!nul)
        return Fail();
    const DWORD n = DWORD(static_cast<const BYTE*>(nul) - start);
    text.assign(reinterpret_cast<const char*>(start), n);
    m_dwPosition += n + 1;
    return true;
}

// Length of the longest prefix of at most `limit` bytes that does not end
// inside a UTF-8 sequence.
static size_t Utf8Boundary(const char* p, size_t n, size_t limit)
{
    if (n <= limit)
        return n;
    // Here limit < n, so p[cut] is a valid byte. For the bytes 61 C3 A9 and a limit of 2, p[2] is
    // a continuation byte and p[1] starts the character, so 1 byte is kept.
    size_t cut = limit;
    // Step back over continuation bytes to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(p[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

size_t CByteStream::Utf8ToWide(WCHAR* pDest, size_t nDestUnits, const char* pBytes, size_t n)
{
    if (!pDest || nDestUnits == 0)
        return 0;
    if (!pBytes)
        n = 0;
    const QString text = QString::fromUtf8(pBytes, qsizetype(n));
    // One unit is kept for the terminator. With room for 3 and a text of "a" and a surrogate pair,
    // 2 units would fit, the second a lone high surrogate, so only "a" is copied.
    size_t units = std::min(size_t(text.size()), nDestUnits - 1);
    // Never leave half of a surrogate pair at the end.
    if (units > 0 && units < size_t(text.size()) && text.at(qsizetype(units - 1)).isHighSurrogate())
        --units;
    std::memcpy(pDest, text.utf16(), units * sizeof(WCHAR));
    pDest[units] = 0;
    return units;
}

bool CByteStream::ReadString(WCHAR* pDest, size_t nDestUnits, DWORD nByteBuffer)
{
    std::string raw;
    if (!ReadRawString(raw))
        return false;
    // ReadRawString has already moved past the whole text, so cutting here does not disturb the
    // next read. An nByteBuffer of 5 keeps at most 4 bytes, and 0 gives an empty text.
    const size_t keep = Utf8Boundary(raw.data(), raw.size(), nByteBuffer > 0 ? nByteBuffer - 1 : 0);
    Utf8ToWide(pDest, nDestUnits, raw.data(), keep);
    return true;
}

bool CByteStream::ReadLString(WCHAR* pDest, size_t nDestUnits, DWORD nByteBuffer)
{
    // Kept because ReadDWORD moves past the count before the count can be judged; a refused lstr
    // puts the position back in front of it.
    const DWORD before = m_dwPosition;
    DWORD count = 0;
    if (!ReadDWORD(count))
        return false;
    if (!CanRead(count)) {
        m_dwPosition = before;
        return Fail();
    }
    const char* p = reinterpret_cast<const char*>(m_pBuffer + m_dwPosition);
    // The text ends at its first 0 byte, as it would in the zero-filled
    // buffer it is read into.
    size_t n = count;
    if (const void* nul = std::memchr(p, 0, n))
        n = size_t(static_cast<const char*>(nul) - p);
    const size_t keep = Utf8Boundary(p, n, nByteBuffer > 0 ? nByteBuffer - 1 : 0);
    Utf8ToWide(pDest, nDestUnits, p, keep);
    // Advances by the announced count, not by the text kept: a count of 6 over "ab", a 0 byte and
    // three more bytes yields "ab" and still passes all 6.
    m_dwPosition += count;
    return true;
}

} // namespace logiclayer
