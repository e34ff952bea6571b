// The session group's face to its assist thread environments.
#pragma once

#include "commkernel/sessionid.h"

namespace commkernel {

class ISessionsNewThreadEnvAssist {
public:
    virtual ~ISessionsNewThreadEnvAssist() = default;
    // Kind 1 runs the session's own queue; kinds 2 to 4 its send buffers.
    virtual int DealwithSessionAssistAction(int kind, int sessionIndex, const SessionID& sessionID) = 0;
};

} // namespace commkernel
