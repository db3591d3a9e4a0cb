// The gradient texture shader: a host gradient whose knots become the engine node's pins, an
// input texture that picks the place in it, textures per knot, and two presets that build a
// saw wave as the input.
#pragma once

#include "ShaderFamily.h"

class GradientTexture final : public FamilyShader
{
public:
    GradientTexture();
    static NodeData* Alloc() { return new (std::nothrow) GradientTexture(); }

    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;

private:
    // Presets 3001 and 3002 (the second with a spherical projection); false when the wave
    // cannot be made.
    static bool buildPreset(GeListNode* node, Int32 button);
};
