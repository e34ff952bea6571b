// The capture side of the engine, one 20 ms frame at a time: echo
// cancellation against what the playback thread played (the reference),
// watched so that a canceller adding echo is reset by the kit (with a line
// in the program's log) before the library resets it with a warning on the
// terminal (see echowatch.h),
// preprocessing (noise and residual echo suppression), the microphone gain,
// and coding into packets. Frames are processed on the capture thread; the
// reference is fed from the playback thread.
#pragma once

#include "outside/audiokit/echowatch.h"
#include "outside/audiokit/voiceencoder.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

namespace audiokit {

class CapturePipeline
{
public:
    CapturePipeline(uint32_t streamId, int framesPerPacket);
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

    void SetEchoCancellation(bool on) { m_echoOn = on && !m_echoForcedOff; }
    // Playback thread: one played frame of kFrameSamples samples.
    void PushReference(const int16_t* frame);
    // Capture thread: one captured frame; true with a packet when it
    // completes one.
    bool Process(const int16_t* frame, float gain, std::vector<uint8_t>& packet);

private:
    using Frame = std::array<int16_t, kFrameSamples>;

    VoiceEncoder m_encoder;
    bool m_echoForcedOff = false;
    SpeexEchoState_* m_echo = nullptr;
    EchoWatch m_watch;
    SpeexPreprocessState_* m_preprocess = nullptr;
    std::atomic<bool> m_echoOn {false};
    bool m_echoWired = false;
    std::mutex m_refMutex;
    std::deque<Frame> m_reference;
};

} // namespace audiokit
