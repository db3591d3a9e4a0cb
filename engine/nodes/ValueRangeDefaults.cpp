/*
 * Rebuilds the record for the widest of the given pins: 2 and 3 give 3, null entries are skipped.
 */
#include "ValueRangeDefaults.h"

#include <algorithm>

void ValueRangeDefaults::resetFromPins(const std::vector<const ValueRangeDefaults*>& pins)
{
    uint8_t largest = 0;
    for (const ValueRangeDefaults* pin : pins)
        if (pin != nullptr)
            largest = std::max(largest, pin->dimCount);
    *this = ValueRangeDefaults(largest == 0 ? 3 : largest);
}
