/*
 * Feeds one mono Speex state in blocks and appends the result to the caller's vector; without a
 * state the samples pass through unchanged.
 */
#include "outside/audiokit/resampler.h"

#include <speex/speex_resampler.h>

#include <algorithm>

namespace audiokit {

Resampler::Resampler(int inRate, int outRate, int quality)
    : m_in(inRate)
    , m_out(outRate)
{
    // Equal or non-positive rates leave m_state null, which Process takes as plain copying.
    if (inRate != outRate && inRate > 0 && outRate > 0) {
        int err = 0;
        m_state = speex_resampler_init(1, spx_uint32_t(inRate), spx_uint32_t(outRate), quality, &err);
        if (m_state)
            speex_resampler_skip_zeros(static_cast<SpeexResamplerState*>(m_state));
    }
}

Resampler::~Resampler()
{
    if (m_state)
        speex_resampler_destroy(static_cast<SpeexResamplerState*>(m_state));
}

void Resampler::Process(const int16_t* in, size_t count, std::vector<int16_t>& out)
{
    if (!m_state) {
        out.insert(out.end(), in, in + count);
        return;
    }
    auto* st = static_cast<SpeexResamplerState*>(m_state);
    while (count > 0) {
        spx_uint32_t inLen = spx_uint32_t(std::min<size_t>(count, 4096));
        // Room for the scaled block and 16 spare samples: 4096 samples from 48000 to 16000 give
        // 1365 + 16 = 1381. Speex then sets outLen to what it wrote, and the second resize trims
        // to that.
        spx_uint32_t outLen = spx_uint32_t(uint64_t(inLen) * m_out / m_in + 16);
        const size_t at = out.size();
        out.resize(at + outLen);
        speex_resampler_process_int(st, 0, in, &inLen, out.data() + at, &outLen);
        out.resize(at + outLen);
        if (inLen == 0)
            break;
        in += inLen;
        count -= inLen;
    }
}

} // namespace audiokit
