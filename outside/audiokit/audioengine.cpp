/*
 * Runs a two-way voice engine on two threads: one reads the microphone, brings it to the voice
 * rate and hands finished packets to the sink, the other mixes the decoded channels and writes
 * them to the playback device. Received packets enter a channel from any thread and leave it one
 * frame at a time in the playback loop. Each mixed frame also goes to the capture pipeline as its
 * echo reference. Initialize comes first, and a record channel must exist before Start, or no
 * capture thread runs.
 */
#include "outside/audiokit/audioengine.h"

#include "outside/audiokit/capturepipeline.h"
#include "outside/audiokit/kitcontext.h"
#include "outside/audiokit/nullbackend.h"
#include "outside/audiokit/playbackchannel.h"
#include "outside/audiokit/resampler.h"
#include "outside/audiokit/voicetrace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace audiokit {

AudioEngine::AudioEngine()
{
    KitContext::Instance().AddObject();
}

AudioEngine::~AudioEngine()
{
    // Joined before the members go: both loops use them, and destroying a joinable std::thread
    // ends the process.
    StopThreads();
    KitContext::Instance().RemoveObject();
}

int AudioEngine::Initialize(IAudioEngineSink* sink, int codecType, int framesPerPacket, int)
{
    if (codecType != ULT_CODEC_SPEEX_WB || framesPerPacket < 1 || framesPerPacket > kMaxFrames)
        return -1;
    m_sink = sink;
    m_framesPerPacket = framesPerPacket;
    m_initialised = true;
    return 0;
}

int AudioEngine::SetCodecType(int codecType)
{
    return codecType == ULT_CODEC_SPEEX_WB ? 0 : -1;
}

int AudioEngine::CreateRecordChannel(int streamId)
{
    // Refused while running because both loops use m_capture without a lock. A second call
    // replaces the earlier pipeline.
    if (!m_initialised || m_running)
        return -1;
    m_streamId = uint32_t(streamId);
    m_capture = std::make_unique<CapturePipeline>(m_streamId, m_framesPerPacket);
    m_capture->SetEchoCancellation(m_echoCancellation);
    m_recordChannel = m_nextChannelId++;
    return m_recordChannel;
}

int AudioEngine::CreatePlaybackChannel(int)
{
    if (!m_initialised)
        return -1;
    const int id = m_nextChannelId++;
    // Allowed while running: the playback loop takes a new channel in with its next frame.
    std::lock_guard lock(m_channelMutex);
    m_playback[id] = std::make_shared<PlaybackChannel>(id);
    return id;
}

int AudioEngine::SetEchoCancellationStatus(int on)
{
    // Kept as well as passed on, so that a record channel created later starts with the same
    // setting.
    m_echoCancellation = on != 0;
    if (m_capture)
        m_capture->SetEchoCancellation(m_echoCancellation);
    return 0;
}

int AudioEngine::SelectDevices(int playbackIndex, int captureIndex)
{
    // Read only by Start, so a running engine keeps its devices until it is stopped and started
    // again.
    m_playbackDevice = playbackIndex;
    m_captureDevice = captureIndex;
    return 0;
}

int AudioEngine::Start(int)
{
    if (!m_initialised)
        return -1;
    if (m_running)
        return 0;
    m_backend = KitContext::Instance().Backend();
    // Set before the threads exist, as a loop that found it false would end at once.
    m_running = true;
    m_playbackThread = std::thread(&AudioEngine::PlaybackLoop, this, m_backend->OpenPlayback(m_playbackDevice));
    if (m_capture)
        m_captureThread = std::thread(&AudioEngine::CaptureLoop, this, m_backend->OpenCapture(m_captureDevice));
    return 0;
}

void AudioEngine::StopThreads()
{
    // The flag comes first, or the joins would never return. Each loop sees it after its current
    // blocking read or write, and the backend is let go only when both are done.
    m_running = false;
    if (m_captureThread.joinable())
        m_captureThread.join();
    if (m_playbackThread.joinable())
        m_playbackThread.join();
    m_backend.reset();
}

bool AudioEngine::OnCaptureThread() const
{
    if (m_captureThread.joinable() && m_captureThread.get_id() == std::this_thread::get_id()) {
        // A thread cannot join itself: the engine is stopped from its owner's
        // thread, never from inside a sink call.
        std::fprintf(stderr, "audio kit: stopping from the engine's own capture thread is ignored\n");
        return true;
    }
    return false;
}

int AudioEngine::Stop(int)
{
    if (OnCaptureThread())
        return -1;
    StopThreads();
    return 0;
}

int AudioEngine::DeleteAllChannels()
{
    if (OnCaptureThread())
        return -1;
    // Both loops use m_capture unlocked, so they must have ended before it is reset.
    if (m_running)
        StopThreads();
    m_capture.reset();
    m_recordChannel = -1;
    std::lock_guard lock(m_channelMutex);
    m_playback.clear();
    return 0;
}

int AudioEngine::ReceivePacket(int channel, const void* data, int length)
{
    if (!data || length <= 0)
        return -1;
    // The shared pointer keeps the channel alive if DeleteAllChannels runs meanwhile, and lets Put
    // work without holding up the map.
    std::shared_ptr<PlaybackChannel> target;
    {
        std::lock_guard lock(m_channelMutex);
        const auto it = m_playback.find(channel);
        if (it == m_playback.end())
            return -1;
        target = it->second;
    }
    return target->Put(data, size_t(length)) ? 0 : -1;
}

void AudioEngine::Destroy()
{
    // The engine must come from new, and the destructor joins the threads, so this cannot be
    // called from inside a sink call.
    delete this;
}

void AudioEngine::CaptureLoop(std::unique_ptr<CaptureStream> device)
{
    const int rate = device->Rate();
    Resampler toVoice(rate, kSampleRate);
    // At 48000 Hz this is 960 samples; the lower bound keeps a block from being empty.
    const size_t block = size_t(std::max(rate / 50, 1)); // 20 ms of the device
    std::vector<int16_t> raw(block);
    std::vector<int16_t> voice;
    std::vector<uint8_t> packet;
    bool deviceLost = false;
    // Traced: when the first frame of the packet being built was read.
    voicetrace::Instant firstRead;
    bool packetOpen = false;
    while (m_running) {
        if (!deviceLost && !device->Read(raw.data(), block)) {
            std::fprintf(stderr, "audio kit: capture device lost; recording silence\n");
            deviceLost = true;
            device = NullBackend::SilentCapture(rate);
        }
        if (deviceLost)
            device->Read(raw.data(), block);
        toVoice.Process(raw.data(), raw.size(), voice);
        size_t pos = 0;
        // Blocks need not match codec frames: with two and a half frames waiting, two are
        // processed and the half stays for the next block.
        while (voice.size() - pos >= size_t(kFrameSamples)) {
            const float gain = KitContext::Gain(KitContext::Instance().MicVolume());
            IAudioEngineSink* sink = m_sink.load();
            if (voicetrace::On() && !packetOpen) {
                firstRead = voicetrace::Now();
                packetOpen = true;
            }
            if (m_capture->Process(voice.data() + pos, gain, packet)) {
                if (voicetrace::On()) {
                    VoicePacket traced;
                    if (traced.Parse(packet.data(), packet.size()))
                        voicetrace::MarkAt("captured", traced.header.streamId, traced.header.timestamp, firstRead);
                    voicetrace::Packet("encoded", packet.data(), packet.size());
                    packetOpen = false;
                }
                // Checked again because a stop may have come during the blocking read.
                if (sink && m_running)
                    sink->OnRecordedDataIndicate(packet.data(), int(packet.size()), int(m_streamId));
            }
            pos += kFrameSamples;
        }
        voice.erase(voice.begin(), voice.begin() + long(pos));
    }
}

void AudioEngine::PlaybackLoop(std::unique_ptr<PlaybackStream> device)
{
    const int rate = device->Rate();
    Resampler toDevice(kSampleRate, rate);
    std::vector<std::shared_ptr<PlaybackChannel>> channels;
    int16_t frame[kFrameSamples];
    int32_t mix[kFrameSamples];
    int16_t out[kFrameSamples];
    std::vector<int16_t> deviceSamples;
    bool deviceLost = false;
    while (m_running) {
        {
            // Copied under the lock so that decoding and the device write run without it.
            std::lock_guard lock(m_channelMutex);
            channels.clear();
            for (const auto& [id, ch] : m_playback)
                channels.push_back(ch);
        }
        // Summed in 32 bits and clamped only after the gain: two samples of 30000 give 60000,
        // which becomes 32767 at gain 1 instead of wrapping.
        std::fill(mix, mix + kFrameSamples, 0);
        for (const auto& ch : channels) {
            ch->NextFrame(frame);
            for (int i = 0; i < kFrameSamples; ++i)
                mix[i] += frame[i];
        }
        const float gain = KitContext::Gain(KitContext::Instance().SpeakerVolume());
        for (int i = 0; i < kFrameSamples; ++i)
            out[i] = int16_t(std::clamp(std::lround(mix[i] * gain), -32768L, 32767L));
        // Taken after volume and clamping, so the canceller compares against what is really
        // played, and before resampling, as it works at the voice rate.
        if (m_capture)
            m_capture->PushReference(out);
        deviceSamples.clear();
        toDevice.Process(out, kFrameSamples, deviceSamples);
        if (voicetrace::On())
            for (const auto& ch : channels)
                if (const auto started = ch->TakeTracedStart())
                    voicetrace::Mark("written", started->first, started->second);
        if (!deviceLost && !device->Write(deviceSamples.data(), deviceSamples.size())) {
            std::fprintf(stderr, "audio kit: playback device lost; playing into nothing\n");
            deviceLost = true;
            device = NullBackend::DiscardPlayback(rate);
        }
        if (deviceLost)
            device->Write(deviceSamples.data(), deviceSamples.size());
    }
}

} // namespace audiokit
