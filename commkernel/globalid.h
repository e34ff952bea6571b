// A member's identity on the wire: unit type, cluster id, unit id.
#pragma once

#include <compare>
#include <cstdint>

namespace commkernel {

struct GlobalID {
    int32_t nUnitType = -1;
    int32_t nClusterID = -1;
    int32_t nUnitID = -1;

    friend bool operator==(const GlobalID&, const GlobalID&) = default;
    // Lexicographic over the three words, signed.
    friend auto operator<=>(const GlobalID&, const GlobalID&) = default;
};

inline bool IsSameGlobalID(const GlobalID& a, const GlobalID& b) { return a == b; }

} // namespace commkernel
