#pragma once
// The software image drawer: copies each new render image into a toolkit image and paints it
// with the toolkit's graphics on the message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/viewport/RenderComponentBase.h"

class SimpleRenderComponent : public RenderComponentBase
{
public:
    explicit SimpleRenderComponent(RenderingComponent& owner);

    void paint(juce::Graphics& g) override;
    void setBackgroundImage(const ImageBuffer* image) override;

    // The resampling quality the last paint drew the image with (tests look at it).
    juce::Graphics::ResamplingQuality lastImageQuality() const { return imageQuality; }

private:
    void takeNewImage();
    void forgetImage();
    void drawRegion(juce::Graphics& g, int x0, int y0, float s, Zizuza::Vec2<std::int32_t> minimum,
                    Zizuza::Vec2<std::int32_t> maximum, bool highlighted) const;

    juce::Image background;
    juce::Image displayImage;
    bool showTransparency = false;
    juce::Graphics::ResamplingQuality imageQuality = juce::Graphics::mediumResamplingQuality;
};
