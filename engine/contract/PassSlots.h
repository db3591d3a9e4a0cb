#pragma once
// The kernel slots of the float4 pass buffers (cuParams' slot tables) and the pass mask bits
// that tell the kernels which passes exist. The host maps render passes to them; the kernels
// write each pass through its slot.

#include <cstdint>

namespace passSlot {
// Kernel slots of the beauty, render layer and lighting passes.
constexpr int beauty = 0;
constexpr int emit = 1;
constexpr int environment = 2;
constexpr int diffuseDirect = 3;
constexpr int diffuseIndirect = 4;
constexpr int reflectionDirect = 5;
constexpr int reflectionIndirect = 6;
constexpr int refraction = 7;
constexpr int transmission = 8;
constexpr int sss = 9;
constexpr int layerShadows = 10;
constexpr int layerReflections = 11;
constexpr int ambientLight = 12;
constexpr int sunlight = 13;
constexpr int firstLight = 14; // LIGHT_1; LIGHT_8 is slot 21
constexpr int lightPasses = 8;
constexpr int count = 22;
constexpr int beautyGroupEnd = 10; // slots 1 to 9 add up to BEAUTY
} // namespace passSlot

// The mask bits of the two shadow passes that share the layer shadow slot.
namespace passMaskBit {
constexpr std::uint32_t layerBlackShadows = 1024;
constexpr std::uint32_t layerColourShadows = 2048;
} // namespace passMaskBit

// Which mask bit a slot's pass has: the slot for the beauty passes, the shared shadow bits for
// the layer shadow slot, the slot plus 1 beyond.
constexpr std::uint32_t passMaskOfSlot(int slot)
{
    if (slot < passSlot::layerShadows)
        return 1u << slot;
    if (slot == passSlot::layerShadows)
        return passMaskBit::layerBlackShadows | passMaskBit::layerColourShadows;
    return 1u << (slot + 1);
}
