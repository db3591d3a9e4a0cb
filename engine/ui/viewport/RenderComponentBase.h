#pragma once
// The image drawer of the render viewport: a child of the rendering component that draws the
// render target's display pass at the owner's zoom and pan, over a checkerboard or the user's
// background, with the render region outlines. It takes a new image from the target only when
// the owner has marked one, and keeps a copy for the repaints in between.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/ApiRecords.h"
#include "image/RenderPassCatalogue.h"
#include "nodes/RefCounter.h"

class ImageBuffer;
class RenderResult;
class RenderResultGroup;
class RenderTarget;
class RenderingComponent;

class RenderComponentBase : public juce::Component
{
public:
    explicit RenderComponentBase(RenderingComponent& owner);

    // Null returns to the built-in checkerboard.
    virtual void setBackgroundImage(const ImageBuffer* image) = 0;

    // Any thread (the render target's blend thread among them).
    void markNewImage() { newImageWaiting.store(true); }
    // The size of the image the drawer holds, 0 x 0 when none; any thread.
    Zizuza::Vec2<std::uint32_t> imageSize() const;

protected:
    // The display pass, or null when there is none with pixels. Called with the target and its
    // results locked.
    static RefPtr<RenderResult> displayResult(RenderPassId pass, const RenderResultGroup& results);
    // The result's rows as 8-bit pixels, R, G, B, A or B, G, R, A: float results clamped to 0..1,
    // one-channel results as opaque grey, the single-channel passes of RGBA results as grey from
    // their red.
    enum class PixelOrder
    {
        rgba,
        bgra,
    };
    enum class AlphaHandling
    {
        copy,
        premultiply,
        opaque,
    };
    static void copyPixels(const RenderResult& result, unsigned char* destination, std::size_t destinationStride,
                           PixelOrder order, AlphaHandling alpha);
    // The result's transparency flags as the drawers show them.
    static bool showsTransparency(const RenderResult& result);

    bool takeNewImageFlag() { return newImageWaiting.exchange(false); }
    void setImageSize(std::uint32_t width, std::uint32_t height);

    RenderingComponent& owner;

private:
    std::atomic<bool> newImageWaiting{false};
    // Width in the high half, height in the low: one word, so no reader sees half a change.
    std::atomic<std::uint64_t> packedSize{0};
};
