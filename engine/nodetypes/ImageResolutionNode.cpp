#include "nodetypes/ImageResolutionNode.h"

#include <algorithm>
#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/FloatConversion.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace imageResolutionNodeDetail
{

const AttributeInfo attributes[] = {
    AttributeInfo::makeInt3(A_VALUE, "The resolution stored in the node. X and Y need to be > 0, Z is ignored.",
                            {defaultImageWidth, defaultImageHeight, 0}),
    AttributeInfo::makeInt(A_PRESET,
                           "The preset chosen by the user - used only by the standalone UI, since many resolutions "
                           "have multiple entries in the resolution menu.",
                           10000),
    AttributeInfo::makeFloat(A_ASPECT_RATIO,
                             "The aspect ratio width/height or 0 if the aspect ratio is not locked. Needs to be >= 0.",
                             0.0f),
};

const NodeInfo info(NT_IMAGE_RESOLUTION, PT_INT, "|Values|Image resolution", "Image resolution", 28, 0,
                    createNodeOfClass<ImageResolutionNode>, nullptr, 0, attributes, uint32_t(std::size(attributes)));

int32_t roundedSide(float value)
{
    return truncateToInt(value + 0.5f);
}

Zizuza::Vec2<int> clampedResolution(int32_t width, int32_t height)
{
    return {std::clamp(width, 1, maximumImageWidth), std::clamp(height, 1, maximumImageHeight)};
}

} // namespace imageResolutionNodeDetail

void updateImageResolution(AttributeContainer& attributes, Zizuza::Vec2<int>& previous)
{
    using namespace imageResolutionNodeDetail;
    AttributeValue& ratioValue = attributes.valueById(A_ASPECT_RATIO);
    const float storedRatio = ratioValue.getFloat();
    if (!std::isfinite(storedRatio) || storedRatio < 0.0f)
    {
        ratioValue.setFloat(0.0f);
        attributes.noteWrite(ratioValue);
    }
    AttributeValue& value = attributes.valueById(A_VALUE);
    if (!value.dirty)
        return;
    const Zizuza::Vec3<int> stored = value.getInt3();
    int32_t width = stored.x;
    int32_t height = stored.y;
    const float ratio = ratioValue.getFloat();
    if (ratio != 0.0f)
    {
        // The edited side is held to its maximum before the other follows, so that the pair
        // keeps the ratio wherever the maximum allows.
        if (width == previous.x)
        {
            height = std::min(height, maximumImageHeight);
            width = roundedSide(ratio * float(height));
        }
        else
        {
            width = std::min(width, maximumImageWidth);
            height = roundedSide(float(width) / ratio);
        }
    }
    const Zizuza::Vec2<int> accepted = clampedResolution(width, height);
    if (accepted.x != stored.x || accepted.y != stored.y)
    {
        value.setInt3({accepted.x, accepted.y, stored.z});
        attributes.noteWrite(value);
    }
    previous = accepted;
}

ImageResolutionNode::ImageResolutionNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                         bool configurePins, Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
    const Zizuza::Vec3<int> value = attributes().valueById(A_VALUE).getInt3();
    previous = {value.x, value.y};
}

bool ImageResolutionNode::onEvaluate()
{
    updateImageResolution(attributes(), previous);
    return true;
}

void ImageResolutionNode::copyInternalState(const NodeItem& other)
{
    if (const auto* source = dynamic_cast<const ImageResolutionNode*>(&other))
        previous = source->previous;
}
