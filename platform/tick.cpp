/*
 * Reads the monotonic clock in milliseconds, which setting the wall clock does not move.
 */
#include "platform/tick.h"

#include <ctime>

namespace platform {

uint64_t MonotonicMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

uint32_t GetTickCount()
{
    // Keeps the low 32 bits, so 4294967301 ms gives 5.
    return uint32_t(MonotonicMs());
}

} // namespace platform
