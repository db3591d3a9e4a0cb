#pragma once
// The OpenGL image drawer: draws on the thread of an OpenGL context attached to it, uploading
// each new render image through a pixel buffer object into a texture, with fixed-function
// drawing of the background, the image and the region outlines. The GL entry points come from
// the toolkit's loader; they are checked once per process.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "ui/viewport/RenderComponentBase.h"
#include "ui/viewport/RenderingComponent.h"

class OpenGlRenderComponent : public RenderComponentBase, public juce::OpenGLRenderer
{
public:
    explicit OpenGlRenderComponent(RenderingComponent& owner);
    ~OpenGlRenderComponent() override;

    void setBackgroundImage(const ImageBuffer* image) override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // Makes the process-wide initialisation fail (or work again) from the next context on, as a
    // driver without the needed entry points would; for tests.
    static void setInitialisationFailureForTesting(bool fail);
    // Frames that ended so far; any thread (tests wait for a frame after a change).
    std::uint32_t framesDrawn() const { return frames.load(); }

private:
    void uploadBackground();
    // False after the failure was logged; the frame then stops.
    bool uploadImage(RenderTarget& target);
    void drawImage(float width, float height, const RenderingComponent::ViewState& view);
    void drawRegion(float width, float height, const RenderingComponent::ViewState& view,
                    Zizuza::Vec2<std::int32_t> minimum, Zizuza::Vec2<std::int32_t> maximum, bool highlighted) const;
    void setHeldSize(std::uint32_t width, std::uint32_t height);

    juce::OpenGLContext context;
    std::uint32_t pixelBuffer = 0;
    std::uint32_t imageTexture = 0;
    std::uint32_t backgroundTexture = 0;
    std::uint32_t textureWidth = 0, textureHeight = 0;
    // The bytes the pixel buffer holds storage for, and whether the context maps buffer ranges.
    std::size_t bufferBytes = 0;
    bool rangeMapping = false;
    bool showTransparency = false;
    bool premultiplied = false;
    // What the background texture was last given: the user's image (drawn once over the image)
    // or the checkerboard (repeated); the context's thread only.
    bool textureHoldsUserBackground = false;

    // The background as the message thread hands it over: guarded, since the flag alone would
    // order nothing between the two threads.
    std::mutex backgroundMutex;
    std::vector<unsigned char> backgroundPixels;
    bool userBackground = false;
    bool backgroundChanged = true;
    std::uint32_t backgroundWidth = 2, backgroundHeight = 2;

    std::atomic<std::uint32_t> frames{0};
};
