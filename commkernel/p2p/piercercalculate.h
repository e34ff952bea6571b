// Base-4 digits of a relation key: the low digits that repeat tell how far a
// relation reaches.
#pragma once

#include <cstdint>

namespace commkernel {

class CPiercerCalculate {
public:
    virtual ~CPiercerCalculate() = default;

    // -1 for a negative value; otherwise digit k = (value / 4^k) % 4 for
    // k = 0..14 and digit 15 = value / 4^15; 0.
    static int SplitIntoBase4Digits(int32_t value, int digits[16]);
    // Equal neighbouring digits from the lowest up, stopping at the first
    // difference (at most 15); a negative key counts as all zeros.
    static int CountEqualLowDigits(int32_t key);
};

} // namespace commkernel
