/*
 * Computes three fixed-point tables on first use; later calls return the same static array, so the
 * pointers stay valid.
 */
#include "LibComp/src/mCodecPrices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace LibComp {

const int16_t* log2PriceTable()
{
    static const std::array<int16_t, 512> table = [] {
        std::array<int16_t, 512> t{};
        // Starts at 1 because log2(0) is not finite; entry 0 stays 0.
        for (int i = 1; i < 512; ++i)
            t[i] = static_cast<int16_t>(std::lround(2048.0 * std::log2(static_cast<double>(i))));
        return t;
    }();
    return table.data();
}

const int16_t* expTable()
{
    static const std::array<int16_t, 2049> table = [] {
        std::array<int16_t, 2049> t{};
        // Entry 0 would be 4096 and is capped to 4095; entry 2048 is 2048.
        for (int i = 0; i < 2049; ++i)
            t[i] = static_cast<int16_t>(std::min(4095.0, std::floor(4096.0 * std::pow(2.0, -i / 2048.0) + 0.5)));
        return t;
    }();
    return table.data();
}

const int16_t* logAddTable()
{
    static const std::array<int16_t, 5604> table = [] {
        std::array<int16_t, 5604> t{};
        // The factor equals 2048 / ln 2, so entry 0 is 2048.
        for (int i = 0; i < 5604; ++i)
            t[i] = static_cast<int16_t>(std::floor(std::log(std::pow(2.0, -i / 512.0) + 1.0) * 2954.639443740597 + 0.5));
        return t;
    }();
    return table.data();
}

} // namespace LibComp
