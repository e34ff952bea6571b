// A kernel session's identity: four words chosen by the caller at creation.
#pragma once

#include <cstdint>

namespace commkernel {

struct SessionID {
    int32_t w[4] = {0, 0, 0, 0};

    friend bool operator==(const SessionID&, const SessionID&) = default;
};

inline bool IsSameSessionID(const SessionID& a, const SessionID& b) { return a == b; }

} // namespace commkernel
