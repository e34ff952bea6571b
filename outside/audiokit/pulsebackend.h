// The backend of real sound devices: a PulseAudio server (or PipeWire's pulse
// server). Device 0 is the system's default ("Default (<device>)"): a stream
// opened on it goes where the server's default sink or source is at that
// moment. After it come the server's sources (without monitors) and sinks in
// the server's order, shown by their descriptions, so that the index of a
// chosen device stays when the default changes. Streams run at 48 kHz mono
// and the engine converts.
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
