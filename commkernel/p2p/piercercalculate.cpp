/*
 * Splits a key into base-4 digits and counts how many neighbouring pairs match from the lowest up.
 */
#include "commkernel/p2p/piercercalculate.h"

namespace commkernel {

int CPiercerCalculate::SplitIntoBase4Digits(int32_t value, int digits[16])
{
    if (value < 0)
        return -1;
    uint32_t v = uint32_t(value);
    for (int k = 0; k < 15; ++k) {
        digits[k] = int(v % 4);
        v /= 4;
    }
    digits[15] = int(v);
    return 0;
}

int CPiercerCalculate::CountEqualLowDigits(int32_t key)
{
    int digits[16] = {};
    if (SplitIntoBase4Digits(key, digits) != 0)
        for (int& d : digits)
            d = 0;
    // Key 21 has digits 1, 1, 1, 0 and gives 2; key 0 gives 15.
    int count = 0;
    while (count < 15 && digits[count] == digits[count + 1])
        ++count;
    return count;
}

} // namespace commkernel
