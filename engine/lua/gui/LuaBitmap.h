#pragma once
// A script's picture: "image" drawn unscaled at the top left with "opacity" over
// "backgroundColour". With an image the bitmap takes the image's size. It reports every mouse
// action to "mouseCallback" with the position in its own pixels and the wheel deltas.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/LuaComponent.h"
#include "nodes/RefCounter.h"

class ImageBuffer;

class LuaBitmap : public LuaComponent, public juce::Component
{
public:
    explicit LuaBitmap(LuaApiContext* context);
    ~LuaBitmap() override;

    bool applyProperties() override;
    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    // The image's pixels with premultiplied alpha, the first stored row at the bottom.
    const juce::Image& picture() const { return shownPicture; }
    float opacity() const { return shownOpacity; }

private:
    RefPtr<ImageBuffer> heldImage;
    juce::Image shownPicture;
    float shownOpacity = 1.0f;

    juce::Image buildPicture() const;
    void fireMouse(int eventType, const juce::MouseEvent& event);
};
