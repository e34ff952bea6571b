// The sound manager (library "Molvane"): the one ISoundMgr of the process,
// over the audio kit. It lists devices and sets volumes through the kit's
// device manager, runs one record channel whose packets go to the caller's
// callback, and routes incoming packets by key to three playback channels.
//
// Threads: the owner calls everything from its own thread, except
// BindPlaybackChannel and ReceiveAudio, which any thread may call (they take
// the lock). The kit calls OnRecordedDataIndicate on its capture thread; once
// Stop or Uninit returns, no callback runs any more.
#pragma once

#include "interfaces/isoundmgr.h"
#include "outside/audiokit/ultaudiokit.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {
class Library;
}

class CSoundMgr final : public ISoundMgr, public IAudioEngineSink
{
public:
    CSoundMgr();
    ~CSoundMgr();
    CSoundMgr(const CSoundMgr&) = delete;
    CSoundMgr& operator=(const CSoundMgr&) = delete;

    // ISoundMgr
    int Init(I_soundmgr_callback* callback, int reserved1, int reserved2) override;
    int Uninit() override;
    int GetRecordDeviceCount() override;
    int GetRecordDeviceName(int index, WCHAR* name) override;
    int GetPlaybackDeviceCount() override;
    int GetPlaybackDeviceName(int index, WCHAR* name) override;
    int Start(int playbackDevice, int recordDevice, int sampleRate, int streamId) override;
    int Stop() override;
    int BindPlaybackChannel(int memberCount, int bind, int key) override;
    int ReceiveAudio(const void* packet, int length, int key) override;
    void SetMicVolume(int volume) override;
    void SetSpeakerVolume(int volume) override;
    int GetMicVolume() override;
    int GetSpeakerVolume() override;

    // IAudioEngineSink
    void OnRecordedDataIndicate(const void* data, int length, int streamId) override;
    void OnRawDataForChannel(int, const void*, int) override {}
    void OnRawDataForUser(int, const void*, int) override {}
    void OnChannelStarted(int) override {}
    void OnChannelStopped(int) override {}
    void OnQOSReport_LostRate(int, int, int) override {}
    void OnQOSReport_Jitter(int, int, int, int) override {}
    void OnSysVolumeChanged(int, int) override {}
    void OnSysMute(int, int, int) override {}
    void OnSysInputChanged(int) override {}
    void OnMicBoostOnOff(int, int, int) override {}

    static constexpr int kChannels = 3;
    static constexpr int kFreeKey = -1;

private:
    int DeviceName(int kind, int index, WCHAR* name);

    std::atomic<I_soundmgr_callback*> m_callback {nullptr};
    const UltEngineLoader* m_loader = nullptr;
    IUltDeviceManager* m_deviceManager = nullptr;
    IUltAudioEngine* m_engine = nullptr;
    // Guards the channel table and the engine's packet routing. It belongs to
    // the object, so Init and Uninit may be called any number of times.
    std::mutex m_lock;
    struct Channel
    {
        int channelId = kFreeKey;
        int key = kFreeKey;
    };
    Channel m_channels[kChannels];
    std::unique_ptr<platform::Library> m_baseLibrary;
};
