// The audio kit's programming interface: what a program that drives the kit
// (the sound manager) sees. The base library "ultbase" hands out the engine
// loader table; the engine and the device manager live in "ultaudio", which
// the base library loads from its own folder.
//
// Threads: IAudioEngineSink is called on the engine's capture thread. Stop
// joins the engine's threads, so once it returns no sink call runs or starts.
#pragma once

#include <cstdint>

// Kinds of the device manager's lists and volumes.
enum UltDeviceKind : int {
    ULT_KIND_SPEAKER_VOLUME = 0, // volumes: the speaker
    ULT_KIND_CAPTURE = 1,        // lists: capture devices; volumes: the microphone
    ULT_KIND_PLAYBACK = 2,       // lists: playback devices
};

constexpr int ULT_CODEC_SPEEX_WB = 42;
constexpr int ULT_ENGINE_AUDIO = 0;
constexpr int ULT_SUBTOOL_DEVICE_MANAGER = 65536;
constexpr int ULT_ALL_CHANNELS = -1;
// Volumes run from 0 (mute) to 100; 60 is unity gain.
constexpr int ULT_VOLUME_MAX = 100;
constexpr int ULT_VOLUME_UNITY = 60;

// Callbacks of the engine, in slot order. Only the first carries data today.
class IAudioEngineSink
{
public:
    virtual void OnRecordedDataIndicate(const void* data, int length, int streamId) = 0;
    virtual void OnRawDataForChannel(int channel, const void* data, int length) = 0;
    virtual void OnRawDataForUser(int user, const void* data, int length) = 0;
    virtual void OnChannelStarted(int channel) = 0;
    virtual void OnChannelStopped(int channel) = 0;
    virtual void OnQOSReport_LostRate(int channel, int lost, int received) = 0;
    virtual void OnQOSReport_Jitter(int channel, int jitter, int delay, int lost) = 0;
    virtual void OnSysVolumeChanged(int kind, int volume) = 0;
    virtual void OnSysMute(int kind, int device, int mute) = 0;
    virtual void OnSysInputChanged(int device) = 0;
    virtual void OnMicBoostOnOff(int device, int on, int level) = 0;

protected:
    ~IAudioEngineSink() = default;
};

// The audio engine: one record channel (capture -> packets) and any number of
// playback channels (packets -> mixed playback). Results: 0 or a channel id
// on success, -1 on failure.
class IUltAudioEngine
{
public:
    virtual int Initialize(IAudioEngineSink* sink, int codecType, int framesPerPacket, int mode) = 0;
    virtual int SetCodecType(int codecType) = 0;
    virtual int CreateRecordChannel(int streamId) = 0;
    virtual int CreatePlaybackChannel(int flags) = 0;
    virtual int SetEchoCancellationStatus(int on) = 0;
    // Device indexes of the device manager's lists; an index outside the
    // list picks the default device. Takes effect at the next Start.
    virtual int SelectDevices(int playbackIndex, int captureIndex) = 0;
    virtual int Start(int channel) = 0;
    // Returns when the engine's threads have ended (ULT_ALL_CHANNELS).
    virtual int Stop(int channel) = 0;
    virtual int DeleteAllChannels() = 0;
    // Safe from any thread.
    virtual int ReceivePacket(int channel, const void* data, int length) = 0;
    // Stops and frees the engine.
    virtual void Destroy() = 0;

protected:
    ~IUltAudioEngine() = default;
};

class IUltDeviceManager
{
public:
    virtual void Release() = 0;
    virtual int GetDeviceCount(int kind) = 0;
    // Writes the UTF-8 name, NUL-terminated and cut to `size`; 1, or 0 for an
    // index outside the list.
    virtual int GetDeviceName(int kind, int index, char* name, int size) = 0;
    virtual int SetVolume(int kind, int volume) = 0;
    virtual int GetVolume(int kind) = 0;

protected:
    ~IUltDeviceManager() = default;
};

// The engine loader table of the base library.
struct UltEngineLoader
{
    uint32_t size; // sizeof(UltEngineLoader)
    IUltAudioEngine* (*GetEngine)(int engineType);
    IUltDeviceManager* (*CreateSubTool)(int tool);
    int (*CanUnloadNow)();
    void (*UnloadEngines)();
    void (*CleanupNotifyInEngine)();
};

extern "C" {
// The base library's one entry point.
typedef const UltEngineLoader* (*PFN_UltGetEngineLoader)();
#define ULT_ENTRY_ENGINE_LOADER "UltGetEngineLoader"

// Entry points of the engine library, used by the base library.
typedef IUltAudioEngine* (*PFN_UltAudioCreateEngine)(int engineType);
typedef IUltDeviceManager* (*PFN_UltAudioCreateDeviceManager)();
typedef int (*PFN_UltAudioLiveObjects)();
#define ULT_ENTRY_CREATE_ENGINE "UltAudioCreateEngine"
#define ULT_ENTRY_CREATE_DEVICE_MANAGER "UltAudioCreateDeviceManager"
#define ULT_ENTRY_LIVE_OBJECTS "UltAudioLiveObjects"

// Prompt sounds (a WAV file played once or looping on the default playback
// device, beside any voice). 0, or -1 when the file cannot be read.
typedef int (*PFN_UltPlaySound)(const char* path, int loop);
typedef void (*PFN_UltStopSounds)();
#define ULT_ENTRY_PLAY_SOUND "UltPlaySound"
#define ULT_ENTRY_STOP_SOUNDS "UltStopSounds"
}
