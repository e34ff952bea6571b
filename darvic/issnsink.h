// What the call sessions report to the call logic. Server and node messages,
// closings and the voice session's readiness arrive on the call's thread;
// voice data arrives at once on a thread of the communication kernel.
#pragma once

#include <cstdint>

namespace darvic {

class ISsnSink
{
public:
    virtual void OnServerMessage(const uint8_t* data, int length) = 0;
    virtual void OnVoiceData(const uint8_t* data, int length) = 0;
    virtual void OnServerClosed() = 0;
    virtual void OnNodeClosed() = 0;
    virtual void OnVoiceSessionCreated(int result) = 0;

protected:
    ~ISsnSink() = default;
};

} // namespace darvic
