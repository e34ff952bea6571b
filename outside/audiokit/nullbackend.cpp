/*
 * Serves streams that need no sound hardware: capture fills the buffer with zeros, playback drops
 * what it is given, and both report success after holding the caller through their own pacer. The
 * static makers take a rate, so PulseBackend can fall back on them at its own 48000 Hz.
 */
#include "outside/audiokit/nullbackend.h"
#include "outside/audiokit/realtimepacer.h"

#include <algorithm>

namespace audiokit {

namespace {

class SilentCaptureStream : public CaptureStream
{
public:
    explicit SilentCaptureStream(int rate) : m_rate(rate) {}
    int Rate() const override { return m_rate; }
    bool Read(int16_t* samples, size_t count) override
    {
        // The wait lasts as long as the samples would take: 320 samples at 16000 Hz are 20 ms.
        // Without it a capture loop would spin.
        m_pacer.Wait(count, m_rate);
        std::fill(samples, samples + count, int16_t(0));
        return true;
    }

private:
    int m_rate;
    RealtimePacer m_pacer;
};

class DiscardPlaybackStream : public PlaybackStream
{
public:
    explicit DiscardPlaybackStream(int rate) : m_rate(rate) {}
    int Rate() const override { return m_rate; }
    bool Write(const int16_t*, size_t count) override
    {
        m_pacer.Wait(count, m_rate);
        return true;
    }

private:
    int m_rate;
    RealtimePacer m_pacer;
};

} // namespace

std::unique_ptr<CaptureStream> NullBackend::SilentCapture(int rate)
{
    return std::make_unique<SilentCaptureStream>(rate);
}

std::unique_ptr<PlaybackStream> NullBackend::DiscardPlayback(int rate)
{
    return std::make_unique<DiscardPlaybackStream>(rate);
}

std::unique_ptr<CaptureStream> NullBackend::OpenCapture(int)
{
    return SilentCapture(16000);
}

std::unique_ptr<PlaybackStream> NullBackend::OpenPlayback(int)
{
    return DiscardPlayback(16000);
}

} // namespace audiokit
