#pragma once
#include <cstdint>

namespace LibComp {

// 512 entries: round(2048 * log2(i)), entry 0 unused. Prices of the encoder and the PWCM model.
const int16_t* log2PriceTable();

// Shared tables of the writer's module, built once: 4096 * 2^(-i/2048) (2049 entries, at most
// 4095) and ln(2^(-i/512) + 1) * 2954.64 (5604 entries).
const int16_t* expTable();
const int16_t* logAddTable();

} // namespace LibComp
