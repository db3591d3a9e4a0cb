/*
 * Declares the colour correction node and carries the brightness scale of older items over to the
 * current pins. During an upgrade the stored scale is looked up among the old pins and multiplied
 * into the node that feeds the brightness. Which value changes depends on the type of that node,
 * and a node that also feeds something else is left alone.
 */
#include "nodetypes/ColorCorrectTextureNode.h"

#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/NodeConversion.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/StoredPinLookup.h"

namespace colorCorrectTextureNodeDetail
{

constexpr uint32_t logarithmicSlider = RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT;
// One version serves as both limits: hue, saturation and contrast begin at it, and the two
// deprecated pins end at it. An item therefore has one set or the other, not a mixture.
constexpr uint32_t since = colorCorrectionBrightnessScaleUntil;

// Passes the same minimum and maximum for both pairs of bounds that setScalar takes.
FloatRangeInfo range(uint32_t flags, float value, float minimum, float maximum)
{
    return FloatRangeInfo().setScalar(flags, value, minimum, maximum, minimum, maximum, 0.001f);
}

const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_TEXTURE, "Input", "Input texture", false, TexturePinDefault(0.7f)),
    NodePinInfo::makeTexturePin(P_BRIGHTNESS, "Brightness", "Brightness or color correction", true,
                                TexturePinDefault(false, 1.0f)),
    NodePinInfo::makeBoolPin(P_INVERT, "Invert", "Invert the colors from the input texture", NT_BOOL, false),
    NodePinInfo::makeFloatPin(P_HUE, "Hue", "Hue correction", NT_FLOAT, range(0, 0.0f, -1.0f, 1.0f), since),
    NodePinInfo::makeFloatPin(P_SATURATION, "Saturation", "Saturation correction", NT_FLOAT,
                              range(0, 1.0f, 0.0f, 3.0f), since),
    NodePinInfo::makeFloatPin(P_GAMMA, "Gamma", "Gamma correction", NT_FLOAT,
                              range(logarithmicSlider, 1.0f, 0.01f, 100.0f)),
    NodePinInfo::makeFloatPin(P_CONTRAST, "Contrast", "Contrast correction", NT_FLOAT,
                              range(logarithmicSlider, 0.001f, 0.001f, 1000.0f), since),
    NodePinInfo::makeFloatPin(P_BRIGHTNESS_SCALE, "Brightness scale", "(deprecated) Brightness value", NT_FLOAT,
                              range(logarithmicSlider, 1.0f, 0.05f, 20.0f), 0, since),
    NodePinInfo::makeFloatPin(P_BLACK_LEVEL, "Black level", "(deprecated) The output level corresponding to black",
                              NT_FLOAT, range(0, 0.0f, -1.0f, 1.0f), 0, since),
};

const NodeInfo info(NT_TEX_COLORCORRECTION, PT_TEXTURE, "|Textures|Mappings|Color correction", "Color correction", 8,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<ColorCorrectTextureNode>, pins,
                    uint32_t(std::size(pins)), nullptr, 0);

// Multiplies the node's A_VALUE in place. Everything but an RGB texture is treated as a single
// float, so callers must pass only float or RGB textures. The write is noted after the value has
// changed.
void scaleValue(Node& node, float scale)
{
    AttributeValue& value = node.attributes().valueById(A_VALUE);
    if (node.type() == NT_TEX_RGB)
    {
        const Zizuza::Vec3<float> colour = value.getFloat3();
        value.setFloat3({colour.x * scale, colour.y * scale, colour.z * scale});
    }
    else
        value.setFloat(value.getFloat() * scale);
    node.attributes().noteWrite(value);
}

} // namespace colorCorrectTextureNodeDetail

void foldBrightnessScale(Node& colourCorrection, float scale)
{
    using colorCorrectTextureNodeDetail::scaleValue;
    // A NaN or infinite scale would spoil the stored value for good, since it is multiplied in and
    // not kept anywhere else.
    if (scale == 1.0f || !std::isfinite(scale))
        return;
    // Yields no node when the source has other users too, as scaling it would change their result
    // and two corrections sharing it would scale it twice.
    Node* brightness = exclusiveSourceNode(colourCorrection.pin(P_BRIGHTNESS));
    if (!brightness)
        return;
    switch (brightness->type())
    {
    case NT_TEX_FLOAT: scaleValue(*brightness, scale); break;
    case NT_TEX_RGB:
        // An RGB colour cannot hold more than 1: only darkening is carried over.
        if (scale < 1.0f)
            scaleValue(*brightness, scale);
        break;
    // These textures have no single brightness value, so their power is scaled in its place. A
    // power fed by anything but a float texture, or by a shared one, stays as it is.
    case NT_TEX_GAUSSIANSPECTRUM:
    case NT_TEX_IMAGE:
    case NT_TEX_ALPHAIMAGE:
    case NT_TEX_FLOATIMAGE:
        if (Node* power = exclusiveSourceNode(brightness->pin(P_POWER)); power && power->type() == NT_TEX_FLOAT)
            scaleValue(*power, scale);
        break;
    default: break;
    }
}

// The version number is not needed: whether the stored pins include the scale already tells if
// there is anything to fold.
void ColorCorrectTextureNode::upgradeFromVersion(int32_t, const AttributeContainer*, const NodePinArray* oldPins,
                                                 ConversionContext&)
{
    // Items of versions that no longer have the scale keep their pin set and bring no stored pins.
    if (const NodePin* scale = findStoredPin(oldPins, P_BRIGHTNESS_SCALE, false))
        foldBrightnessScale(*this, scale->readFloat());
}
