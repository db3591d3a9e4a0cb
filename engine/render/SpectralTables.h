#pragma once
// The constant tables every render thread hands its device once: the colour-matching functions
// the kernels integrate spectra with, the reflectance basis spectra they turn RGB colours into,
// the noise permutation and the BVH node that stands for an empty scene. They are built once per
// process, by whichever render thread initialises its device first, and never change after.

#include <array>
#include <cstdint>
#include <mutex>

#include "base/ApiRecords.h"
#include "contract/BvhNode.h"
#include "contract/SpectralTableLayout.h"

struct SpectralTables
{
    // {xbar, ybar, zbar, 0} from 830 nm down to 360 nm in steps of 0.5 nm; the last entry
    // closes the loop back to 830 nm.
    static constexpr int cmfEntries = spectralLayout::observerEntries;
    static constexpr int rgbSpectrumEntries = spectralLayout::colourTableEntries;
    static constexpr int noiseEntries = 1024;
    static constexpr int bvhNodeBytes = sizeof(Bvh::VNode);

    std::array<Zizuza::Vec4<float>, cmfEntries> cmfTable{};
    // Table A {white, cyan, magenta, yellow}, table B {red, green, blue, 0}.
    std::array<std::array<Zizuza::Vec4<float>, rgbSpectrumEntries>, 2> rgbSpectrumTables{};
    std::array<std::int32_t, noiseEntries> noisePermutation{};
    // Zero child boxes, so no child at all, and child links that lead nowhere.
    Bvh::VNode emptyBvhNode{};
};

// Serialises the one-time build among the render threads of all devices.
extern std::recursive_mutex spectralTablesMutex;

// The process-wide tables, built under spectralTablesMutex at the first call.
const SpectralTables& spectralTables();

// The number of times the tables were built in this process (at most 1).
int spectralTablesBuildCount();
