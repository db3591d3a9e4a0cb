// One step of a shader tree conversion: the shader, the link that records what is made, and the
// engine node and pin a pin-owned result goes into. The helpers read the shader's parameters by
// number, each with its default, and fill engine pins from values and linked shaders; reals go
// to the engine as floats.
#pragma once

#include "MatManager.h"

struct ShaderConversion
{
    MatManager& manager;
    Zizuza::ApiNode* owner;  // may be null
    Zizuza::PinId pin;
    BaseList2D* shader;
    MatLink* link;

    Float real(Int32 id, Float preset) const;
    Int32 integer(Int32 id, Int32 preset) const;
    bool boolean(Int32 id, bool preset) const;
    Vector64 vector(Int32 id, const Vector64& preset) const;
    // The shader linked at the parameter; only shaders count.
    BaseList2D* linked(Int32 id) const;
    // A real parameter as an integer pin value (saturated; NaN gives 0).
    Int32 realAsInteger(Int32 id) const;

    // A free node recorded for the shader.
    Zizuza::ApiNode* freeNode(Zizuza::NodeType type, const char* label, Int32 index = 0) const;
    // Inside the given pin when there is an owner, else a free node.
    Zizuza::ApiNode* pinOwnedOrFree(Zizuza::NodeType type, const char* label, Int32 index = 0) const;
    // The conversion of the shader linked at the parameter, with owner and pin for a pin-owned
    // result.
    Zizuza::ApiNode* converted(Int32 linkId, Zizuza::ApiNode* resultOwner = nullptr, Zizuza::PinId resultPin = P_UNKNOWN) const;

    void setReal(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 id, Float preset) const;
    void setBool(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 id, bool preset) const;
    void setInteger(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 id, Int32 preset) const;
    // A linked shader, connected; nothing without one.
    void texture(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 linkId) const;
    // A linked shader, else a pin-owned float texture of the value.
    void textureOrValue(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 valueId, Int32 linkId) const;
    // P_TRANSFORM from a linked transform shader; nothing without one.
    void transform(Zizuza::ApiNode* node, Int32 linkId) const;
    // P_PROJECTION from a linked projection shader, else a mesh UVW projection.
    void projection(Zizuza::ApiNode* node, Int32 linkId) const;
};

using ShaderConverter = Zizuza::ApiNode* (*)(const ShaderConversion&);

struct ShaderConverterEntry
{
    Int32 type;
    ShaderConverter convert;
};

// The converter of a type in a table; null when the table lacks it.
template <size_t N>
ShaderConverter converterOf(const ShaderConverterEntry (&table)[N], Int32 type)
{
    for (const ShaderConverterEntry& e : table)
        if (e.type == type)
            return e.convert;
    return nullptr;
}

// The converter of a plug-in or host shader type; null for a type of neither list.
ShaderConverter pluginShaderConverter(Int32 type);
ShaderConverter hostShaderConverter(Int32 type);

// Gradient knots, ordered by position (a knot goes after every knot strictly before it, so of
// equal positions the later comes first), written to the gradient node's dynamic pins: the
// position at static + 2k, the colour (sRGB to linear) or the k-th knot shader at static + 2k + 1.
// The first and last ordered colours come back; black without knots.
struct KnotEnds
{
    Vector64 first;
    Vector64 last;
    Int32 count = 0;
};
KnotEnds writeGradientKnots(const ShaderConversion& c, Zizuza::ApiNode* gradient, const Gradient* knots, const std::vector<BaseList2D*>& knotShaders);

// The engine transform type of a transform kind (0 2D, 1 rotation, 2 scale, 3 3D, 4 value); 0
// for any other kind.
Zizuza::NodeType transformTypeOf(Int32 kind);
