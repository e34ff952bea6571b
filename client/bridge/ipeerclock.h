// The clock behind the peer-message layer's waits (the forwarding lock-out
// and the idle end of a forwarding dialogue), so tests can run them on a
// clock they move themselves.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class IPeerClock
{
public:
    virtual ~IPeerClock() = default;

    // Monotonic milliseconds.
    virtual uint64_t NowMs() const = 0;
    // Runs the task once, on the context's thread, after the delay; never
    // once the context is destroyed.
    virtual void After(int delayMs, QObject* context, std::function<void()> task) = 0;
};
