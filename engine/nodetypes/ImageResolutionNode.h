#pragma once
// The image resolution: width and height in A_VALUE, optionally tied by a locked aspect ratio.
// It is the default node of the render target's resolution pin and a value node for int pins.

#include "nodes/Node.h"

class AttributeContainer;

// The size a new render gets, and the largest width and height a resolution may hold: the
// render target's resolution pin declares the same bounds. 16384 keeps one HDR RGBA pass
// buffer of the largest image at 4 GiB.
constexpr int32_t defaultImageWidth = 1024;
constexpr int32_t defaultImageHeight = 512;
constexpr int32_t maximumImageWidth = 16384;
constexpr int32_t maximumImageHeight = 16384;

class ImageResolutionNode : public Node
{
public:
    ImageResolutionNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                        Vec2f position);

    bool onEvaluate() override;
    void copyInternalState(const NodeItem& other) override;

    Zizuza::Vec2<int> previousResolution() const { return previous; }

private:
    // The width and height last accepted: tells which of the two an edit changed.
    Zizuza::Vec2<int> previous;
};

// Keeps A_VALUE and A_ASPECT_RATIO valid after edits. With a locked ratio the edited side wins:
// an unchanged width means the height was edited, and the edited side is held to the maximum
// before the other follows. A ratio that is negative or not finite unlocks; width and height
// stay within 1 and the maximum.
void updateImageResolution(AttributeContainer& attributes, Zizuza::Vec2<int>& previous);
