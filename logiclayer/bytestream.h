// The logic layer's message stream: 32-bit integers (big-endian when the
// network-order flag is set), UTF-8 texts and raw bytes over a buffer that
// never grows. Every write knows the capacity and every read the received
// length; the first access that would pass either fails, leaves the position
// where it was and marks the stream failed, so that a whole message can be
// refused with one check at its end.
#pragma once

#include "interfaces/logicrecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace logiclayer {

// Word order of a LOGICGLOBALID on the wire.
enum class IdOrder
{
    TypeFirst,    // nUnitType, nClusterId, nUnitID (most messages)
    ClusterFirst, // nClusterId, nUnitType, nUnitID
};

class CByteStream
{
public:
    // Reads over received bytes; writes are refused.
    CByteStream(const BYTE* pData, DWORD dwLength, bool bNetworkOrder);
    // Reads or writes over the caller's buffer of dwCapacity bytes.
    CByteStream(BYTE* pBuffer, DWORD dwCapacity, bool bNetworkOrder);
    // Owns a zero-filled buffer of dwCapacity bytes.
    CByteStream(DWORD dwCapacity, bool bNetworkOrder);
    virtual ~CByteStream();

    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    DWORD GetLength() const { return m_dwPosition; }
    BYTE* GetBuffer() const { return m_pBuffer; }
    DWORD GetLimit() const { return m_dwLimit; }
    DWORD GetRemaining() const { return m_dwLimit - m_dwPosition; }
    const BYTE* GetCurrent() const { return m_pBuffer ? m_pBuffer + m_dwPosition : nullptr; }
    bool IsGood() const { return !m_bFailed; }
    bool IsFailed() const { return m_bFailed; }

    bool WriteBytes(const void* pSource, DWORD n);
    bool ReadBytes(void* pDestination, DWORD n);
    bool Skip(DWORD n);

    bool WriteDWORD(DWORD dwValue);
    bool ReadDWORD(DWORD& dwValue);
    bool WriteInt(int32_t nValue) { return WriteDWORD(DWORD(nValue)); }
    bool ReadInt(int32_t& nValue);

    bool WriteID(const LOGICGLOBALID& id, IdOrder order = IdOrder::TypeFirst);
    bool ReadID(LOGICGLOBALID& id, IdOrder order = IdOrder::TypeFirst);

    // str: the text's UTF-8 bytes and one 0 byte; a null text is the 0 byte.
    bool WriteString(LPCTSTR lpszText);
    // str of at most dwMaxBytes UTF-8 bytes (a longer text is cut at a
    // character boundary) taken from at most nMaxUnits units of the text, so
    // that a full fixed-width field without a terminator is read safely.
    bool WriteString(LPCTSTR lpszText, DWORD dwMaxBytes, size_t nMaxUnits = SIZE_MAX);
    // Bytes a text takes as str.
    static DWORD StringSize(LPCTSTR lpszText);

    // The 0-terminated byte text at the position (without its 0 byte);
    // fails when no 0 byte lies within the received length.
    bool ReadRawString(std::string& text);

    // str read as the layer keeps it: at most nByteBuffer - 1 bytes of the
    // text are taken (a longer text is cut at a character boundary, the
    // stream still advances past all of it), then converted into dest,
    // which receives at most nDestUnits - 1 units and a terminator.
    bool ReadString(WCHAR* pDest, size_t nDestUnits, DWORD nByteBuffer);
    // lstr: u32 byte count and that many UTF-8 bytes; the same limits.
    // A count that runs past the received bytes fails the stream.
    bool ReadLString(WCHAR* pDest, size_t nDestUnits, DWORD nByteBuffer);

    // UTF-8 bytes (cut to the last whole character within n) into a
    // terminated wide text of at most nDestUnits units; returns the units
    // written.
    static size_t Utf8ToWide(WCHAR* pDest, size_t nDestUnits, const char* pBytes, size_t n);

private:
    bool Fail();
    bool CanWrite(DWORD n) const;
    bool CanRead(DWORD n) const;

    // The buffer of the owning constructor; m_pBuffer points into it.
    std::unique_ptr<BYTE[]> m_pOwnedBuffer;
    BYTE* m_pBuffer = nullptr;
    DWORD m_dwPosition = 0;
    DWORD m_dwLimit = 0;
    bool m_bNetworkOrder = true;
    bool m_bWritable = false;
    bool m_bFailed = false;
};

} // namespace logiclayer
