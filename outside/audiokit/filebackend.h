// The backend of headless runs and tests: devices described by a device file
// (deviceconfig.h): WAV or FIFO sources, WAV sinks, an optional echo room, all
// paced in real time.
#pragma once

#include "outside/audiokit/audiobackend.h"
#include "outside/audiokit/deviceconfig.h"

#include <memory>

namespace audiokit {

class EchoRoom;

class FileBackend : public AudioBackend
{
public:
    explicit FileBackend(DeviceConfig config);
    ~FileBackend() override;

    const char* Name() const override { return "file"; }
    std::vector<DeviceInfo> Devices(DeviceDirection direction) override;
    std::unique_ptr<CaptureStream> OpenCapture(int index) override;
    std::unique_ptr<PlaybackStream> OpenPlayback(int index) override;
    std::unique_ptr<PlaybackStream> OpenPromptPlayback() override;

private:
    DeviceConfig m_config;
    std::shared_ptr<EchoRoom> m_room;
};

} // namespace audiokit
