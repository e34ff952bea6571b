/*
 * Streams 16-bit mono sound to disk behind a fixed 44-byte WAV header. Open writes a header for
 * zero samples, Write appends the samples and counts them, and UpdateHeader rewrites the header
 * from that count, now and then during writing and once more in Close. Save runs the whole
 * sequence for a buffer that is already complete.
 */
#include "outside/audiokit/wavwriter.h"

#include <algorithm>
#include <vector>

namespace audiokit {

namespace {

// Stores the low byte first, as RIFF wants, whatever the machine's own order: 0x0000AC44 becomes
// 44 AC 00 00.
void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// RIFF sizes are 32-bit: past that the file keeps growing, the header stops.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

} // namespace

WavWriter::~WavWriter()
{
    Close();
}

bool WavWriter::Open(const std::string& path, int sampleRate)
{
    // A writer may be opened again: the earlier file gets its final header and is closed before
    // its counters are reset.
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    m_rate = sampleRate;
    m_samples = 0;
    m_sinceHeader = 0;
    UpdateHeader();
    return true;
}

void WavWriter::UpdateHeader()
{
    // The cap leaves room for the 36 added below, so the RIFF size cannot wrap past 32 bits.
    const uint64_t data = std::min<uint64_t>(m_samples * 2, kMaxDataBytes);
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                     16, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0,
                     'd', 'a', 't', 'a', 0, 0, 0, 0};
    // Three samples at 8000 Hz give 6 data bytes, a RIFF size of 42 and a byte rate of 16000.
    PutLe32(h + 4, uint32_t(36 + data));
    PutLe32(h + 24, uint32_t(m_rate));
    PutLe32(h + 28, uint32_t(m_rate * 2));
    PutLe32(h + 40, uint32_t(data));
    const long end = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, m_file);
    // Later samples must land after the existing ones, so the position returns to the old end. On
    // a new file it already stands at 44, right behind the header.
    if (end > long(sizeof h))
        std::fseek(m_file, end, SEEK_SET);
    std::fflush(m_file);
}

bool WavWriter::Write(const int16_t* samples, size_t count)
{
    if (!m_file)
        return false;
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // Splitting by hand keeps the file little-endian on any machine: -2 is 0xFFFE and is
        // stored as FE FF.
        bytes[2 * i] = uint8_t(samples[i]);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    // Each piece reaches the file at once, so that whoever reads a file
    // still being written knows how much has been played by now.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size() && std::fflush(m_file) == 0;
    m_samples += count;
    m_sinceHeader += count;
    // At 16000 Hz in pieces of 320 samples, the 50th piece reaches 16000 and refreshes the header.
    if (m_sinceHeader >= uint64_t(m_rate)) {
        m_sinceHeader = 0;
        UpdateHeader();
    }
    return ok;
}

void WavWriter::Close()
{
    if (!m_file)
        return;
    UpdateHeader();
    std::fclose(m_file);
    m_file = nullptr;
}

bool WavWriter::Save(const std::string& path, const int16_t* samples, size_t count, int sampleRate)
{
    WavWriter w;
    if (!w.Open(path, sampleRate))
        return false;
    const bool ok = w.Write(samples, count);
    w.Close();
    return ok;
}

} // namespace audiokit
