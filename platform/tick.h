// GetTickCount: a monotonic millisecond tick that wraps at 32 bits.
#pragma once

#include <cstdint>

namespace platform {

uint32_t GetTickCount();

// Milliseconds of a monotonic clock, not wrapped.
uint64_t MonotonicMs();

} // namespace platform
