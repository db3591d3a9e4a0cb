/*
 * Each paint first pulls a newly announced render result into a cached ARGB image, then draws that
 * image scaled and panned by the owner's view state, with region outlines on top. The cached image
 * survives between paints, so a repaint without a new result shows the same pixels again. Result
 * pixels are read only while the target's results are locked, so each return after that lock has
 * to release it. The transparency flag found while copying decides what paint puts behind the
 * image.
 */
#include "ui/viewport/SimpleRenderComponent.h"

#include <cmath>

#include "image/ImageBuffer.h"
#include "image/RenderResult.h"
#include "render/RenderResultGroup.h"
#include "render/RenderTarget.h"
#include "ui/viewport/RenderingComponent.h"

namespace simpleRenderDetail
{
const juce::Colour viewGrey(128, 128, 128);
const juce::Colour checkerLight(138, 138, 138);
const juce::Colour checkerDark(118, 118, 118);
constexpr int checkerSize = 8;
} // namespace simpleRenderDetail

using namespace simpleRenderDetail;

SimpleRenderComponent::SimpleRenderComponent(RenderingComponent& ownerIn) : RenderComponentBase(ownerIn)
{
    setBufferedToImage(false);
    // An opaque component must cover its whole area on each paint, which the fill at the start of
    // paint does.
    setOpaque(true);
}

void SimpleRenderComponent::setBackgroundImage(const ImageBuffer* image)
{
    // The old background goes first, so null or an empty image leaves none and paint falls back to
    // the checkerboard.
    background = juce::Image();
    if (image != nullptr && image->width() > 0 && image->height() > 0)
    {
        juce::Image copy(juce::Image::RGB, int(image->width()), int(image->height()), false);
        {
            const juce::Image::BitmapData pixels(copy, juce::Image::BitmapData::writeOnly);
            // The toolkit's RGB images are 3 bytes a pixel, blue first, on this platform.
            if (pixels.pixelStride == 3)
                image->copyToBgra(pixels.data, std::size_t(pixels.lineStride), false, true);
        }
        background = copy;
    }
    repaint();
}

// Clears the cached image and the recorded size together, so that both say nothing is shown.
void SimpleRenderComponent::forgetImage()
{
    displayImage = juce::Image();
    setImageSize(0, 0);
    owner.clampPan();
}

void SimpleRenderComponent::takeNewImage()
{
    const RenderingComponent::LockedTarget locked(owner);
    RenderTarget* target = locked.get();
    if (target == nullptr)
    {
        forgetImage();
        return;
    }
    // Tested only after the target, so a missing target clears the view even when no new image was
    // announced. Without the flag the cached image simply stays.
    if (!takeNewImageFlag())
        return;
    const RenderPassId pass = target->firstAsyncTonemapPass();
    // The result is chosen and copied under this lock. Both the empty path and the normal end
    // below unlock it.
    RenderResultGroup& results = target->lockRenderResults();
    const RefPtr<RenderResult> result = displayResult(pass, results);
    if (!result)
    {
        target->unlockRenderResults();
        forgetImage();
        return;
    }
    showTransparency = showsTransparency(*result);
    const bool premultiplied = result->premultipliedAlpha;
    const Zizuza::Vec2<std::uint32_t> held = imageSize();
    // A result of another size drops the old image, so the test below allocates a fitting one.
    // Results of the same size reuse the existing buffer.
    if (held.x != result->width() || held.y != result->height())
    {
        displayImage = juce::Image();
        setImageSize(0, 0);
        owner.clampPan();
    }
    setImageSize(result->width(), result->height());
    if (!displayImage.isValid())
    {
        displayImage = juce::Image(juce::Image::ARGB, int(result->width()), int(result->height()), false);
        owner.clampPan();
    }
    {
        // The block ends the pixel access before the image is drawn, since the toolkit may commit
        // written pixels only when this object is destroyed.
        const juce::Image::BitmapData pixels(displayImage, juce::Image::BitmapData::writeOnly);
        // The toolkit's ARGB images hold premultiplied colour, so straight alpha is multiplied in
        // and premultiplied data is copied as it is. When transparency isn't shown, alpha is made
        // opaque.
        const AlphaHandling alpha = !showTransparency ? AlphaHandling::opaque
                                    : premultiplied   ? AlphaHandling::copy
                                                      : AlphaHandling::premultiply;
        copyPixels(*result, pixels.data, std::size_t(pixels.lineStride), PixelOrder::bgra, alpha);
    }
    target->unlockRenderResults();
}

void SimpleRenderComponent::paint(juce::Graphics& g)
{
    g.fillAll(viewGrey);
    // Must come before the validity test, as it can create, replace or clear the image.
    takeNewImage();
    if (!displayImage.isValid())
        return;
    const RenderingComponent::ViewState view = owner.viewState();
    const float s = RenderingComponent::displayScale(view.zoom);
    const float displayWidth = s * float(displayImage.getWidth());
    const float displayHeight = s * float(displayImage.getHeight());
    // Centres the image, then adds the pan. With a width of 801, a displayed width of 400 and a
    // pan of 10, x0 is 10 + (400 - 200) = 210. Truncation goes towards zero, so -3.5 becomes -3.
    const int x0 = int(std::trunc(float(view.panX) + (float(getWidth() / 2) - displayWidth / 2.0f)));
    const int y0 = int(std::trunc(float(view.panY) + (float(getHeight() / 2) - displayHeight / 2.0f)));
    const int w = int(displayWidth), h = int(displayHeight);
    if (showTransparency)
    {
        if (background.isValid())
            g.drawImage(background, x0, y0, w, h, 0, 0, background.getWidth(), background.getHeight());
        else
            g.fillCheckerBoard(juce::Rectangle<int>(x0, y0, w, h).toFloat(), float(checkerSize), float(checkerSize),
                               checkerLight, checkerDark);
    }
    // Magnified pixels stay sharp.
    imageQuality = s >= 1.0f ? juce::Graphics::lowResamplingQuality : juce::Graphics::mediumResamplingQuality;
    g.setImageResamplingQuality(imageQuality);
    g.drawImage(displayImage, x0, y0, w, h, 0, 0, displayImage.getWidth(), displayImage.getHeight());
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);

    if (view.regionDragging)
        drawRegion(g, x0, y0, s, view.regionMin, view.regionMax, true);
    // The target is fetched again and may be null by now, because the holder in takeNewImage ended
    // with that call.
    const RenderingComponent::LockedTarget locked(owner);
    if (RenderTarget* target = locked.get())
    {
        bool active = false;
        Zizuza::Vec2<std::uint32_t> minimum{0, 0}, maximum{0, 0};
        target->renderRegion(active, minimum, maximum);
        if (active)
            drawRegion(g, x0, y0, s, {std::int32_t(minimum.x), std::int32_t(minimum.y)},
                       {std::int32_t(maximum.x), std::int32_t(maximum.y)}, false);
    }
}

// Both corners are image pixels inside the region, hence the + 1 in the size. The frame lies one
// screen pixel outside: with x0 = 100, s = 2 and columns 10 to 19, x is 119 and w is 22, which
// surrounds the screen columns 120 to 139.
void SimpleRenderComponent::drawRegion(juce::Graphics& g, int x0, int y0, float s,
                                       Zizuza::Vec2<std::int32_t> minimum, Zizuza::Vec2<std::int32_t> maximum,
                                       bool highlighted) const
{
    const int x = int(std::trunc(float(x0) + s * float(minimum.x) - 1.0f));
    const int y = int(std::trunc(float(y0) + s * float(minimum.y) - 1.0f));
    const int w = int(std::trunc(s * float(maximum.x - minimum.x + 1) + 2.0f));
    const int h = int(std::trunc(s * float(maximum.y - minimum.y + 1) + 2.0f));
    if (highlighted)
    {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRect(x, y, w, h);
    }
    g.setColour(juce::Colours::white);
    g.drawRect(x, y, w, h, 1);
    g.setColour(juce::Colours::black);
    const float dashes[] = {2.0f, 2.0f};
    // Half a pixel inwards puts the dashes on the centres of the white frame's pixels, so black
    // and white alternate and show on light and dark images.
    const float left = float(x) + 0.5f, top = float(y) + 0.5f;
    const float right = float(x + w) - 0.5f, bottom = float(y + h) - 0.5f;
    for (const juce::Line<float>& edge : {juce::Line<float>(left, top, right, top),
                                          juce::Line<float>(right, top, right, bottom),
                                          juce::Line<float>(right, bottom, left, bottom),
                                          juce::Line<float>(left, bottom, left, top)})
        g.drawDashedLine(edge, dashes, 2, 1.0f);
}
