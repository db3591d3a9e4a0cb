#pragma once
// A spectrum given at irregular wavelengths, resampled onto a regular grid.

#include <cstdint>

#include "render/SPD.h"

class IrregularSPD : public SPD
{
public:
    // The most grid samples a resampling may ask for.
    static constexpr uint32_t maximumSampleCount = 1u << 20;

    IrregularSPD() = default;
    ~IrregularSPD() override = default;

    // Resamples count values at strictly ascending wavelengths onto a grid from the first to the
    // last wavelength with the given step; only linear interpolation exists. Refuses, with an
    // error line and the spectrum left as it was, fewer than 2 samples, a step that is not a
    // positive finite number, wavelengths that are not finite and strictly ascending, and grids
    // beyond maximumSampleCount.
    bool init(const float* wavelengths, const float* values, uint32_t count, bool interpolate, float gridStep);
};
