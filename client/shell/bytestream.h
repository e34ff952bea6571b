// The client's byte stream: packs the messages the client hands to the logic
// layer and unpacks what it delivers. One position serves reads and writes.
// With the network-order flag every 16- and 32-bit value is big-endian; texts
// are UTF-8 followed by one 0 byte.
//
// Bytes from a peer or the service must be read through a stream that knows
// their length (buffer + length constructor): every read then checks what is
// left, and a read past the end returns zero / empty, moves nothing and marks
// the stream failed. A failed stream stays failed: later reads give zero and
// later writes are refused, so a caller checks IsOk() once after parsing or
// packing a message and drops it when false.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>

class CByteStream
{
public:
    // Owns a zero-filled buffer of dwBufSize bytes that never grows; a write
    // that does not fit is refused and fails the stream.
    CByteStream(DWORD dwBufSize, bool bNetworkOrder);
    // Lies over the caller's bytes without owning them; reads and writes stay
    // within dwLength bytes.
    CByteStream(LPBYTE pBuffer, DWORD dwLength, bool bNetworkOrder);
    // Lies over the caller's bytes without knowing their length. Only for
    // bytes this process built itself; never for received ones.
    CByteStream(LPBYTE pBuffer, bool bNetworkOrder);
    virtual ~CByteStream();

    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    // Bytes written or read so far.
    DWORD GetLength() const { return m_dwPosition; }
    LPBYTE GetBuffer() const { return m_pBuffer; }
    // Bytes that may still be read or written (a huge value when unbounded).
    DWORD GetRemaining() const;
    bool IsFailed() const { return m_bFailed; }
    bool IsOk() const { return !m_bFailed; }

    // Nothing happens for a null pointer or a count of 0. Returns false when
    // refused (the stream is then failed).
    bool WriteBytes(const void* pSrc, DWORD dwCount);
    CByteStream& WriteWORD(WORD wValue);
    CByteStream& WriteDWORD(DWORD dwValue);
    // UTF-8 of the text up to its first zero character, then a 0 byte; null
    // writes the 0 byte alone. A text that does not fit writes nothing.
    bool WriteString(LPCTSTR pszText);

    // Nothing happens for a null pointer or a count of 0. Past the end the
    // destination is zero-filled and false returned.
    bool ReadBytes(void* pDest, DWORD dwCount);
    // Past the end the value is set to 0.
    CByteStream& ReadWORD(WORD& wValue);
    CByteStream& ReadDWORD(DWORD& dwValue);
    // The zero-terminated bytes at the position; the position moves past
    // their 0. A text without its 0 inside the readable bytes gives "".
    const char* ReadRawString();
    // Reads a text into a caller's buffer of `capacity` wide characters:
    // writes at most capacity - 1 characters and a terminating zero (a longer
    // text is cut, the stream still moves past all of it). Returns the number
    // of characters written; an empty or unreadable text gives 0.
    int ReadString(LPTSTR pszDest, DWORD capacity);
    template <size_t N>
    int ReadString(WCHAR (&dest)[N])
    {
        return ReadString(dest, DWORD(N));
    }

private:
    bool Reserve(DWORD dwCount);

    LPBYTE m_pBuffer = nullptr;
    DWORD m_dwPosition = 0;
    // Size of an owned buffer; 0 over a caller's buffer.
    DWORD m_dwMaxSize = 0;
    bool m_bNetworkOrder = false;
    bool m_bOwnsBuffer = false;
    // How many bytes the stream may touch; m_bBounded false for a stream
    // over a caller's buffer of unknown length.
    bool m_bBounded = true;
    bool m_bFailed = false;
    DWORD m_dwLimit = 0;
};
