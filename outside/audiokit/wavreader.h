// Reads a RIFF/WAVE file of 16-bit PCM (any rate, any channel count, mixed
// down to mono). Bounded: a file that is not such a WAV, is cut short or
// claims sizes past its end fails with a reason, never reads past the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiokit {

class WavReader
{
public:
    // Files larger than this are refused (sources and prompts are short).
    static constexpr size_t kMaxFileBytes = 256u * 1024 * 1024;

    bool Load(const std::string& path);
    // The same from bytes in memory.
    bool Parse(const uint8_t* bytes, size_t size);

    const std::vector<int16_t>& Samples() const { return m_samples; }
    int SampleRate() const { return m_rate; }
    int Channels() const { return m_channels; }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& reason);

    std::vector<int16_t> m_samples;
    int m_rate = 0;
    int m_channels = 0;
    std::string m_error;
};

} // namespace audiokit
