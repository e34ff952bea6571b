// The backend of a machine without sound: no devices, silence in, playback
// discarded, both paced in real time so sessions run as they would.
#pragma once

#include "outside/audiokit/audiobackend.h"

namespace audiokit {

class NullBackend : public AudioBackend
{
public:
    const char* Name() const override { return "null"; }
    std::vector<DeviceInfo> Devices(DeviceDirection) override { return {}; }
    std::unique_ptr<CaptureStream> OpenCapture(int index) override;
    std::unique_ptr<PlaybackStream> OpenPlayback(int index) override;

    static std::unique_ptr<CaptureStream> SilentCapture(int rate);
    static std::unique_ptr<PlaybackStream> DiscardPlayback(int rate);
};

} // namespace audiokit
