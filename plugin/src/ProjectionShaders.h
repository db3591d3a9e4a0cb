// The shaders that place textures: TextureProjection (the engine's projection nodes) and
// Transform (its transform nodes). Their descriptions show only the rows the chosen kind uses.
#pragma once

#include "ShaderFamily.h"

class TextureProjection final : public FamilyShader
{
public:
    TextureProjection();
    static NodeData* Alloc() { return new (std::nothrow) TextureProjection(); }

    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    // Without a render state of its own the projection previews as the host base does.
    Vector64 Output(BaseShader* sh, ChannelData* cd) override { return ShaderData::Output(sh, cd); }
    // Rotation 0, scale 1, translation 0; the uniform flag 1389 stays.
    static void resetVals(GeListNode* node);
};

class Transform final : public FamilyShader
{
public:
    Transform();
    static NodeData* Alloc() { return new (std::nothrow) Transform(); }

    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    // Rotation 0, scale 1, translation 0, uniform scale off.
    static void resetVals(GeListNode* node);
};
