// Projections, texture transforms and the two helpers that fill a texture pin from a shader or a
// value.
#include "TextureTransforms.h"

#include "MatManager.h"
#include "core/HostParameters.h"
#include "core/PluginState.h"

namespace {

// Carries one transform, in single precision, from the shader's parameters through any object
// override to the node. Rotation is in degrees once an object supplies it; the shader's own
// numbers are passed on unconverted.
struct TransformValues
{
    Zizuza::Vec3<float> rotation;
    Zizuza::Vec3<float> scale;
    Zizuza::Vec3<float> translation;
};

// A component the shader lacks reads as 1, in whichever of the three vectors it stands.
Zizuza::Vec3<float> readTransformVector(C4DAtom& shader, Int32 x, Int32 y, Int32 z)
{
    return Zizuza::Vec3<float>::make(float(getParameterReal(shader, x, 1.0)), float(getParameterReal(shader, y, 1.0)),
                                      float(getParameterReal(shader, z, 1.0)));
}

TransformValues readTransform(C4DAtom& shader, Int32 rotationX, Int32 rotationY, Int32 rotationZ, Int32 scaleX, Int32 scaleY, Int32 scaleZ,
                              Int32 translationX, Int32 translationY, Int32 translationZ)
{
    TransformValues v;
    v.rotation = readTransformVector(shader, rotationX, rotationY, rotationZ);
    v.scale = readTransformVector(shader, scaleX, scaleY, scaleZ);
    v.translation = readTransformVector(shader, translationX, translationY, translationZ);
    return v;
}

// An object's place in engine space: translation scaled and z negated, heading, pitch and bank
// as (pitch, heading, -bank) in degrees.
void takeObjectPlacement(BaseList2D* object, TransformValues& v)
{
    // The cast is unchecked, so a caller must first test IsInstanceOf(Obase), as both callers here
    // do. Scale is left for the caller to settle.
    auto* op = static_cast<BaseObject*>(object);
    const Vector64 offset = op->GetMg().off;
    const Vector64 rotation = op->GetAbsRot();
    // With a sceneScale of 0.01, an offset of (100, 0, 50) becomes (1, 0, -0.5).
    v.translation = Zizuza::Vec3<float>::make(float(sceneScale * offset.x), float(sceneScale * offset.y), float(-sceneScale * offset.z));
    // The host keeps heading, pitch and bank in x, y and z as radians, hence the swap of x and y:
    // a heading of PI / 2 gives (0, 90, 0).
    v.rotation = Zizuza::Vec3<float>::make(float(Deg(rotation.y)), float(Deg(rotation.x)), float(-Deg(rotation.z)));
}

// A value transform holds its vectors as attributes of the node itself, while the other transform
// types take theirs through pins.
void writeValueTransform(Zizuza::ApiNode* node, const TransformValues& v)
{
    node->set(A_ROTATION, v.rotation, true);
    node->set(A_TRANSLATION, v.translation, true);
    node->set(A_SCALE, v.scale, true);
}

} // namespace

Zizuza::NodeType TextureTransforms::getProjectionType(Int32 type)
{
    // The position in the table is the kind number, so reordering the entries would change what
    // stored numbers select. Kind 4 gives spherical; -1 and 6 are out of range and give 0.
    static constexpr Zizuza::NodeType kProjections[] = {NT_PROJ_BOX, NT_PROJ_CYLINDRICAL, NT_PROJ_UVW, NT_PROJ_PERSPECTIVE, NT_PROJ_SPHERICAL, NT_PROJ_LINEAR};
    return type >= 0 && type < Int32(std::size(kProjections)) ? kProjections[type] : Zizuza::NodeType(0);
}

void TextureTransforms::makeTEXPROJECTION(Zizuza::ApiNode* node, BaseList2D* projection, MatLink* link, Zizuza::NodeType, Zizuza::Vec3<float>)
{
    if (node == nullptr)
        return;
    if (projection == nullptr)
    {
        // Without a projection shader the pin gets a UVW projection of its own.
        node->createInternal(P_PROJECTION, NT_PROJ_UVW, true, true);
        return;
    }
    // When the conversion gives nothing, no connection is made here.
    if (Zizuza::ApiNode* result = manager_.shaderTrees.convertZizuzaNodes(node, P_PROJECTION, projection, link))
        node->connectTo(P_PROJECTION, result, false, false);
}

void TextureTransforms::setTransformValues(BaseList2D* shader, BaseList2D* object, Zizuza::ApiNode* node, Zizuza::NodeType type, Int32 rotationX,
                                           Int32 rotationY, Int32 rotationZ, Int32 uniformScale, Int32 scaleX, Int32 scaleY, Int32 scaleZ,
                                           Int32 translationX, Int32 translationY, Int32 translationZ)
{
    if (shader == nullptr || node == nullptr)
        return;
    TransformValues v = readTransform(*shader, rotationX, rotationY, rotationZ, scaleX, scaleY, scaleZ, translationX, translationY, translationZ);
    // This must run before the object step, which compares the final shader scale. A uniform scale
    // of 1 becomes 1 on all axes, so an object scaled (3, 4, 5) then supplies all three.
    if (getParameterBool(*shader, uniformScale, 1))
        v.scale.y = v.scale.z = v.scale.x;
    // An object replaces translation and rotation outright. A link that is not an Obase is ignored
    // and the shader's values stand.
    if (object != nullptr && object->IsInstanceOf(Obase))
    {
        takeObjectPlacement(object, v);
        // A scale left at exactly 1 follows the object.
        const Vector64 objectScale = static_cast<BaseObject*>(object)->GetAbsScale();
        // The test is exact and made per axis: shader scale (1, 2, 1) with object scale (3, 4, 5)
        // gives (3, 2, 5), while 0.9999 stays as it is.
        float* components[] = {&v.scale.x, &v.scale.y, &v.scale.z};
        const Float from[] = {objectScale.x, objectScale.y, objectScale.z};
        for (int i = 0; i < 3; ++i)
            if (*components[i] == 1.0f)
                *components[i] = float(from[i]);
    }
    switch (type)
    {
    case NT_TRANSFORM_VALUE: writeValueTransform(node, v); break;
    case NT_TRANSFORM_3D:
        node->setPinValue(P_ROTATION, v.rotation, true);
        node->setPinValue(P_TRANSLATION, v.translation, true);
        node->setPinValue(P_SCALE, v.scale, true);
        break;
    case NT_TRANSFORM_SCALE: node->setPinValue(P_SCALE, v.scale, true); break;
    case NT_TRANSFORM_ROTATION: node->setPinValue(P_ROTATION, v.rotation, true); break;
    case NT_TRANSFORM_2D:
        // A 2D transform turns about z only, so rotation (10, 20, 30) is written as the single
        // float 30, and the z of scale and translation is dropped.
        node->setPinValue(P_ROTATION, v.rotation.z, true);
        node->setPinValue(P_SCALE, Zizuza::Vec2<float>::make(v.scale.x, v.scale.y), true);
        node->setPinValue(P_TRANSLATION, Zizuza::Vec2<float>::make(v.translation.x, v.translation.y), true);
        break;
    // Any other type leaves the node unwritten.
    default: break;
    }
}

void TextureTransforms::applyCameraMapping(BaseList2D* shader, BaseList2D* camera, Zizuza::ApiNode* node, Zizuza::NodeType, Int32 rotationX,
                                           Int32 rotationY, Int32 rotationZ, Int32 scaleX, Int32 scaleY, Int32 scaleZ, Int32 translationX,
                                           Int32 translationY, Int32 translationZ)
{
    if (shader == nullptr || node == nullptr)
        return;
    TransformValues v = readTransform(*shader, rotationX, rotationY, rotationZ, scaleX, scaleY, scaleZ, translationX, translationY, translationZ);
    if (camera != nullptr && camera->IsInstanceOf(Obase))
        takeObjectPlacement(camera, v);
    // Unlike setTransformValues, this has no uniform switch and never consults the object's scale.
    // The vectors go out as attributes, whatever type was passed.
    writeValueTransform(node, v);
}

Zizuza::ApiNode* TextureTransforms::setTexturePIN(Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 linkId, BaseList2D* host, MatLink* link)
{
    // Null is returned both for an empty link and for a conversion that gave nothing; in neither
    // case is the pin connected here.
    BaseList2D* shader = host != nullptr ? getParameterLink(*host, linkId, Xbase) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Zizuza::ApiNode* result = manager_.shaderTrees.convertZizuzaNodes(nullptr, pin, shader, link);
    if (result != nullptr)
        node->connectTo(pin, result, true, false);
    return result;
}

void TextureTransforms::setTexOrFloatPIN(Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 valueId, Int32 linkId, BaseList2D* host, MatLink* link)
{
    if (node == nullptr || host == nullptr)
        return;
    if (BaseList2D* shader = getParameterLink(*host, linkId, Xbase))
    {
        if (Zizuza::ApiNode* result = manager_.shaderTrees.convertZizuzaNodes(nullptr, pin, shader, link))
            node->connectTo(pin, result, true, false);
        // A linked shader takes precedence even when its conversion gives nothing: the value
        // parameter is not used as a fallback then.
        return;
    }
    manager_.makers.makeFloatTexInternal(node, pin, getParameterReal(*host, valueId, 1.0));
}
