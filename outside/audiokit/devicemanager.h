// The kit's device manager (IUltDeviceManager): device lists of the chosen
// backend and the two volumes. Any thread.
#pragma once

#include "outside/audiokit/ultaudiokit.h"

namespace audiokit {

class DeviceManager final : public IUltDeviceManager
{
public:
    DeviceManager();
    ~DeviceManager();

    void Release() override;
    int GetDeviceCount(int kind) override;
    int GetDeviceName(int kind, int index, char* name, int size) override;
    int SetVolume(int kind, int volume) override;
    int GetVolume(int kind) override;
};

} // namespace audiokit
