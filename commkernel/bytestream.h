// Byte buffer with one position, in which the kernel builds and reads frames,
// PDUs and queue records. Values are big-endian on the wire. The buffer never
// grows; every write and read is checked against its size, and an overrun
// leaves the stream untouched and marks it failed, so a parser of received
// bytes can read field after field and test IsFailed() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace commkernel {

class CByteStream {
public:
    // Own buffer of `size` bytes, zero-filled.
    explicit CByteStream(size_t size);
    // Over the caller's buffer (not owned) of `size` bytes.
    CByteStream(uint8_t* buffer, size_t size);
    // Read-only view over received bytes; every write fails.
    CByteStream(const uint8_t* buffer, size_t size);
    virtual ~CByteStream();

    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    size_t GetCurPos() const { return m_pos; }
    // Moves the position; false (and no move) beyond the end.
    bool SetCurPos(size_t pos);
    size_t GetSize() const { return m_size; }
    size_t Remaining() const { return m_size - m_pos; }
    uint8_t* GetBuffer() { return m_writable; }
    const uint8_t* GetData() const { return m_data; }
    bool IsFailed() const { return m_failed; }

    // A null source writes nothing and does not advance.
    bool WriteBytes(const void* data, size_t n);
    bool WriteWORD(uint16_t value);
    bool WriteDWORD(uint32_t value);
    bool WriteInt(int32_t value) { return WriteDWORD(uint32_t(value)); }

    // A null destination skips the bytes.
    bool ReadBytes(void* out, size_t n);
    bool ReadWORD(uint16_t& out);
    bool ReadDWORD(uint32_t& out);
    bool ReadInt(int32_t& out);
    // Skips n bytes.
    bool Skip(size_t n);

    void SetNetworkOrder(bool on) { m_networkOrder = on; }

private:
    bool Fits(size_t n);

    const uint8_t* m_data = nullptr;
    uint8_t* m_writable = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_networkOrder = true;
    bool m_ownsBuffer = false;
    bool m_failed = false;
};

// Big-endian helpers for fixed offsets in a buffer the caller has sized.
inline uint32_t LoadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void StoreBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace commkernel
