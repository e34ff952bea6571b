// What the engine needs of a sound system: device lists and blocking,
// real-time paced streams of mono 16-bit samples. One backend per process
// (null, file or pulse, see kitcontext.h); streams are used by one thread each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audiokit {

struct DeviceInfo
{
    std::string name; // shown to the user
    std::string id;   // the backend's own handle
};

enum class DeviceDirection { Capture, Playback };

class CaptureStream
{
public:
    virtual ~CaptureStream() = default;
    virtual int Rate() const = 0;
    // Fills `count` samples, waiting as a device would (about count / Rate()
    // seconds). False when the device is gone; the caller then paces itself.
    virtual bool Read(int16_t* samples, size_t count) = 0;
};

class PlaybackStream
{
public:
    virtual ~PlaybackStream() = default;
    virtual int Rate() const = 0;
    // Plays `count` samples, waiting as a device would. False when the device
    // is gone.
    virtual bool Write(const int16_t* samples, size_t count) = 0;
};

class AudioBackend
{
public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;
    virtual std::vector<DeviceInfo> Devices(DeviceDirection direction) = 0;
    // Index 0 is the system's default device (for the file backend, the first
    // of its file); so is an `index` outside the list. Never null: a device
    // that cannot be opened gives a silent stream.
    virtual std::unique_ptr<CaptureStream> OpenCapture(int index) = 0;
    virtual std::unique_ptr<PlaybackStream> OpenPlayback(int index) = 0;
    // A second stream on the default playback device for prompt sounds.
    virtual std::unique_ptr<PlaybackStream> OpenPromptPlayback() { return OpenPlayback(-1); }
};

} // namespace audiokit
