#include "ui/viewport/OpenGlRenderComponent.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "ui/viewport/SimpleRenderComponent.h"
#include "ui/viewport/ViewportTestSupport.h"

// Attaching an OpenGL context leaks the visual list Xlib hands the toolkit (XGetVisualInfo's
// result is never freed by the toolkit's context set-up); nothing of ours is in that frame.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::OpenGLContext::CachedImage::CachedImage\n";
}

namespace openGlRenderTest
{
using namespace viewportTest;

// Mesa's driver keeps its allocations in its own globals and is unloaded when the display closes
// at exit; unloaded, those allocations would look leaked. Kept loaded, they stay reachable.
const bool driverKeptLoaded = [] {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    return true;
}();

struct DrawingCase
{
    const char* what;
    ImageType type;
    bool alpha;
    bool premultiplied;
    // The colour of the first pixel (0..255; HDR may leave the range), and what the view shows.
    float rgba[4];
    int expected[3];
    // Green rising to the right and blue downwards from there, so that a drawer that flips or
    // shifts the image differs from the other.
    bool gradient;
    RenderPassId pass = RENDER_PASS_BEAUTY;
};

// Over the checkerboard's light square (138) where transparent.
const DrawingCase drawingCases[] = {
    {"opaque", LDR_RGBA, false, false, {200, 100, 50, 10}, {200, 100, 50}, true},
    {"unpremultiplied alpha", LDR_RGBA, true, false, {200, 100, 50, 128}, {169, 119, 94}, false},
    {"premultiplied", LDR_RGBA, true, true, {100, 50, 25, 128}, {169, 119, 94}, false},
    {"HDR clamped to 0..1", HDR_RGBA, false, false, {600, -40, 127.5, 255}, {255, 0, 128}, true},
    // Z-depth's data is red alone (0.6, 0, 0); the catalogue calls it a grey value.
    {"Z-depth grey from its red", HDR_RGBA, false, false, {153, 0, 0, 255}, {153, 153, 153}, false, RENDER_PASS_Z_DEPTH},
    {"8-bit Z-depth grey from its red", LDR_RGBA, false, false, {90, 0, 0, 255}, {90, 90, 90}, false, RENDER_PASS_Z_DEPTH},
    {"a colour info pass keeps its colours", HDR_RGBA, false, false, {153, 0, 40, 255}, {153, 0, 40}, false,
     RENDER_PASS_POSITION},
};

class OpenGlRenderComponentTest : public ViewportTest
{
protected:
    static RefPtr<RenderResult> uniform(const DrawingCase& c)
    {
        RefPtr<RenderResult> result = makeResult(c.type, 64, 48, [&](unsigned x, unsigned y, float* rgba) {
            std::copy(std::begin(c.rgba), std::end(c.rgba), rgba);
            if (c.gradient)
            {
                rgba[1] += 2.0f * float(x);
                rgba[2] += 3.0f * float(y);
            }
        });
        result->alphaChannel = c.alpha;
        result->premultipliedAlpha = c.premultiplied;
        result->renderPassId = c.pass;
        return result;
    }

    // The view's pixel at the image's first pixel: on the checkerboard's light square.
    juce::Colour atImageCorner(const juce::Image& shot) const
    {
        const juce::Point<int> p = viewPointOf(0, 0);
        return shot.getPixelAt(p.x, p.y);
    }

    juce::Image drawnBy(std::int32_t mode, unsigned width, unsigned height,
                        const std::function<bool(const juce::Image&)>& shows)
    {
        switchMode(mode);
        return drawn(width, height, shows);
    }
};

TEST_F(OpenGlRenderComponentTest, BothDrawersShowEveryKindOfResultAlike)
{
    openViewport(softwareMode);
    for (const DrawingCase& c : drawingCases)
    {
        SCOPED_TRACE(c.what);
        show(uniform(c));
        const auto showsCase = [&](const juce::Image& shot) {
            return near(atImageCorner(shot), c.expected[0], c.expected[1], c.expected[2], 3);
        };
        const juce::Image software = drawnBy(softwareMode, 64, 48, showsCase);
        ASSERT_TRUE(software.isValid()) << "the software drawer never showed the expected colour but "
                                        << atImageCorner(screenshot(viewport->drawer()->getScreenBounds())).toDisplayString(true);
        const juce::Image openGl = drawnBy(openGlMode, 64, 48, showsCase);
        ASSERT_TRUE(openGl.isValid()) << "the OpenGL drawer never showed the expected colour but "
                                      << atImageCorner(screenshot(viewport->drawer()->getScreenBounds())).toDisplayString(true);
        EXPECT_EQ(differingPixels(software, openGl), 0);
        // Outside the image both keep the grey of the view.
        EXPECT_TRUE(near(software.getPixelAt(2, 2), 128, 128, 128, 0));
        EXPECT_TRUE(near(openGl.getPixelAt(2, 2), 128, 128, 128, 1));
    }
}

TEST_F(OpenGlRenderComponentTest, TheCheckerboardHasEightPixelSquaresAtAnyZoom)
{
    openViewport(softwareMode);
    RefPtr<RenderResult> clear = makeResult(LDR_RGBA, 64, 48, [](unsigned, unsigned, float* rgba) { rgba[3] = 0; });
    clear->alphaChannel = true;
    show(clear);
    ASSERT_TRUE(guiTest::pumpUntil([&] { return viewport->drawer()->imageSize().x == 64; }));
    for (const float zoom : {1.0f, 2.0f, 0.5f})
    {
        zoomImageTo(zoom);
        ASSERT_FALSE(HasFatalFailure());
        // Squares within the image's first 40 x 40 view pixels.
        const int extentX = std::min(40, int(zoom * 64.0f)), extentY = std::min(40, int(zoom * 48.0f));
        for (const std::int32_t mode : {softwareMode, openGlMode})
        {
            SCOPED_TRACE(std::string(mode == softwareMode ? "software" : "OpenGL") + " at zoom " +
                         std::to_string(zoom));
            switchMode(mode);
            const juce::Image shot =
                drawn(64, 48, [&](const juce::Image& s) { return near(atImageCorner(s), 138, 138, 138, 0); });
            ASSERT_TRUE(shot.isValid());
            const int half = int(zoom / 2.0f);
            const juce::Point<int> origin = viewPointOf(0, 0) - juce::Point<int>(half, half);
            int wrong = 0;
            for (int y = std::max(0, origin.y); y < std::min(shot.getHeight(), origin.y + extentY); ++y)
                for (int x = std::max(0, origin.x); x < std::min(shot.getWidth(), origin.x + extentX); ++x)
                {
                    const int grey = (((x - origin.x) / 8) + ((y - origin.y) / 8)) % 2 == 0 ? 138 : 118;
                    wrong += near(shot.getPixelAt(x, y), grey, grey, grey, 1) ? 0 : 1;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(OpenGlRenderComponentTest, MagnifiedPixelsStaySharp)
{
    openViewport(softwareMode);
    // One-pixel stripes of black and white.
    show(makeResult(LDR_RGBA, 64, 48, [](unsigned x, unsigned, float* rgba) {
        rgba[0] = rgba[1] = rgba[2] = x % 2 == 0 ? 0.0f : 255.0f;
    }));
    ASSERT_TRUE(guiTest::pumpUntil([&] { return viewport->drawer()->imageSize().x == 64; }));
    zoomImageTo(2.0f);
    for (const std::int32_t mode : {softwareMode, openGlMode})
    {
        SCOPED_TRACE(mode == softwareMode ? "software" : "OpenGL");
        switchMode(mode);
        const juce::Image shot = drawn(64, 48, [&](const juce::Image& s) {
            const juce::Point<int> p = viewPointOf(10, 10);
            return near(s.getPixelAt(p.x, p.y), 0, 0, 0, 0);
        });
        ASSERT_TRUE(shot.isValid());
        for (int x = 4; x < 14; ++x)
        {
            const juce::Point<int> p = viewPointOf(x, 10);
            const int value = x % 2 == 0 ? 0 : 255;
            for (int dx : {-1, 0})
                EXPECT_TRUE(near(shot.getPixelAt(p.x + dx, p.y), value, value, value, 0)) << "pixel " << x;
        }
        if (auto* software = dynamic_cast<SimpleRenderComponent*>(viewport->drawer()))
        {
            EXPECT_EQ(software->lastImageQuality(), juce::Graphics::lowResamplingQuality);
        }
    }
}

TEST_F(OpenGlRenderComponentTest, RegionOutlinesAreDashed)
{
    openViewport(softwareMode);
    RefPtr<RenderResult> grey =
        makeResult(LDR_RGBA, 64, 48, [](unsigned, unsigned, float* rgba) { rgba[0] = rgba[1] = rgba[2] = 60; });
    chosenTarget = std::make_unique<RenderTarget>(*RenderEngine::instance());
    chosenTarget->setRenderRegion(true, {8, 8}, {40, 30});
    show(grey);
    for (const std::int32_t mode : {softwareMode, openGlMode})
    {
        SCOPED_TRACE(mode == softwareMode ? "software" : "OpenGL");
        switchMode(mode);
        // The outline's top edge runs about one pixel above the region's first row (a line on a
        // pixel boundary may land on either row in OpenGL).
        const int edge = viewPointOf(20, 8).y - 1;
        const auto dashes = [&](const juce::Image& s) {
            for (int y = edge - 1; y <= edge + 1; ++y)
            {
                int black = 0, white = 0, changes = 0;
                bool wasBlack = false;
                for (int x = viewPointOf(12, 8).x; x < viewPointOf(36, 8).x; ++x)
                {
                    // Dashes that start on half pixels leave their end pixels grey.
                    const float brightness = s.getPixelAt(x, y).getBrightness();
                    const bool isBlack = brightness < 0.4f;
                    black += isBlack;
                    white += brightness > 0.6f;
                    changes += x > viewPointOf(12, 8).x && isBlack != wasBlack;
                    wasBlack = isBlack;
                }
                if (black >= 5 && white >= 5 && changes >= 8)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(drawn(64, 48, dashes).isValid()) << "no dashed black and white top edge";
    }
}

TEST_F(OpenGlRenderComponentTest, AFailedInitialisationShowsOnlyTheClearColourAndIsLoggedOnce)
{
    struct FailingInitialisation
    {
        FailingInitialisation() { OpenGlRenderComponent::setInitialisationFailureForTesting(true); }
        ~FailingInitialisation() { OpenGlRenderComponent::setInitialisationFailureForTesting(false); }
    } failing;
    openViewport(openGlMode);
    show(makeResult(LDR_RGBA, 64, 48, [](unsigned, unsigned, float* rgba) { rgba[0] = 255; }));
    auto* drawer = dynamic_cast<OpenGlRenderComponent*>(viewport->drawer());
    ASSERT_NE(drawer, nullptr);
    // The context draws a frame when asked to repaint, and a loaded machine merges the requests
    // that come by themselves into fewer frames: the test asks until it has its frames.
    ASSERT_TRUE(guiTest::pumpUntil([&] {
        drawer->repaint();
        return drawer->framesDrawn() > 2;
    })) << drawer->framesDrawn() << " frames";
    const auto allGrey = [](const juce::Image& s) {
        for (int y = 0; y < s.getHeight(); y += 3)
            for (int x = 0; x < s.getWidth(); x += 3)
                if (!near(s.getPixelAt(x, y), 128, 128, 128, 1))
                    return false;
        return true;
    };
    EXPECT_TRUE(settledScreenshot(*drawer, allGrey).isValid());
    EXPECT_EQ(drawer->imageSize().x, 0u);
    // A second drawer (a new context) does not try again.
    switchMode(softwareMode);
    switchMode(openGlMode);
    auto* second = dynamic_cast<OpenGlRenderComponent*>(viewport->drawer());
    ASSERT_TRUE(guiTest::pumpUntil([&] { return second->framesDrawn() > 0; }));
    EXPECT_EQ(renderEngineTest::LineLog::instance().count("Could not initialize GLEW."), 1);
    closeViewport();
}

TEST_F(OpenGlRenderComponentTest, ANewViewportModeSwapsTheDrawerKeepingTheView)
{
    openViewport(softwareMode);
    show(makeResult(LDR_RGBA, 64, 48, [](unsigned, unsigned, float* rgba) { rgba[1] = 255; }));
    ASSERT_TRUE(guiTest::pumpUntil([&] { return viewport->drawer()->imageSize().x == 64; }));
    viewport->setPickMode(RenderingComponent::PICK_FOCUS);
    // Ctrl and the wheel zoom the image in; Ctrl and a left drag pan it.
    zoomImageTo(2.0f);
    drag({viewWidth / 2, viewHeight / 2}, {-14, 8}, 1, "ctrl");
    const RenderingComponent::ViewState before = viewport->viewState();
    ASSERT_EQ(before.panX, -14);
    ASSERT_EQ(before.panY, 8);
    switchMode(openGlMode);
    EXPECT_NE(dynamic_cast<OpenGlRenderComponent*>(viewport->drawer()), nullptr);
    const RenderingComponent::ViewState after = viewport->viewState();
    EXPECT_EQ(after.zoom, before.zoom);
    EXPECT_EQ(after.panX, before.panX);
    EXPECT_EQ(after.panY, before.panY);
    EXPECT_EQ(viewport->pickMode(), RenderingComponent::PICK_FOCUS);
    EXPECT_NE(viewport->drawer()->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
    // The new drawer shows the image at that zoom.
    EXPECT_TRUE(drawn(64, 48, [&](const juce::Image& s) {
                    const juce::Point<int> p = viewPointOf(20, 20);
                    return near(s.getPixelAt(p.x, p.y), 0, 255, 0, 1);
                }).isValid());
}

} // namespace openGlRenderTest
