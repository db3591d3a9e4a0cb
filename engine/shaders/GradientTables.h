#pragma once
// Gradient and falloff textures: their entries, which address a block of tableData, and the
// binding callbacks that fill the blocks (256 falloff values; 256 pairs of blend weight and
// entry pair for a gradient) and fill them again after every edit of the node.

#include <cstdint>

class ShaderSystem;
struct ShaderInfo;
struct UpdateBinding;

// The table has room for the start value, the end value and this many control points between;
// a gradient's later control points are left out.
constexpr int32_t tableControlPoints = 254;
// The falloff skew a falloff of 0 or less (or below this) is read as: the curve stays finite.
constexpr float smallestFalloffSkew = 0.001f;

class GradientTables
{
public:
    static void compileGradientTexture(ShaderSystem& system, ShaderInfo& entry);
    static void compileFalloffTexture(ShaderSystem& system, ShaderInfo& entry);
    static void updateGradientTable(ShaderSystem& system, const UpdateBinding& binding);
    static void updateFalloffTable(ShaderSystem& system, const UpdateBinding& binding);
};
