#include "outside/audiokit/capturepipeline.h"

#include "platform/programlog.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace audiokit {

namespace {
constexpr int kTailSamples = kSampleRate / 5; // 200 ms of room
// The reference runs this many frames ahead of the capture that uses it,
// so the echo in a captured frame always comes after its reference.
constexpr size_t kReferenceLead = 2;
// As long as a room or a device may hold sound, so a thread that stalls for a
// moment does not shift the reference against the echo.
constexpr size_t kMaxReference = kReferenceLead + 50;
}

CapturePipeline::CapturePipeline(uint32_t streamId, int framesPerPacket)
    : m_encoder(streamId, 8, framesPerPacket)
{
    m_echo = speex_echo_state_init(kFrameSamples, kTailSamples);
    int rate = kSampleRate;
    speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    m_preprocess = speex_preprocess_state_init(kFrameSamples, kSampleRate);
    // Noise suppression also takes a steady tone for noise; measurements of
    // tones switch it off with OXU_AUDIO_DENOISE=0.
    const char* denoise = std::getenv("OXU_AUDIO_DENOISE");
    int on = denoise && std::strcmp(denoise, "0") == 0 ? 0 : 1;
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &on);
    // The echo canceller's filter does not settle on steady pure tones and
    // smears them; measurements of tones switch it off with OXU_AUDIO_ECHO=0.
    const char* echo = std::getenv("OXU_AUDIO_ECHO");
    m_echoForcedOff = echo && std::strcmp(echo, "0") == 0;
    m_reference.resize(kReferenceLead, Frame {});
}

CapturePipeline::~CapturePipeline()
{
    speex_preprocess_state_destroy(m_preprocess);
    speex_echo_state_destroy(m_echo);
}

void CapturePipeline::PushReference(const int16_t* frame)
{
    Frame f;
    std::copy(frame, frame + kFrameSamples, f.begin());
    std::lock_guard lock(m_refMutex);
    m_reference.push_back(f);
    while (m_reference.size() > kMaxReference)
        m_reference.pop_front();
}

bool CapturePipeline::Process(const int16_t* frame, float gain, std::vector<uint8_t>& packet)
{
    Frame work;
    const bool echoOn = m_echoOn;
    if (echoOn) {
        Frame ref {};
        {
            std::lock_guard lock(m_refMutex);
            if (m_reference.empty()) {
                // Playback fell behind: silence was played meanwhile; restore
                // the lead so the reference stays ahead of its echo.
                m_reference.resize(kReferenceLead + 1, Frame {});
            }
            ref = m_reference.front();
            m_reference.pop_front();
        }
        speex_echo_cancellation(m_echo, frame, ref.data(), work.data());
        if (m_watch.Diverged(frame, work.data(), kFrameSamples)) {
            speex_echo_state_reset(m_echo);
            platform::AppendProgramLog("audio kit: the echo canceller added sound instead of removing echo for "
                                       + std::to_string(EchoWatch::kFramesToReset * kFrameSamples * 1000 / kSampleRate)
                                       + " ms and was reset");
        }
    } else {
        std::copy(frame, frame + kFrameSamples, work.begin());
    }
    if (echoOn != m_echoWired) {
        // The canceller resumes from where it stopped; the watch starts over.
        m_watch.Reset();
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, echoOn ? m_echo : nullptr);
        m_echoWired = echoOn;
    }
    speex_preprocess_run(m_preprocess, work.data());
    if (gain != 1.0f)
        for (auto& s : work)
            s = int16_t(std::clamp(std::lround(s * gain), -32768L, 32767L));
    return m_encoder.EncodeFrame(work.data(), packet);
}

} // namespace audiokit
