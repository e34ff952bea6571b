// Writes a mono 16-bit PCM WAV file. The header's sizes are brought up to date
// every second of sound and at Close, so a reader never finds a header that
// claims more than the file holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace audiokit {

class WavWriter
{
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, int sampleRate);
    bool Write(const int16_t* samples, size_t count);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    uint64_t SamplesWritten() const { return m_samples; }

    // Writes a whole file at once.
    static bool Save(const std::string& path, const int16_t* samples, size_t count, int sampleRate);

private:
    void UpdateHeader();

    FILE* m_file = nullptr;
    int m_rate = 0;
    uint64_t m_samples = 0;
    uint64_t m_sinceHeader = 0;
};

} // namespace audiokit
