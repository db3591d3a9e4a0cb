// The helpers of one step of a shader tree conversion, and the gradient knots the plug-in's and
// the host's gradients share.
#include "ShaderConversion.h"

#include <algorithm>

#include "ConversionHelpers.h"
#include "core/HostParameters.h"

Float ShaderConversion::real(Int32 id, Float preset) const
{
    return getParameterReal(*shader, id, preset);
}

Int32 ShaderConversion::integer(Int32 id, Int32 preset) const
{
    return getParameterLong(*shader, id, preset);
}

bool ShaderConversion::boolean(Int32 id, bool preset) const
{
    // The preset travels as 1 or 0, the integer form that the parameter reader is given.
    return getParameterBool(*shader, id, preset ? 1 : 0);
}

Vector64 ShaderConversion::vector(Int32 id, const Vector64& preset) const
{
    return getParameterVector(*shader, id, preset);
}

BaseList2D* ShaderConversion::linked(Int32 id) const
{
    // Xbase restricts the link to shaders, so a linked object or material reads as null, like an
    // empty link.
    return getParameterLink(*shader, id, Xbase);
}

Int32 ShaderConversion::realAsInteger(Int32 id) const
{
    return SaturateToInt32(real(id, 0.0));
}

Zizuza::ApiNode* ShaderConversion::freeNode(Zizuza::NodeType type, const char* label, Int32 index) const
{
    return manager.createApiNode(link, shader, String(label), index, type);
}

Zizuza::ApiNode* ShaderConversion::pinOwnedOrFree(Zizuza::NodeType type, const char* label, Int32 index) const
{
    // With an owner the node is created inside the pin, and label and index go unused; only the
    // free variant goes through createApiNode and its record in the link.
    return owner != nullptr ? owner->createInternal(pin, type, true, true) : freeNode(type, label, index);
}

Zizuza::ApiNode* ShaderConversion::converted(Int32 linkId, Zizuza::ApiNode* resultOwner, Zizuza::PinId resultPin) const
{
    // An empty link needs no test here: convertZizuzaNodes answers null for a null shader.
    return manager.shaderTrees.convertZizuzaNodes(resultOwner, resultPin, linked(linkId), link);
}

void ShaderConversion::setReal(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 id, Float preset) const
{
    node->setPinValue(target, float(real(id, preset)), true);
}

void ShaderConversion::setBool(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 id, bool preset) const
{
    node->setPinValue(target, boolean(id, preset), true);
}

void ShaderConversion::setInteger(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 id, Int32 preset) const
{
    node->setPinValue(target, int(integer(id, preset)), true);
}

void ShaderConversion::texture(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 linkId) const
{
    manager.transforms.setTexturePIN(node, target, linkId, shader, link);
}

void ShaderConversion::textureOrValue(Zizuza::ApiNode* node, Zizuza::PinId target, Int32 valueId, Int32 linkId) const
{
    manager.transforms.setTexOrFloatPIN(node, target, valueId, linkId, shader, link);
}

void ShaderConversion::transform(Zizuza::ApiNode* node, Int32 linkId) const
{
    // The transform is converted without an owner and then connected, so it is not built inside
    // the node's pin.
    if (BaseList2D* t = linked(linkId))
        node->connectTo(P_TRANSFORM, manager.shaderTrees.convertZizuzaNodes(nullptr, P_TRANSFORM, t, link), true, false);
}

void ShaderConversion::projection(Zizuza::ApiNode* node, Int32 linkId) const
{
    manager.transforms.makeTEXPROJECTION(node, linked(linkId), link, Zizuza::NodeType(0), Zizuza::Vec3<float>::make(1.0f, 1.0f, 1.0f));
}

KnotEnds writeGradientKnots(const ShaderConversion& c, Zizuza::ApiNode* gradient, const Gradient* knots, const std::vector<BaseList2D*>& knotShaders)
{
    KnotEnds ends;
    if (knots == nullptr || gradient == nullptr)
        return ends;
    std::vector<GradientKnot> sorted;
    for (Int32 i = 0; i < knots->GetKnotCount(); ++i)
    {
        const GradientKnot k = knots->GetKnot(i);
        // The insertion point is just behind the last strictly smaller position. Knots at 0.5, 0.2
        // and 0.5 end up as 0.2, the third knot, then the first.
        size_t at = 0;
        for (size_t j = 0; j < sorted.size(); ++j)
            if (sorted[j].pos < k.pos)
                at = j + 1;
        sorted.insert(sorted.begin() + std::ptrdiff_t(at), k);
    }
    // As many knots as the node took: it bounds its control points.
    const unsigned base = unsigned(gradient->staticPinCount());
    // A knot takes two dynamic pins, so ten pins allow five knots. The caller must have given the
    // node its control points before this, or knots are dropped.
    const size_t count = std::min(sorted.size(), gradient->dynPinCount() / 2);
    for (size_t k = 0; k < count; ++k)
    {
        const Vector64 colour = TransformColor(sorted[k].col, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
        if (k == 0)
            ends.first = colour;
        // Overwritten for each knot, so it ends as the colour of the last knot written, even when
        // the pin count cut the list short.
        ends.last = colour;
        // With 6 static pins, knot 2 has its position at pin 10 and its colour at pin 11.
        const unsigned position = base + unsigned(2 * k);
        if (Zizuza::ApiNode* p = gradient->createInternalIx(position, NT_FLOAT, true, true))
            p->set(A_VALUE, float(sorted[k].pos), true);
        // The list is indexed by the place after sorting. A short list or a null entry falls
        // through to the knot's own colour.
        if (k < knotShaders.size() && knotShaders[k] != nullptr)
            gradient->connectToIx(position + 1, c.manager.shaderTrees.convertZizuzaNodes(nullptr, P_UNKNOWN, knotShaders[k], c.link), true, false);
        else if (Zizuza::ApiNode* rgb = gradient->createInternalIx(position + 1, NT_TEX_RGB, true, true))
            rgb->set(A_VALUE, engineColour(colour), true);
    }
    // Zero tells the caller that first and last are not real knot colours.
    ends.count = Int32(count);
    return ends;
}

Zizuza::NodeType transformTypeOf(Int32 kind)
{
    // The order is the meaning of kind: entry 3 is the 3D transform. Reordering would change what
    // stored parameters select.
    static constexpr Zizuza::NodeType kTransforms[] = {NT_TRANSFORM_2D, NT_TRANSFORM_ROTATION, NT_TRANSFORM_SCALE, NT_TRANSFORM_3D, NT_TRANSFORM_VALUE};
    // The range test comes before the lookup, so kind 5 or -1 gives 0, which callers take as no
    // transform.
    return kind >= 0 && kind < Int32(std::size(kTransforms)) ? kTransforms[kind] : Zizuza::NodeType(0);
}
