#include "outside/audiokit/echowatch.h"

namespace audiokit {

namespace {
// speexdsp's floor: the window size (two frames of 320 samples) times 10000;
// the watch uses half of it.
constexpr double kFloor = 640.0 * 10000.0 / 2.0;
}

bool EchoWatch::Diverged(const int16_t* in, const int16_t* out, size_t count)
{
    const float den2 = kNotchRadius * kNotchRadius + 0.7f * (1 - kNotchRadius) * (1 - kNotchRadius);
    double inEnergy = 0;
    double outEnergy = 0;
    bool clipped = false;
    for (size_t i = 0; i < count; ++i) {
        const float vin = in[i];
        const float vout = m_notch[0] + vin;
        m_notch[0] = m_notch[1] + 2 * (-vin + kNotchRadius * vout);
        m_notch[1] = vin - den2 * vout;
        const float notched = kNotchRadius * vout;
        const double d = double(notched) - double(kPreemphasis) * m_lastNotched;
        m_lastNotched = notched;
        inEnergy += d * d;

        clipped = clipped || out[i] >= 32767 || out[i] <= -32768;
        const double e = double(out[i]) - double(kPreemphasis) * m_lastOut;
        m_lastOut = out[i];
        outEnergy += e * e;
    }
    // Measured from outside, a frame's energies can differ from the
    // library's by a few per cent (in a frame where it swaps its filters, the
    // output comes from the new one while it measures the old one): a frame
    // close below the bar neither counts nor ends the run, unless several
    // come in a row; one clearly below ends it. A clipped output hides how
    // much the library measured: such a frame never ends a run.
    if (outEnergy > inEnergy + kFloor) {
        ++m_over;
        m_near = 0;
    } else if (clipped) {
        m_near = 0;
    } else if (outEnergy < kClearlyBelow * inEnergy || ++m_near > kNearFrames) {
        m_over = 0;
        m_near = 0;
    }
    if (m_over < kFramesToReset)
        return false;
    Reset();
    return true;
}

void EchoWatch::Reset()
{
    m_notch[0] = m_notch[1] = 0;
    m_lastNotched = 0;
    m_lastOut = 0;
    m_over = 0;
    m_near = 0;
}

} // namespace audiokit
