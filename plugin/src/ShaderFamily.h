// The plug-in's twenty-nine host shaders. Each stands for one node of the engine's material
// graphs (or, the reference shader, for another shader) and holds that node's values in its
// container for the material conversion; a texture input is a Float with a link to a shader
// below. One table gives every member: registration, start values, the texture inputs its
// description shows or hides, its add-input buttons and its preview colour. The members that
// do more have files of their own (image texture, emissions, projection and transform,
// gradient).
#pragma once

#include <new>
#include <vector>

#include "ParameterDefaults.h"
#include "c4d.h"

// A texture input as the description shows it: the element that offers to add a shader (a
// button or its group) while the link is empty, the link while it holds a shader.
struct TextureInput
{
    Int32 element;
    Int32 link;
};

// What an add-input button puts into its link, and only while the link is empty.
enum class AddInput { Float, Transform, Projection };
struct AddButton
{
    Int32 button;
    AddInput kind;
    Int32 link;
    Float value = 0.0;
};

enum class Preview { White, Black, Red, Value, OwnColour, OwnSeed, Bitmap };

// Which host operations a member answers itself; the others are the host base's.
enum MemberHandles : Int32 { HANDLES_MESSAGES = 1, HANDLES_DESCRIPTION = 2 };

struct ShaderMember
{
    const char* className;
    Int32 id;
    const char* description;
    Int32 label;  // string id of the name the host shows
    Int32 info;
    DataAllocator* alloc;
    Preview preview;
    Int32 handles;
    std::vector<ParameterDefault> defaults;
    std::vector<TextureInput> inputs;
    std::vector<AddButton> buttons;
    Int32 passThrough = 0;       // the link whose shader sees this shader's messages
    Bool anyLinkCounts = false;  // a link to anything (not only to a shader) counts as set
};

// In registration order of the plug-in's start.
const std::vector<ShaderMember>& shaderFamily();
// Null for an id that is not one of the family.
const ShaderMember* findShaderMember(Int32 id);

class FamilyShader : public ShaderData
{
public:
    explicit FamilyShader(Int32 id);
    const ShaderMember& member() const { return member_; }

    Bool Init(GeListNode* node) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Vector64 Output(BaseShader* sh, ChannelData* cd) override;

protected:
    // Shows each texture input's add element or its link, under the host's single-id filter.
    void showInputs(GeListNode* node, Description* description) const;
    // The member's add-input button: acts when its link is empty. False when the id is none
    // of the member's buttons.
    bool pressAddButton(GeListNode* node, Int32 button) const;
    // The pass-through link's shader sees the message too.
    void passMessageOn(GeListNode* node, Int32 type, void* data) const;

private:
    const ShaderMember& member_;
};

// The generic members: the class of the table row with the plug-in id.
template <Int32 Id>
class FamilyMember final : public FamilyShader
{
public:
    FamilyMember() : FamilyShader(Id) {}
    static NodeData* Alloc() { return new (std::nothrow) FamilyMember(); }
};

class RgbSpectrum final : public FamilyShader
{
public:
    RgbSpectrum();
    static NodeData* Alloc() { return new (std::nothrow) RgbSpectrum(); }
    INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
    Vector64 Output(BaseShader* sh, ChannelData* cd) override { return colour_; }

private:
    Vector64 colour_;
};

class RandomColor final : public FamilyShader
{
public:
    RandomColor();
    static NodeData* Alloc() { return new (std::nothrow) RandomColor(); }
    INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
    Vector64 Output(BaseShader* sh, ChannelData* cd) override { return Vector64(seed_); }

private:
    Float seed_ = 0.0;
};

class FloatTexture final : public FamilyShader
{
public:
    FloatTexture();
    static NodeData* Alloc() { return new (std::nothrow) FloatTexture(); }
    Bool Message(GeListNode* node, Int32 type, void* data) override { return node != nullptr && data != nullptr; }
};

class ZizuzaDisplacement final : public FamilyShader
{
public:
    ZizuzaDisplacement();
    static NodeData* Alloc() { return new (std::nothrow) ZizuzaDisplacement(); }
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
};

// The host's RegisterShaderPlugin for the member: its id, label string, info flags, class and
// description; false for an id of no member or when the host refuses.
Bool registerShaderMember(Int32 id);

// One registration per member.
Bool RegisterRgbSpectrum();
Bool RegisterFalloff();
Bool RegisterMixTexture();
Bool RegisterChecksMixTexture();
Bool RegisterClampTexture();
Bool RegisterColorCorrectionTexture();
Bool RegisterCosinemixTexture();
Bool RegisterFloatTexture();
Bool RegisterGaussianSpectrum();
Bool RegisterGradientTexture();
Bool RegisterImageTexture();
Bool RegisterInvertTexture();
Bool RegisterMarbleTexture();
Bool RegisterMultiplyTexture();
Bool RegisterRidgedFractal();
Bool RegisterSineWave();
Bool RegisterTurbulence();
Bool RegisterAbsorptionMedium();
Bool RegisterScatteringMedium();
Bool RegisterBlackBodyEmission();
Bool RegisterTextureEmission();
Bool RegisterDirtTexture();
Bool RegisterZizuzaDisplacement();
Bool RegisterTransform();
Bool RegisterTextureProjection();
Bool RegisterReferanceShader();
Bool RegisterRandomColor();
Bool RegisterPolygonSide();
Bool RegisterNoise();
