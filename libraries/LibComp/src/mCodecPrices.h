#pragma once
#include <cstdint>

namespace LibComp {

// 512 entries: round(2048 * log2(i)), entry 0 unused. Prices of the encoder and the PWCM model.
const int16_t* log2PriceTable();

} // namespace LibComp
