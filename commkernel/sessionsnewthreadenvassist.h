// The session group's face to its assist thread environments.
#pragma once

#include "commkernel/sessionid.h"

#include <cstdint>

namespace commkernel {

class ISessionsNewThreadEnvAssist {
public:
    virtual ~ISessionsNewThreadEnvAssist() = default;
    // Kind 1 runs the session's own queue; kinds 2 to 4 its send buffers.
    virtual int DealwithSessionAssistAction(int kind, int sessionIndex, const SessionID& sessionID) = 0;
    // Milliseconds until the session's work of that kind is due again; a
    // session without such work answers the idle wait of a queue.
    virtual uint32_t SessionAssistWaitMs(int kind, int sessionIndex, const SessionID& sessionID) = 0;
};

} // namespace commkernel
