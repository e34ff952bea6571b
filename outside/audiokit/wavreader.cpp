/*
 * Reads a 16-bit PCM WAV into mono samples. Load collects the whole file in memory and passes it
 * to Parse, which walks the RIFF chunks, takes the rate and channels from the format chunk and
 * stops at the first data chunk. Failures found on the way go through Fail, which empties the
 * result so that no half-read sound remains.
 */
#include "outside/audiokit/wavreader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace audiokit {

namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

} // namespace

bool WavReader::Fail(const std::string& reason)
{
    m_samples.clear();
    m_rate = 0;
    m_channels = 0;
    m_error = reason;
    return false;
}

bool WavReader::Load(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return Fail("cannot open " + path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        // Checked before the append, so the buffer never grows past kMaxFileBytes.
        if (bytes.size() + n > kMaxFileBytes)
            return Fail(path + " is too large for a sound file");
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // Parse knows no file name, so the path is put before its reason here.
    if (!Parse(bytes.data(), bytes.size())) {
        m_error = path + ": " + m_error;
        return false;
    }
    return true;
}

bool WavReader::Parse(const uint8_t* bytes, size_t size)
{
    m_error.clear();
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail("not a RIFF/WAVE file");
    size_t pos = 12;
    bool haveFormat = false;
    int bits = 0;
    while (pos + 8 <= size) {
        const uint8_t* head = bytes + pos;
        const uint32_t len = Le32(head + 4);
        pos += 8;
        // The loop condition keeps pos at or below size, so the subtraction cannot wrap.
        if (len > size - pos) {
            // A streamed file may leave the data size unset: take what is there.
            if (std::memcmp(head, "data", 4) != 0)
                return Fail("chunk runs past the end of the file");
        }
        const size_t avail = std::min<size_t>(len, size - pos);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (avail < 16)
                return Fail("format chunk too short");
            uint16_t format = Le16(bytes + pos);
            m_channels = Le16(bytes + pos + 2);
            m_rate = int(Le32(bytes + pos + 4));
            bits = Le16(bytes + pos + 14);
            // The extensible format keeps the real format code in the first two bytes of its
            // sub-format field, at offset 24, hence the 26 bytes.
            if (format == kFormatExtensible && avail >= 26)
                format = Le16(bytes + pos + 24);
            if (format != kFormatPcm || bits != 16)
                return Fail("only 16-bit PCM is supported");
            if (m_channels < 1 || m_channels > 8 || m_rate < 4000 || m_rate > 192000)
                return Fail("unsupported channel count or sample rate");
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat)
                return Fail("data before the format chunk");
            // An incomplete last frame is dropped: 10 bytes of stereo hold two frames of 4 bytes.
            const size_t frames = avail / (2 * size_t(m_channels));
            m_samples.resize(frames);
            const uint8_t* p = bytes + pos;
            for (size_t i = 0; i < frames; ++i) {
                int sum = 0;
                // Mixes down by averaging: 100 and -51 give 49 / 2 = 24. The int sum has room for
                // eight channels, and the average fits 16 bits again.
                for (int c = 0; c < m_channels; ++c, p += 2)
                    sum += int16_t(Le16(p));
                m_samples[i] = int16_t(sum / m_channels);
            }
            return true;
        }
        // RIFF pads chunks to an even length, so a chunk of 5 bytes moves pos by 6. If that steps
        // past the end, the loop condition stops the walk.
        pos += avail + (avail & 1);
    }
    return Fail(haveFormat ? "no data chunk" : "no format chunk");
}

} // namespace audiokit
