// The millisecond tick every timing decision of the kernel reads. Tests hand a
// manual clock to a queue or socket so keep-alive and dead-peer rules can be
// exercised without waiting.
#pragma once

#include <cstdint>

namespace commkernel {

class IKernelClock {
public:
    virtual ~IKernelClock() = default;
    // Monotonic milliseconds, wrapping at 32 bits like GetTickCount.
    virtual uint32_t NowMs() const = 0;
};

// The process-wide monotonic clock.
IKernelClock* DefaultKernelClock();

// Milliseconds from `earlier` to `later`, correct across the 32-bit wrap.
inline uint32_t TickElapsed(uint32_t later, uint32_t earlier) { return later - earlier; }

} // namespace commkernel
