#pragma once
// The five material compilers (diffuse, glossy, specular, mix, portal), the helpers that compile
// a material's emission, medium, displacement and surface normal inputs, and the callbacks that
// keep a material's emitter and displacement records and its rounded-edge flag current.

#include <cstdint>

#include "nodes/PinIds.h"

class Node;
class ShaderSystem;
struct ShaderInfo;
struct UpdateBinding;

class MaterialCompilers
{
public:
    // Fills the freshly reserved entry of a material node; false for a node of another type.
    static bool compile(ShaderSystem& system, ShaderInfo& entry);

    static void compileDiffuseMaterial(ShaderSystem& system, ShaderInfo& entry);
    static void compileGlossyMaterial(ShaderSystem& system, ShaderInfo& entry);
    static void compileSpecularMaterial(ShaderSystem& system, ShaderInfo& entry);
    static void compileMixMaterial(ShaderSystem& system, ShaderInfo& entry);
    static void compilePortalMaterial(ShaderSystem& system, ShaderInfo& entry);

    static uint16_t compileSubMaterial(ShaderSystem& system, ShaderInfo& owner, PinId pin,
                                       const UpdateBinding* binding);
    // Sets the emission bit of the owner's code word when an emission node is reached.
    static uint16_t compileEmissionPin(ShaderSystem& system, ShaderInfo& owner, PinId pin,
                                       const UpdateBinding* binding);
    static uint16_t compileMediumPin(ShaderSystem& system, ShaderInfo& owner, PinId pin);
    static uint16_t compileDisplacementPin(ShaderSystem& system, ShaderInfo& owner, PinId pin,
                                           const UpdateBinding& binding);
    // A normal map (bit 0x100) wins over a bump input (bit 0x80); a constant bump is none.
    static uint16_t compileSurfaceNormal(ShaderSystem& system, ShaderInfo& material);

    static void updateEmitterData(ShaderSystem& system, const UpdateBinding& binding);
    static void updateRoundedEdges(ShaderSystem& system, const UpdateBinding& binding);
    static void updateDisplacementData(ShaderSystem& system, const UpdateBinding& binding);
    static void updateMixMaterial(ShaderSystem& system, const UpdateBinding& binding);
};
