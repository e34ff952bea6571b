// The peer-message layer's real clock: the monotonic tick and Qt timers on
// the event loop (a wait never blocks the thread).
#pragma once

#include "client/bridge/ipeerclock.h"

class PeerClock final : public IPeerClock
{
public:
    uint64_t NowMs() const override;
    void After(int delayMs, QObject* context, std::function<void()> task) override;
};
