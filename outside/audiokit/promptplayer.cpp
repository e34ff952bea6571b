/*
 * Mixes the active prompts frame by frame on one thread and writes them to the default device.
 * Play loads and resamples a file on the caller's thread, queues it and starts the thread when
 * none runs; Run ends itself once the list is empty or StopAll has set the stop flag. The mutex
 * guards the list, both flags and the thread handle, while file loading and device writes happen
 * outside it.
 */
#include "outside/audiokit/promptplayer.h"

#include "outside/audiokit/audiobackend.h"
#include "outside/audiokit/kitcontext.h"
#include "outside/audiokit/resampler.h"
#include "outside/audiokit/voicepacket.h"
#include "outside/audiokit/wavreader.h"

#include <algorithm>
#include <cstdio>

namespace audiokit {

PromptPlayer& PromptPlayer::Instance()
{
    // Never destroyed: a thread still playing at exit must not find it gone.
    static PromptPlayer* player = new PromptPlayer();
    return *player;
}

bool PromptPlayer::Play(const std::string& path, bool loop)
{
    WavReader wav;
    if (!wav.Load(path)) {
        std::fprintf(stderr, "audio kit: %s\n", wav.Error().c_str());
        return false;
    }
    auto samples = std::make_shared<std::vector<int16_t>>();
    Resampler toVoice(wav.SampleRate(), kSampleRate);
    toVoice.Process(wav.Samples().data(), wav.Samples().size(), *samples);

    std::lock_guard lock(m_mutex);
    m_prompts.push_back({std::move(samples), 0, loop});
    if (!m_threadRunning) {
        // Joining with the lock held cannot hang here: Run clears m_threadRunning in its last
        // locked section and does not take this mutex again.
        if (m_thread.joinable())
            m_thread.join(); // it has left its loop already
        m_stop = false;
        m_threadRunning = true;
        KitContext::Instance().AddObject();
        m_thread = std::thread(&PromptPlayer::Run, this);
    }
    return true;
}

void PromptPlayer::StopAll()
{
    std::thread finished;
    {
        std::lock_guard lock(m_mutex);
        m_prompts.clear();
        m_stop = true;
        // The handle is taken out under the lock but joined after it, since Run needs the same
        // mutex to see m_stop.
        finished = std::move(m_thread);
    }
    if (finished.joinable())
        finished.join();
}

bool PromptPlayer::Playing()
{
    std::lock_guard lock(m_mutex);
    return m_threadRunning;
}

void PromptPlayer::Run()
{
    std::shared_ptr<AudioBackend> backend = KitContext::Instance().Backend();
    std::unique_ptr<PlaybackStream> device = backend->OpenPromptPlayback();
    Resampler toDevice(kSampleRate, device->Rate());
    int32_t mix[kFrameSamples];
    int16_t out[kFrameSamples];
    std::vector<int16_t> deviceSamples;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop || m_prompts.empty()) {
                m_threadRunning = false;
                break;
            }
            std::fill(mix, mix + kFrameSamples, 0);
            for (auto& p : m_prompts) {
                const auto& s = *p.samples;
                for (int i = 0; i < kFrameSamples; ++i) {
                    // Wrapping at each sample lets a loop shorter than a frame repeat within it,
                    // without a gap.
                    if (p.pos >= s.size() && p.loop && !s.empty())
                        p.pos = 0;
                    if (p.pos < s.size())
                        mix[i] += s[p.pos++];
                }
            }
            m_prompts.erase(std::remove_if(m_prompts.begin(), m_prompts.end(),
                                           [](const Prompt& p) { return !p.loop && p.pos >= p.samples->size(); }),
                            m_prompts.end());
        }
        const float gain = KitContext::Gain(KitContext::Instance().SpeakerVolume());
        // The sum is kept in 32 bits and limited only here: two samples of 30000 at gain 1 make
        // 60000, written as 32767.
        for (int i = 0; i < kFrameSamples; ++i)
            out[i] = int16_t(std::clamp(long(mix[i] * gain), -32768L, 32767L));
        deviceSamples.clear();
        toDevice.Process(out, kFrameSamples, deviceSamples);
        device->Write(deviceSamples.data(), deviceSamples.size());
    }
    // The stream and the backend are let go before the count drops, because the context forgets
    // its backend with the last object.
    device.reset();
    backend.reset();
    KitContext::Instance().RemoveObject();
}

} // namespace audiokit
