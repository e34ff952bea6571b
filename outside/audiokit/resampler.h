// Mono 16-bit sample-rate conversion (speexdsp), for capture devices and
// files that do not run at 16 kHz. Keeps its state between calls so a stream
// converts without seams; not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiokit {

class Resampler
{
public:
    Resampler(int inRate, int outRate, int quality = 5);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends the converted samples of `in` to `out`. With equal rates the
    // samples are copied.
    void Process(const int16_t* in, size_t count, std::vector<int16_t>& out);

    int InRate() const { return m_in; }
    int OutRate() const { return m_out; }

private:
    void* m_state = nullptr;
    int m_in;
    int m_out;
};

} // namespace audiokit
