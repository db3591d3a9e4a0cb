#pragma once
// A spectral power distribution sampled on a regular wavelength grid.

#include <cstdint>
#include <memory>

class SPD
{
public:
    uint32_t sampleCount = 0;
    float firstWavelength = 0.0f;
    float lastWavelength = 0.0f;
    float step = 0.0f;
    float inverseStep = 0.0f;

    SPD() = default;
    SPD(const SPD&) = delete;
    SPD& operator=(const SPD&) = delete;
    virtual ~SPD() = default;

    // Replaces the sample array by one of count floats, not cleared.
    void allocateSamples(uint32_t count);
    float* samples() { return sampleArray.get(); }
    const float* samples() const { return sampleArray.get(); }

private:
    std::unique_ptr<float[]> sampleArray;
};
