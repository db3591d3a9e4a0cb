/*
 * Describes the pins of the daylight environment and handles two moments at which its values come
 * from elsewhere: replacing another node and loading an older item. copyFrom cuts the texture off
 * a texture environment before the base class copies the pins. upgradeFromVersion reads power and
 * model from the node's own pins and sends them through upgradedDaylightPower, which keeps no
 * state and can be called without a node.
 */
#include "nodetypes/DayLightEnvironmentNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace dayLightEnvironmentNodeDetail
{

// Start version shared by the sky texture pin and the importance sampling pin; the table passes it
// together with the open end below.
constexpr uint32_t skyTextureSince = 2000000;
constexpr uint32_t all = NodePinInfo::allVersionsEnd;
// The sky of the old and the new daylight model used to be this much darker.
constexpr float oldModelPowerScale = 0.8f;
// Dividing by 0.6 or 0.8 raises the power, which is how an older item is rescaled.
constexpr float newModelPowerScale = 0.6f;

// The limits go in twice because setScalar takes two ranges. Here both are the same, unlike the
// emission power pin, whose second range is narrower.
FloatRangeInfo scalar(uint32_t flags, float value, float minimum, float maximum)
{
    return FloatRangeInfo().setScalar(flags, value, minimum, maximum, minimum, maximum, 0.001f);
}

// The values matter beyond the menu: upgradedDaylightPower takes 0 as the old model and any other
// value as the new one.
const EnumEntry models[] = {{0, "Old Daylight Model"}, {1, "New Daylight Model"}};

// The sky texture passes false where the two colour pins pass true, so a new node gets no texture
// there and keeps its analytic sky. The sun direction names NT_SUN_DIRECTION as its node type, so
// its default is computed by a node and isn't a fixed vector.
const NodePinInfo pins[] = {
    NodePinInfo::makeFloatPin(P_SUN_DIR, "Sun direction",
                              "Vector which defines the direction from which the sun is shining.", NT_SUN_DIRECTION,
                              FloatRangeInfo().setVec3(0, 1.0f, 0.8f, 0.0f, -1.0f, 1.0f, -1.0f, 1.0f)),
    NodePinInfo::makeFloatPin(P_TURBIDITY, "Sky turbidity",
                              "Sky turbidity, i.e. the amount of sun light that is scattered. A high value will "
                              "reduce the contrast between objects in the shadow and in sun light.",
                              NT_FLOAT, scalar(0, 2.4f, 2.0f, 6.0f)),
    NodePinInfo::makeFloatPin(P_POWER, "Power", "Scale factor that is applied to the sun and sky.", NT_FLOAT,
                              scalar(3, 1.0f, 0.001f, 1000.0f)),
    NodePinInfo::makeFloatPin(P_NORTHOFFSET, "North offset", "Additional rotation offset on longitude.", NT_FLOAT,
                              scalar(0, 0.0f, -1.0f, 1.0f)),
    NodePinInfo::makeEnumPin(P_MODEL, "Daylight model",
                             "The daylight model you want to use. Sky and sunset color apply only to the new daylight "
                             "model.",
                             NT_ENUM, EnumPinInfo(models, uint32_t(std::size(models)), 1)),
    NodePinInfo::makeTexturePin(P_SKY_COLOR, "Sky color",
                                "Base color of the sky, which works only with the new daylight model.", true,
                                TexturePinDefault(0.05f, 0.3f, 1.0f)),
    NodePinInfo::makeTexturePin(P_SUNSET_COLOR, "Sunset color",
                                "Color of the sky and sun at sunset, which works only with the new daylight model.",
                                true, TexturePinDefault(0.6f, 0.12f, 0.02f)),
    NodePinInfo::makeFloatPin(P_SUN_SIZE, "Sun size",
                              "Size of the sun given as a factor of the actual sun radius (which is ~0.5 degree).",
                              NT_FLOAT, scalar(3, 1.0f, 0.1f, 30.0f)),
    NodePinInfo::makeTexturePin(P_TEXTURE, "Sky texture", "Use environment texture instead of the sky", false,
                                TexturePinDefault(1.0f), skyTextureSince, all),
    NodePinInfo::makeBoolPin(P_IMPORTANCE_SAMPLING, "Importance sampling",
                             "Use importance sampling for image textures", NT_BOOL, true, skyTextureSince, all),
};

const NodeInfo info(NT_ENV_DAYLIGHT, PT_ENVIRONMENT, "|Environments|Daylight", "Daylight environment", 41, 0,
                    createNodeOfClass<DayLightEnvironmentNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace dayLightEnvironmentNodeDetail

// Reads and changes no node. With the new model 900 becomes 900 / 0.6 = 1500; with the old one 1
// becomes 1 / 0.8 = 1.25. The result isn't clamped here, so it can exceed the maximum of 1000 that
// the pin declares.
float upgradedDaylightPower(float power, int32_t model)
{
    using namespace dayLightEnvironmentNodeDetail;
    return power / (model != 0 ? newModelPowerScale : oldModelPowerScale);
}

// Changes the source although it arrives as const: its texture pin is disconnected. Sources of
// other types are left as they are.
void DayLightEnvironmentNode::copyFrom(const NodeItem& other)
{
    // The isNode test has to come first, since the static_cast that follows doesn't check the kind
    // of item itself.
    if (other.isNode() && static_cast<const Node&>(other).type() == NT_ENV_TEXTURE)
    {
        // The source is about to be replaced; its texture goes with it.
        if (NodePin* texture = const_cast<Node&>(static_cast<const Node&>(other)).findPin(P_TEXTURE))
            texture->connectTo(nullptr, 0);
    }
    // Must run after the disconnect: the base class copies matching pins, power and importance
    // sampling among them, and would otherwise bring the texture along.
    Node::copyFrom(other);
}

// Relies on the stored power and model already being in this node's pins, so the old attributes
// and old pins go unused. Each run divides again, so it may run only once per loaded item.
void DayLightEnvironmentNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray*,
                                                 ConversionContext&)
{
    // The limit is inclusive: an item of version 2159999 is still rescaled, one of 2160000 keeps
    // its power.
    if (oldVersion > daylightPowerRescaledUntil)
        return;
    NodePin& power = pin(P_POWER);
    power.writeFloat(upgradedDaylightPower(power.readFloat(), pin(P_MODEL).readInt()), 0);
}
