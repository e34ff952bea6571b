// What a voice session reports to its owner (the node session or a probe):
// data at once on a kernel thread, readiness on the call's thread.
#pragma once

#include <cstdint>

namespace darvic {

class IUDPSink
{
public:
    virtual void OnUDPData(const uint8_t* data, int length) = 0;
    virtual void OnUDPSessionReady(int result) = 0;

protected:
    ~IUDPSink() = default;
};

} // namespace darvic
