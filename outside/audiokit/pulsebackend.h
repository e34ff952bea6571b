// The backend of real sound devices: a PulseAudio server (or PipeWire's pulse
// server). Devices are the server's sources (without monitors) and sinks,
// shown by their descriptions; streams run at 48 kHz mono and the engine
// converts.
#pragma once

#include "outside/audiokit/audiobackend.h"

#include <memory>

namespace audiokit {

class PulseBackend : public AudioBackend
{
public:
    // Null when no server answers within a short time (no autospawn).
    static std::unique_ptr<PulseBackend> Connect();

    const char* Name() const override { return "pulse"; }
    std::vector<DeviceInfo> Devices(DeviceDirection direction) override;
    std::unique_ptr<CaptureStream> OpenCapture(int index) override;
    std::unique_ptr<PlaybackStream> OpenPlayback(int index) override;
    std::unique_ptr<PlaybackStream> OpenPromptPlayback() override;

private:
    PulseBackend() = default;
    std::string DeviceId(DeviceDirection direction, int index);
};

} // namespace audiokit
