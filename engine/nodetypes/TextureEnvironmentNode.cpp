/*
 * Declares the texture environment type and converts items that still turned the sky with a
 * rotation pin. The upgrade reads the old pin's two numbers and spreads them over two places: the
 * first becomes the turn of a new spherical projection, the second a height offset in the
 * texture's transform.
 */
#include "nodetypes/TextureEnvironmentNode.h"

#include <cmath>

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProjectionNode.h"
#include "nodetypes/StoredPins.h"

namespace textureEnvironmentNodeDetail
{

// The pin ends at this version, one above textureEnvironmentRotationPinUntil, the last version
// that is upgraded. The two have to stay adjacent, or some items would lose the pin without being
// converted.
constexpr uint32_t rotationPinEnd = 1210000;
constexpr float fullTurn = 6.2831855f;

const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_TEXTURE, "Texture", "Environment texture", true, TexturePinDefault(1.0f)),
    NodePinInfo::makeFloatPin(P_POWER, "Power", "Power", NT_FLOAT,
                              FloatRangeInfo().setScalar(3, 1.0f, 0.001f, 1000.0f, 0.001f, 1000.0f, 0.001f)),
    NodePinInfo::makeBoolPin(P_IMPORTANCE_SAMPLING, "Importance sampling",
                             "Use importance sampling for image textures", NT_BOOL, true),
    NodePinInfo::makeFloatPin(P_ROTATION, "Rotation", "(deprecated) Rotation", NT_FLOAT,
                              FloatRangeInfo().setVec2(0, 0.0f, 0.0f, -1.0f, 1.0f, -1.0f, 1.0f), 0, rotationPinEnd),
};

const NodeInfo info(NT_ENV_TEXTURE, PT_ENVIRONMENT, "|Environments|Texture environment", "Texture environment", 41,
                    0, createNodeOfClass<TextureEnvironmentNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace textureEnvironmentNodeDetail

Zizuza::Matrix<float> upgradedEnvironmentRotation(float rx)
{
    // With rx = 0.25 the angle is half a turn, so c is -1 and s about 0, and both x and z change
    // sign.
    const float theta = (0.25f + rx) * textureEnvironmentNodeDetail::fullTurn;
    const float c = std::cos(theta), s = std::sin(theta);
    return Zizuza::Matrix<float>{{{c, 0.0f, s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {-s, 0.0f, c, 0.0f}}};
}

void TextureEnvironmentNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*,
                                                const NodePinArray* oldPins, ConversionContext&)
{
    using namespace textureEnvironmentNodeDetail;
    if (oldVersion > textureEnvironmentRotationPinUntil)
        return;
    Node* texture = pin(P_TEXTURE).inputNode();
    // Each step may find nothing: no texture, a texture without a projection pin such as a plain
    // colour, or an empty pin. The item is then left as it is.
    NodePin* projectionPin = texture ? texture->findPin(P_PROJECTION) : nullptr;
    Node* projection = projectionPin ? projectionPin->inputNode() : nullptr;
    if (projection == nullptr)
        return;
    Zizuza::Matrix<float> placement = texture->pin(P_TRANSFORM).readMatrix();
    Node* spherical = projection->replaceWithNode(NT_PROJ_SPHERICAL, false, false, true);
    // Nothing has been written up to here, so a failed replacement leaves the texture's transform
    // untouched.
    if (spherical == nullptr)
        return;
    // With no stored rotation both numbers are 0, which still leaves the quarter turn.
    const NodePin* rotationPin = findStoredPin(*this, oldPins, P_ROTATION);
    const Zizuza::Vec2<float> rotation = rotationPin ? rotationPin->readFloat2() : Zizuza::Vec2<float>{0.0f, 0.0f};
    spherical->pin(P_POSITION_TYPE).writeInt(PROJECTION_WORLD_SPACE, 0);
    spherical->pin(P_TRANSFORM).writeMatrix(upgradedEnvironmentRotation(rotation.x), 3);
    // Row 1, column 3 is the shift along y. It is replaced, not added to, while the rest of the
    // transform is kept: a stored 0.5 becomes -0.5.
    placement.m[1][3] = -rotation.y;
    texture->pin(P_TRANSFORM).writeMatrix(placement, 3);
}
