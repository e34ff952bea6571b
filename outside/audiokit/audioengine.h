// The kit's audio engine (IUltAudioEngine): one record channel that captures,
// processes and codes the local voice into packets for the sink, and playback
// channels whose decoded streams are mixed to the playback device.
//
// Threads: the control operations come from one owner thread; ReceivePacket
// from any thread. While started the engine runs a capture thread (which
// calls the sink) and a playback thread; Stop joins both.
#pragma once

#include "outside/audiokit/audiobackend.h"
#include "outside/audiokit/ultaudiokit.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace audiokit {

class CapturePipeline;
class PlaybackChannel;

class AudioEngine final : public IUltAudioEngine
{
public:
    AudioEngine();
    ~AudioEngine();

    int Initialize(IAudioEngineSink* sink, int codecType, int framesPerPacket, int mode) override;
    int SetCodecType(int codecType) override;
    int CreateRecordChannel(int streamId) override;
    int CreatePlaybackChannel(int flags) override;
    int SetEchoCancellationStatus(int on) override;
    int SelectDevices(int playbackIndex, int captureIndex) override;
    int Start(int channel) override;
    int Stop(int channel) override;
    int DeleteAllChannels() override;
    int ReceivePacket(int channel, const void* data, int length) override;
    void Destroy() override;

private:
    void CaptureLoop(std::unique_ptr<CaptureStream> device);
    void PlaybackLoop(std::unique_ptr<PlaybackStream> device);
    void StopThreads();
    bool OnCaptureThread() const;

    std::atomic<IAudioEngineSink*> m_sink {nullptr};
    int m_framesPerPacket = 2;
    bool m_initialised = false;
    bool m_echoCancellation = false;
    int m_playbackDevice = -1;
    int m_captureDevice = -1;
    int m_nextChannelId = 1;

    int m_recordChannel = -1;
    uint32_t m_streamId = 0;
    std::unique_ptr<CapturePipeline> m_capture;
    // Guards the channel map against the playback thread and ReceivePacket.
    std::mutex m_channelMutex;
    std::map<int, std::shared_ptr<PlaybackChannel>> m_playback;

    std::shared_ptr<AudioBackend> m_backend;
    std::atomic<bool> m_running {false};
    std::thread m_captureThread;
    std::thread m_playbackThread;
};

} // namespace audiokit
