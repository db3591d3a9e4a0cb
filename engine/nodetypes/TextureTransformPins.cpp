#include "nodetypes/TextureTransformPins.h"

#include <cmath>

#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "nodes/RotationOrder.h"
#include "nodetypes/ProjectionNode.h"

namespace textureTransformPinsDetail
{
using Matrix = Zizuza::Matrix<float>;
using Vec3 = Zizuza::Vec3<float>;

// A circular wave turns its coordinates a quarter about Y and scales them by pi/5.
const Matrix circularWaveTransform = {{{0.0f, 0.0f, -0.62831855f, 0.0f},
                                       {0.0f, 0.62831855f, 0.0f, 0.0f},
                                       {0.62831855f, 0.0f, 0.0f, 0.0f}}};
// A straight wave ran along the diagonal: pi/15 times the columns (1, 1, 1),
// (-1/sqrt 2, sqrt 2, -1/sqrt 2) and (-sqrt(3/2), 0, sqrt(3/2)).
const Matrix straightWaveBasis = {{{0.20943952f, -0.1480961f, -0.25650996f, 0.0f},
                                   {0.20943952f, 0.2961922f, 0.0f, 0.0f},
                                   {0.20943952f, -0.1480961f, 0.25650996f, 0.0f}}};
// A spherical projection that looks along the emitter's old axis.
const Matrix emitterSphereAxes = {{{0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}}};

// Old items stored angles that turned the other way, in degrees.
float invertedRadians(float degrees)
{
    return -degrees * degreesToRadians;
}

// The sine and cosine of the single-precision angle, computed in double and rounded.
struct SineCosine
{
    float s;
    float c;
    explicit SineCosine(float angle) : s(float(std::sin(double(angle)))), c(float(std::cos(double(angle)))) {}
};

Matrix rotationX(float angle)
{
    const SineCosine t(angle);
    return {{{1, 0, 0, 0}, {0, t.c, -t.s, 0}, {0, t.s, t.c, 0}}};
}

Matrix rotationY(float angle)
{
    const SineCosine t(angle);
    return {{{t.c, 0, t.s, 0}, {0, 1, 0, 0}, {-t.s, 0, t.c, 0}}};
}

Matrix rotationZ(float angle)
{
    const SineCosine t(angle);
    return {{{t.c, -t.s, 0, 0}, {t.s, t.c, 0, 0}, {0, 0, 1, 0}}};
}

// A scale of 0 (or a value that is no number) would make the inverse infinite: it counts as 1.
float inverseScale(float scale)
{
    return scale == 0.0f || !std::isfinite(scale) ? 1.0f : 1.0f / scale;
}

Vec3 float3OrZero(Node& node, PinId id)
{
    NodePin* pin = node.findPin(id);
    return pin ? pin->readFloat3() : Vec3{0, 0, 0};
}

Matrix legacyRotationNodeMatrix(Node& rotation)
{
    const Vec3 angles = rotation.pin(P_ROTATION).readFloat3();
    return rotationY(invertedRadians(angles.z)) * rotationX(invertedRadians(angles.x)) *
           rotationY(invertedRadians(angles.y));
}

Matrix legacyComposedMatrix(Node& transform)
{
    const Vec3 angles = float3OrZero(transform, P_ROTATION);
    const Vec3 scale = transform.pin(P_SCALE).readFloat3();
    const Vec3 translation = float3OrZero(transform, P_TRANSLATION);
    Matrix m = rotationZ(invertedRadians(angles.z)) * rotationY(invertedRadians(angles.y)) *
               rotationX(invertedRadians(angles.x));
    const float inverse[3] = {inverseScale(scale.x), inverseScale(scale.y), inverseScale(scale.z)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= inverse[c];
    m.m[0].w = -translation.x;
    m.m[1].w = -translation.y;
    m.m[2].w = -translation.z;
    return m;
}

// The stored pin with the id: among the stored pins when the conversion kept them apart, else
// the node's own. A missing one is reported and read as the null pin.
const NodePin& storedPin(Node& node, const NodePinArray* storedPins, PinId id)
{
    if (storedPins == nullptr)
        return node.pin(id);
    for (uint32_t i = 0; i < storedPins->count(); ++i)
        if ((*storedPins)[i].id() == id)
            return (*storedPins)[i];
    reportInvalidPinId(id);
    return nullNodePin();
}

void setWorldSpace(Node& projection)
{
    projection.pin(P_POSITION_TYPE).writeInt(PROJECTION_WORLD_SPACE, 0);
}

bool isImageTexture(NodeType type)
{
    return type == NT_TEX_IMAGE || type == NT_TEX_ALPHAIMAGE || type == NT_TEX_FLOATIMAGE;
}

} // namespace textureTransformPinsDetail

namespace textureTransformPinsDetail
{
// Items stored with a projection pin read their transform as today: those from before
// coordinate spaces only move their projection into world space. False for older items.
bool placedAsToday(Node& texture, int32_t storedVersion)
{
    const uint32_t version = uint32_t(storedVersion);
    if (version < textureProjectionPinSince)
        return false;
    if (version < projectionSpacePinSince)
        upgradeProjectionSpace(texture);
    return true;
}
} // namespace textureTransformPinsDetail

NodePinInfo makeTextureTransformPin()
{
    return NodePinInfo::makeTransformPin(P_TRANSFORM, "UVW transform", "UVW coordinate transformation",
                                         NT_TRANSFORM_VALUE, ValueRangeDefaults(3));
}

NodePinInfo makeTextureProjectionPin(uint32_t minVersion)
{
    return NodePinInfo(P_PROJECTION, PT_PROJECTION, "Projection", "Projection type to use for this texture",
                       NT_PROJ_LINEAR, minVersion);
}

NodePinInfo makeDeprecatedCircularPin(const char* description)
{
    return NodePinInfo::makeBoolPin(P_CIRCULAR, "Circular", description, NT_BOOL, false, 0, textureProjectionPinSince);
}

Zizuza::Matrix<float> legacyTransformMatrix(NodePin& pin)
{
    using namespace textureTransformPinsDetail;
    Node* input = pin.inputNode();
    if (input == nullptr)
        return Matrix::identity();
    switch (input->type())
    {
    case NT_TRANSFORM_ROTATION: return legacyRotationNodeMatrix(*input);
    case NT_TRANSFORM_3D:
    case NT_TRANSFORM_SCALE: return legacyComposedMatrix(*input);
    default: return Matrix::identity();
    }
}

void upgradeProjectionSpace(Node& texture)
{
    if (Node* projection = texture.pin(P_PROJECTION).inputNode())
        textureTransformPinsDetail::setWorldSpace(*projection);
}

void ensureTransformValueInput(NodePin& pin)
{
    Node* input = pin.inputNode();
    if (input == nullptr)
    {
        // A connection to a linker without source is the user's to keep: only an empty pin gets a node.
        if (pin.ownedItem() == nullptr && pin.connectedItem() == nullptr)
            pin.createNode(NT_TRANSFORM_VALUE, 0, "", false, false, pin.node()->position());
        return;
    }
    if (input->type() != NT_TRANSFORM_3D && input->type() != NT_TRANSFORM_VALUE)
        input->replaceWithNode(NT_TRANSFORM_VALUE, false, false, false);
}

void upgradeTextureTransform(Node& node, int32_t storedVersion, const NodePinArray*)
{
    if (textureTransformPinsDetail::placedAsToday(node, storedVersion))
        return;
    NodePin& transform = node.pin(P_TRANSFORM);
    transform.writeMatrix(legacyTransformMatrix(transform), 3);
    upgradeProjectionSpace(node);
}

void upgradeWaveTexture(Node& node, int32_t storedVersion, const NodePinArray* storedPins)
{
    using namespace textureTransformPinsDetail;
    if (textureTransformPinsDetail::placedAsToday(node, storedVersion))
        return;
    NodePin& transform = node.pin(P_TRANSFORM);
    const Matrix old = legacyTransformMatrix(transform);
    ensureTransformValueInput(transform);
    const bool circular = storedPin(node, storedPins, P_CIRCULAR).readBool();
    Node* projection = node.pin(P_PROJECTION).inputNode();
    if (projection == nullptr)
        return;
    setWorldSpace(*projection);
    if (circular)
    {
        transform.writeMatrix(circularWaveTransform, 0);
        // The default projection has no transform node: without one the old transform would be lost.
        if (NodePin* projectionTransform = projection->findPin(P_TRANSFORM))
        {
            ensureTransformValueInput(*projectionTransform);
            projectionTransform->writeMatrix(old, 3);
        }
        else
            reportInvalidPinId(P_TRANSFORM);
    }
    else
        transform.writeMatrix(old * straightWaveBasis, 3);
}

void upgradeEmissionDistribution(Node& node, int32_t storedVersion, const NodePinArray* storedPins)
{
    using namespace textureTransformPinsDetail;
    if (uint32_t(storedVersion) >= textureProjectionPinSince)
        return;
    Node* texture = node.pin(P_DISTRIBUTION).inputNode();
    if (texture == nullptr)
        return;
    NodePin* projectionPin = texture->findPin(P_PROJECTION);
    Node* projection = projectionPin ? projectionPin->inputNode() : nullptr;
    if (projection == nullptr)
        return;
    const Vec3 angles = storedPin(node, storedPins, P_ORIENTATION).readFloat3();
    const Matrix orientation = rotationY(invertedRadians(angles.y)) * rotationX(invertedRadians(angles.x)) *
                               rotationY(invertedRadians(angles.z));
    NodePin& transform = texture->pin(P_TRANSFORM);
    const Matrix placement = transform.readMatrix();
    if (!isImageTexture(texture->type()))
    {
        ensureTransformValueInput(transform);
        transform.writeMatrix(orientation * placement, 0);
        return;
    }
    Node* sphere = projection->replaceWithNode(NT_PROJ_SPHERICAL, false, false, true);
    Node& target = sphere ? *sphere : nullNode();
    target.pin(P_TRANSFORM).writeMatrix(orientation * emitterSphereAxes, 3);
    transform.writeMatrix(placement, 3);
}
