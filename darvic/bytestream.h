// The IP-call module's byte stream: a cursor over a fixed buffer that writes
// and reads 32-bit integers (big-endian when network order is set) and texts
// as UTF-8 bytes followed by one NUL. It never grows its buffer. Every write
// is checked against the capacity and every read against the length: the
// first operation that does not fit fails, changes nothing, and leaves the
// stream failed, so a caller checks once at the end of a message.
// Not thread-safe; one stream per message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace darvic {

class CByteStream
{
public:
    // Borrows a buffer to write into (or read from) of `capacity` bytes.
    CByteStream(uint8_t* buffer, int32_t capacity, bool networkOrder = true);
    // Borrows received bytes for reading only; writes fail.
    CByteStream(const uint8_t* data, int32_t length, bool networkOrder = true);
    // Owns a zero-filled buffer of `capacity` bytes.
    explicit CByteStream(int32_t capacity, bool networkOrder = true);
    ~CByteStream();
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    bool WriteInt(int32_t value);
    bool ReadInt(int32_t* value);
    // A null text writes the NUL alone.
    bool WriteText(const char16_t* text);
    bool WriteText(const std::u16string& text);
    // Reads up to the NUL and converts into `dest` of `destChars` units
    // (at least 1), cut to destChars - 1 units and terminated. Fails, and
    // moves nothing, when no NUL comes before the end.
    bool ReadText(char16_t* dest, int32_t destChars);
    // The same into a string, cut to `maxChars` units.
    bool ReadText(std::u16string* text, int32_t maxChars);

    // Moves the cursor (0 .. the size); false, and failed, outside it.
    bool SetPosition(int32_t position);
    int32_t GetPosition() const { return m_nPosition; }
    // Bytes between the cursor and the end.
    int32_t Remaining() const { return m_nSize - m_nPosition; }
    int32_t Size() const { return m_nSize; }
    bool IsFailed() const { return m_bFailed; }
    const uint8_t* Data() const { return m_pBuffer; }

private:
    bool Fail()
    {
        m_bFailed = true;
        return false;
    }

    uint8_t* m_pBuffer = nullptr;
    int32_t m_nPosition = 0;
    int32_t m_nSize = 0;
    bool m_bNetworkOrder = true;
    bool m_bReadOnly = false;
    bool m_bFailed = false;
    std::unique_ptr<uint8_t[]> m_owned;
};

} // namespace darvic
