// Faults the core-logic library can be told to show, for tests of its
// callers: read from OXU_CORE_FAULTS (comma-separated words) at
// initialisation. "channel" refuses the service channel, "nat" fails the NAT
// exploration, "keepalive" fails the keep-alive set-up.
#pragma once

#include <QString>

class CoreFaults
{
public:
    void Load();
    bool refuseChannel = false;
    bool failNat = false;
    bool failKeepAlive = false;
};
