#pragma once
// Test support for the render viewport on the test display: the application with one stand-in
// device rendering the box scene (for navigation and picks on the engine's own target), a second
// render target without render threads whose results a test chooses (for drawing), the viewport
// in a window, and screenshots of the screen (ImageMagick's import: a snapshot of a component
// misses what OpenGL drew) compared with ImageMagick's compare.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "image/RenderResult.h"
#include "nodes/AttributeIds.h"
#include "render/RenderEngine.h"
#include "render/RenderEngineTestSupport.h"
#include "render/RenderResultGroup.h"
#include "render/RenderTarget.h"
#include "ui/GuiTestSupport.h"
#include "ui/viewport/OpenGlRenderComponent.h"
#include "ui/viewport/RenderingComponent.h"

namespace viewportTest
{

constexpr std::int32_t softwareMode = 2;
constexpr std::int32_t openGlMode = 1;

// An 8-bit or float RGBA result filled by a function of the pixel (values 0..255, or any float
// for HDR results, which are divided by 255).
inline RefPtr<RenderResult> makeResult(ImageType type, unsigned width, unsigned height,
                                       const std::function<void(unsigned, unsigned, float*)>& fill)
{
    RefPtr<RenderResult> result(new RenderResult);
    result->reset(type, false, {width, height});
    result->renderPassId = RENDER_PASS_BEAUTY;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            float rgba[4] = {0, 0, 0, 255};
            fill(x, y, rgba);
            unsigned char* row = result->pixels() + std::size_t(y) * result->pitch();
            for (int c = 0; c < 4; ++c)
            {
                if (type == HDR_RGBA)
                    reinterpret_cast<float*>(row)[4 * x + c] = rgba[c] / 255.0f;
                else
                    row[4 * x + c] = static_cast<unsigned char>(rgba[c]);
            }
        }
    return result;
}

// The screen's pixels in the area (screen coordinates), as ImageMagick reads them.
inline juce::Image screenshot(juce::Rectangle<int> area, const std::string& keepAs = {})
{
    const juce::File file = juce::File::createTempFile(".png");
    const std::string command = "import -window root -crop " + std::to_string(area.getWidth()) + "x" +
                                std::to_string(area.getHeight()) + "+" + std::to_string(area.getX()) + "+" +
                                std::to_string(area.getY()) + " +repage png24:'" +
                                file.getFullPathName().toStdString() + "' >/dev/null 2>&1";
    juce::Image image;
    if (std::system(command.c_str()) == 0)
        image = juce::ImageFileFormat::loadFrom(file);
    if (!keepAs.empty())
        file.copyFileTo(juce::File(keepAs));
    file.deleteFile();
    return image;
}

inline bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// A screenshot of the component once the screen shows what it should and has stopped changing
// (two shots alike); invalid when that did not happen within the display wait and a number of
// looks. Each look runs a screenshot program of its own, which a swamped machine can take seconds
// to start: bounded by time alone, the wait could end after a look or two, before two looks had
// followed the drawing.
inline juce::Image settledScreenshot(juce::Component& component, const std::function<bool(const juce::Image&)>& shows,
                                     const std::string& keepAs = {})
{
    constexpr int leastLooks = 20;
    juce::Image previous, settled;
    int looks = 0;
    const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(guiTest::displayWait);
    for (;;)
    {
        const juce::Image shot = screenshot(component.getScreenBounds());
        ++looks;
        if (shot.isValid() && shows(shot) && samePixels(shot, previous))
        {
            settled = shot;
            break;
        }
        previous = shot;
        if (looks >= leastLooks && juce::Time::getMillisecondCounter() > end)
            break;
        guiTest::pump(20);
    }
    if (settled.isValid() && !keepAs.empty())
        screenshot(component.getScreenBounds(), keepAs);
    return settled;
}

// Pixels that differ by more than the fuzz, counted by ImageMagick's compare; -1 when it failed.
inline long differingPixels(const juce::Image& a, const juce::Image& b, const std::string& fuzz = "3%")
{
    const juce::File first = juce::File::createTempFile(".png"), second = juce::File::createTempFile(".png");
    for (const auto& [image, file] : {std::make_pair(a, first), std::make_pair(b, second)})
    {
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    const std::string command = "compare -metric AE -fuzz " + fuzz + " '" + first.getFullPathName().toStdString() +
                                "' '" + second.getFullPathName().toStdString() + "' null: 2>&1";
    long count = -1;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        if (std::fscanf(pipe, "%ld", &count) != 1)
            count = -1;
        pclose(pipe);
    }
    first.deleteFile();
    second.deleteFile();
    return count;
}

inline bool near(juce::Colour colour, int r, int g, int b, int tolerance = 2)
{
    return std::abs(int(colour.getRed()) - r) <= tolerance && std::abs(int(colour.getGreen()) - g) <= tolerance &&
           std::abs(int(colour.getBlue()) - b) <= tolerance;
}

// The application with one stand-in device and the box scene, on the test display.
class ViewportTest : public renderEngineTest::RenderEngineTest
{
public:
    ViewportTest() : RenderEngineTest(1, true) {}

protected:
    // The content is 240 x 180: even, so both drawers centre the image on the same pixels.
    static constexpr int viewWidth = 240;
    static constexpr int viewHeight = 180;

    std::unique_ptr<RenderTarget> chosenTarget;
    std::unique_ptr<RenderingComponent> viewport;
    std::unique_ptr<guiTest::TestWindow> window;

    void SetUp() override
    {
        ASSERT_TRUE(guiTest::VirtualDisplay::instance().ready()) << "no virtual display with a window manager";
        RenderEngineTest::SetUp();
        guiTest::keepToolkitAwake();
    }

    void TearDown() override
    {
        closeViewport();
        if (chosenTarget)
            chosenTarget.reset();
        guiTest::endRunningActions();
        RenderEngineTest::TearDown();
    }

    void openViewport(std::int32_t mode)
    {
        guiTest::setLocalPreference(A_RENDER_VIEWPORT_MODE, int(mode));
        viewport = std::make_unique<RenderingComponent>();
        window = std::make_unique<guiTest::TestWindow>(*viewport, viewWidth, viewHeight);
    }

    void closeViewport()
    {
        if (viewport)
            viewport->setRenderTarget(nullptr);
        window.reset();
        viewport.reset();
    }

    void switchMode(std::int32_t mode)
    {
        guiTest::setLocalPreference(A_RENDER_VIEWPORT_MODE, int(mode));
        viewport->updateViewportMode();
    }

    // A render target without render threads that shows the result (as its display pass); the
    // viewport follows it.
    void show(const RefPtr<RenderResult>& result)
    {
        if (!chosenTarget)
            chosenTarget = std::make_unique<RenderTarget>(*RenderEngine::instance());
        // The drawers read the results only through the target the viewport follows.
        viewport->setRenderTarget(nullptr);
        chosenTarget->setAsyncTonemapPass(result->renderPassId);
        RenderResultGroup& results = chosenTarget->lockRenderResults();
        results.clear();
        results.set(result);
        chosenTarget->unlockRenderResults();
        viewport->setRenderTarget(chosenTarget.get());
    }

    // The drawer as the screen shows it once it holds an image of the size.
    juce::Image drawn(unsigned width, unsigned height, const std::function<bool(const juce::Image&)>& shows = {},
                      const std::string& keepAs = {})
    {
        RenderComponentBase* drawer = viewport->drawer();
        const bool holds = guiTest::pumpUntil([&] {
            const Zizuza::Vec2<std::uint32_t> size = drawer->imageSize();
            return size.x == width && size.y == height;
        });
        EXPECT_TRUE(holds) << "the drawer never took the image";
        return settledScreenshot(*drawer, [&](const juce::Image& shot) { return !shows || shows(shot); }, keepAs);
    }

    // A drag with the button from the drawer's point by the offset, with the keys held: the
    // pointer goes half the way, then the rest, each move waited for (a move of one pixel stays
    // one).
    void drag(juce::Point<int> from, juce::Point<int> by, int button, const std::string& keys = {})
    {
        RenderComponentBase& drawer = *viewport->drawer();
        guiTest::moveTo(drawer, from);
        if (!keys.empty())
            guiTest::xdotool("keydown " + keys);
        guiTest::pressOrRelease(drawer, "mousedown " + std::to_string(button));
        guiTest::MouseEventWatch watch(drawer);
        for (const juce::Point<int> step : {from + juce::Point<int>(by.x / 2, by.y / 2), from + by})
        {
            const juce::Point<int> screen = drawer.localPointToGlobal(step);
            if (screen == guiTest::pointerOnScreen())
                continue;
            guiTest::xdotool("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
            EXPECT_TRUE(guiTest::pumpUntil([&] { return watch.lastScreenPosition == screen; })) << "drag not handled";
        }
        guiTest::pressOrRelease(drawer, "mouseup " + std::to_string(button));
        if (!keys.empty())
            guiTest::xdotool("keyup " + keys);
        guiTest::handlePostedMessages();
    }

    // A click whose pointer moves by the offset between its press and its release, sent as one
    // command, as a hand makes it: the toolkit takes a press held longer than 300 ms (by the
    // events' own times) for a drag however little it moved, and separate commands can lie that
    // far apart on a loaded machine.
    void clickMoving(juce::Point<int> at, juce::Point<int> by, int button)
    {
        RenderComponentBase& drawer = *viewport->drawer();
        guiTest::moveTo(drawer, at);
        guiTest::MouseEventWatch watch(drawer);
        const juce::Point<int> to = drawer.localPointToGlobal(at + by);
        const std::string pressed = std::to_string(button);
        guiTest::xdotool("mousedown " + pressed + " mousemove " + std::to_string(to.x) + " " + std::to_string(to.y) +
                         " mouseup " + pressed);
        EXPECT_TRUE(guiTest::pumpUntil([&] { return watch.releases > 0; })) << "the click was not handled";
        guiTest::handlePostedMessages();
    }

    // Turns the wheel with Ctrl held over the drawer's centre until the image zoom is the one
    // asked for: within a second of a zoom step the next needs more wheel.
    void zoomImageTo(float zoom)
    {
        for (int click = 0; click < 16 && viewport->zoom() != zoom; ++click)
        {
            guiTest::clickAt(*viewport->drawer(), {viewWidth / 2, viewHeight / 2}, zoom > viewport->zoom() ? 4 : 5,
                             "ctrl");
            guiTest::handlePostedMessages();
        }
        ASSERT_EQ(viewport->zoom(), zoom);
    }

    // The drawer's view point of an image pixel's centre at the current zoom and pan.
    juce::Point<int> viewPointOf(int x, int y) const
    {
        const RenderingComponent::ViewState view = viewport->viewState();
        const Zizuza::Vec2<std::uint32_t> size = viewport->drawer()->imageSize();
        const float s = view.zoom;
        const float left = float(viewport->drawer()->getWidth() / 2) + float(view.panX) - s * float(size.x) / 2.0f;
        const float top = float(viewport->drawer()->getHeight() / 2) + float(view.panY) - s * float(size.y) / 2.0f;
        return {int(left + s * (float(x) + 0.5f)), int(top + s * (float(y) + 0.5f))};
    }
};

} // namespace viewportTest
