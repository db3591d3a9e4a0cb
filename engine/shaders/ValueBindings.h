#pragma once
// The binding callbacks that keep compiled values current without a recompile: bit fields
// written from bool, int and enum pins, value refreshes of floatData and vec4Data, and flags
// that stay set exactly while an input differs from a constant.

class ShaderSystem;
struct UpdateBinding;

class ValueBindings
{
public:
    static void updateBoolField(ShaderSystem& system, const UpdateBinding& binding);
    static void updateIntField(ShaderSystem& system, const UpdateBinding& binding);
    static void updateFloatValue(ShaderSystem& system, const UpdateBinding& binding);
    static void updateFloatTexture(ShaderSystem& system, const UpdateBinding& binding);
    static void updateRgbTexture(ShaderSystem& system, const UpdateBinding& binding);
    static void updateRgbFlag(ShaderSystem& system, const UpdateBinding& binding);
    static void updateFloatFlag(ShaderSystem& system, const UpdateBinding& binding);
};
