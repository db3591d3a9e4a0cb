/*
 * Checks the render view in two layers: the status line texts as plain functions of their figures,
 * and the real view component in a test window against the engine. The text tests need no fixture,
 * because each one passes figures in and compares the string that comes back. The view tests get
 * their view from the engine through makeView and drive it by calling its handlers directly or by
 * changing the render or the scene. Changes that the view carries out later on the message thread
 * are awaited with pumpUntil, while direct calls are checked at once. The window is 360 by 240,
 * and the expected pixel positions are worked out from that size.
 */
#include "ui/viewport/RenderViewComponent.h"

#include <gtest/gtest.h>

#include "nodes/ChangeManager.h"
#include "nodes/NodeTypes.h"
#include "nodes/RegularAnimator.h"
#include "ui/viewport/RenderPassesStatusComponent.h"
#include "ui/viewport/TimeComponent.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/viewport/ViewportTestSupport.h"

namespace renderViewComponentTest
{
using namespace viewportTest;
using renderViewText::DeviceState;

Zizuza::RenderPassStats passWith(float calculated, float blended, float maximum, float perSecond, float seconds)
{
    Zizuza::RenderPassStats pass;
    pass.calculatedSamples = calculated;
    pass.blendedSamples = blended;
    pass.maxSamples = maximum;
    pass.samplesPerSecond = perSecond;
    pass.renderTime = seconds;
    return pass;
}

// The statistics round the elapsed time before it is formatted, although clock itself drops
// fractions: 3599.6 s becomes 3600 s and reads 01:00:00, while 59.4 s stays at 59. The last check
// calls clock directly, where 360000 s is 100 hours and the hour field widens instead of wrapping.
TEST(RenderViewText, ElapsedTimeIsRoundedToTheSecondAndHoursGrowPastTwoDigits)
{
    const struct
    {
        float seconds;
        const char* shown;
    } cases[] = {{3599.6f, "01:00:00"}, {59.4f, "00:00:59"}, {36000.0f, "10:00:00"}, {0.0f, "00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(renderViewText::statistics(passWith(0, 0, 0, 0, c.seconds), 10, 10),
                  juce::String("0/0 s/px, 0.00 Ms/sec, ") + c.shown)
            << c.seconds;
    EXPECT_EQ(renderViewText::clock(360000.0), "100:00:00");
}

// The shown count comes from the blended samples with the fraction dropped, so 1.9 reads as 1,
// while the samples left are counted from the calculated ones, 8 - 2 = 6. The total of 4.5 s reads
// 00:00:04, and 2000 samples a second is too small to show in millions.
TEST(RenderViewText, TheEstimatedTotalNeedsASpeedAndARegionShowsItsSamples)
{
    // 100 x 10 pixels, 6 samples left each at 2000 samples a second: 3 s, plus the 1.5 s so far.
    EXPECT_EQ(renderViewText::statistics(passWith(2, 1.9f, 8, 2000, 1.5f), 100, 10),
              "1/8 s/px, 0.00 Ms/sec, 00:00:02/00:00:04");
    // All 8 samples are done, so nothing is left to estimate and the total equals the elapsed
    // zero. It still appears because the speed is above zero; the cases with zero speed print no
    // total.
    Zizuza::RenderPassStats region = passWith(8, 8, 8, 2.5e6f, 0);
    region.regionSamples = 3;
    EXPECT_EQ(renderViewText::statistics(region, 1, 1), "[3] 8/8 s/px, 2.50 Ms/sec, 00:00:00/00:00:00");
}

TEST(RenderViewText, DevicesReportTheirFailuresByColour)
{
    // A single device is shown by name and several are shown as a count. The state is a warning
    // only while some devices still work; no device at all, or every device failed, is an error.
    const struct
    {
        std::vector<std::string> names;
        unsigned failed;
        const char* text;
        DeviceState state;
    } cases[] = {
        {{}, 0, "no CUDA GPUs", DeviceState::error},
        {{"Stand-in 0"}, 0, "Stand-in 0", DeviceState::fine},
        {{"Stand-in 0"}, 1, "Stand-in 0 (failed)", DeviceState::error},
        {{"a", "b", "c"}, 0, "3 GPUs", DeviceState::fine},
        {{"a", "b", "c"}, 1, "3 GPUs (1 failed)", DeviceState::warning},
        {{"a", "b", "c"}, 3, "3 GPUs (all failed)", DeviceState::error},
    };
    for (const auto& c : cases)
    {
        const renderViewText::DeviceText text = renderViewText::devices(c.names, c.failed);
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.state, c.state) << c.text;
    }
}

// Textures of different formats are summed, 2 + 1 = 3. The memory part reads used/available/total,
// where available is used plus free: with nothing used it is 0 + 3 = 3 and the used figure becomes
// a dash.
TEST(RenderViewText, SceneFiguresCountMeshesAndDashAnUnusedMemory)
{
    renderViewText::SceneFigures figures;
    figures.memory.rgb32Textures = 2;
    figures.memory.grey16Textures = 1;
    figures.triangles = 12;
    figures.meshes = 1;
    figures.memory.freeMemory = 3u << 20;
    figures.memory.totalMemory = 8u << 20;
    EXPECT_EQ(renderViewText::scene(figures, "GPU"),
              juce::String(juce::CharPointer_UTF8("3 Textures, 12 Triangles, 0 Displacement, 0 Hairs. 1 Mesh, GPU, "
                                                  "\xe2\x80\x93/3/8 MB")));
    figures.meshes = 2;
    // Used memory is now 1.5 MB, so available is 1.5 + 3 = 4.5 MB, shown as 4; only the used
    // figure keeps its decimal.
    figures.memory.usedMemory = (1u << 20) + (1u << 19);
    EXPECT_EQ(renderViewText::scene(figures, "GPU"),
              "3 Textures, 12 Triangles, 0 Displacement, 0 Hairs. 2 Meshes, GPU, 1.5/4/8 MB");
    figures.meshes = 0;
    EXPECT_TRUE(renderViewText::scene(figures, "GPU").contains(" 0 Meshes, "));
}

TEST(RenderViewText, TheMemoryPopupAddsOutOfCoreUseOnlyWithALimit)
{
    DeviceMemoryStatistics memory;
    memory.usedMemory = 1u << 20;
    memory.freeMemory = 1u << 20;
    memory.totalMemory = 4u << 20;
    memory.rgb64Textures = 2;
    // A limit of zero leaves the out of core line out. Available is again used plus free, 1 + 1 =
    // 2 MB, not the 4 MB total.
    const juce::String text = renderViewText::memoryPopup(memory, 0, 0);
    EXPECT_TRUE(text.startsWith(juce::String(juce::CharPointer_UTF8("GPU Memory:\n \xe2\x80\xa2 Used: 1.0MB\n"))));
    EXPECT_TRUE(text.contains(juce::String(juce::CharPointer_UTF8(" \xe2\x80\xa2 Available: 2.0MB\n"))));
    EXPECT_TRUE(text.contains(juce::String(juce::CharPointer_UTF8(" \xe2\x80\xa2 HDR RGB: 2\n"))));
    EXPECT_FALSE(text.contains("Out of core"));
    EXPECT_TRUE(renderViewText::memoryPopup(memory, 1u << 20, 2u << 20)
                    .endsWith("\n\nOut of core memory used: 1.0/2.0MB"));
}

// The engine's view, made as a viewport pane makes it, in a window on the test display.
class RenderViewTest : public ViewportTest
{
protected:
    std::unique_ptr<RenderViewComponent> view;
    std::unique_ptr<guiTest::TestWindow> viewWindow;

    void makeView()
    {
        // The engine hands out its view as the RenderView interface, and the caller owns it. The
        // cast yields null if the engine made another kind of view.
        view.reset(dynamic_cast<RenderViewComponent*>(RenderEngine::instance()->createRenderView()));
        ASSERT_NE(view, nullptr);
        viewWindow = std::make_unique<guiTest::TestWindow>(*view, 360, 240);
    }

    void TearDown() override
    {
        // The window was built on a reference to the view, so it goes first, and both go before
        // the base fixture takes down what it set up.
        viewWindow.reset();
        view.reset();
        ViewportTest::TearDown();
    }
};

TEST_F(RenderViewTest, TheEnginesViewFollowsItsRenderAndIsGivenBackWhenDeleted)
{
    makeView();
    RenderTarget& target = startRender();
    EXPECT_EQ(view->renderTarget(), &target);
    // A successful lockTarget has to be paired with unlockTarget, which is why the lock is
    // released straight after the comparison.
    EXPECT_EQ(view->renderingComponent().lockTarget(), &target);
    view->renderingComponent().unlockTarget();
    EXPECT_EQ(view->passesStatus().renderTarget(), &target);
    waitForFinalImage(target);
    // The view copies its figures when the target reports an image on its blend thread, so the
    // text is polled instead of being read once.
    EXPECT_TRUE(guiTest::pumpUntil([&] { return view->statisticsText().startsWith("8/8 s/px, "); }))
        << view->statisticsText();
    const renderViewText::DeviceText scene = view->sceneText();
    EXPECT_TRUE(scene.text.contains(" 1 Mesh, Stand-in 0, ")) << scene.text;
    EXPECT_EQ(scene.state, DeviceState::fine);
    // One pass shows no strip: the status line is the view's last 15 rows, its samples meter full.
    const int top = 240 - RenderViewComponent::statusHeight;
    const juce::Image shot = settledScreenshot(*view, [&](const juce::Image& image) {
        return near(image.getPixelAt(2, top + 2), 0x90, 0x90, 0x90) && near(image.getPixelAt(50, top + 6), 0x90, 0x90, 0x90);
    });
    EXPECT_TRUE(shot.isValid()) << "the meter never showed the finished samples";

    // The test's own consumer leaves and the fixture's pointer is cleared before the render stops;
    // the target reference is not used after that.
    target.removeRenderingConsumer(&consumer);
    existingTarget = nullptr;
    RenderEngine::stopRendering();
    EXPECT_EQ(view->renderTarget(), nullptr);
    EXPECT_TRUE(view->statisticsText().startsWith("0/0 s/px")) << "cleared with the target";
    viewWindow.reset();
    view.reset();
    EXPECT_EQ(RenderEngine::instance()->renderView(), nullptr);
    // Deleting the view also cleared the engine's pointer to it, so this request makes a fresh
    // one. The test owns that one too and deletes it itself.
    auto* again = dynamic_cast<RenderViewComponent*>(RenderEngine::instance()->createRenderView());
    ASSERT_NE(again, nullptr) << "a new view on the next request";
    delete again;
    EXPECT_EQ(RenderEngine::instance()->renderView(), nullptr);
}

TEST_F(RenderViewTest, PickModesToggleAndLockingDropsOnlyTheModesThatMoveTheCamera)
{
    makeView();
    EXPECT_TRUE(view->togglePickMode(2));
    EXPECT_EQ(view->pickMode(), 2);
    EXPECT_FALSE(view->togglePickMode(2));
    EXPECT_EQ(view->pickMode(), 0);

    const struct
    {
        int mode;
        int afterLock;
    } cases[] = {{1, 1}, {2, 2}, {3, 0}, {4, 4}, {5, 0}, {6, 0}};
    for (const auto& c : cases)
    {
        // The lock is lifted before each case so that the mode is set on an unlocked view and only
        // the following setLocked can change it. Modes 3, 5 and 6 fall back to 0.
        view->setLocked(false);
        view->setPickMode(c.mode);
        view->setLocked(true);
        EXPECT_EQ(view->pickMode(), c.afterLock) << c.mode;
        EXPECT_TRUE(view->isLocked());
    }
    view->setLocked(false);
    view->setPickMode(6);
    view->handleCommandMessage(0);
    EXPECT_EQ(view->pickMode(), 0);
}

TEST_F(RenderViewTest, TimeControlsShowWhileTheProjectHasAnAnimationSpan)
{
    makeView();
    EXPECT_FALSE(view->timeControls().isVisible());
    const int imageHeight = view->renderingComponent().getHeight();
    const RefPtr<AttributeAnimator> span(new SetTrueAnimator(Zizuza::Vec2<float>{0.0f, 2.0f}));
    Node* animated = scene().createNode(NT_BOOL, 0, "", false, true, {0, 0});
    ASSERT_NE(animated, nullptr);
    animated->setAnimator(A_VALUE, span.get(), 0);
    EXPECT_TRUE(RenderViewComponent::hasAnimation());
    EXPECT_TRUE(guiTest::pumpUntil([&] { return view->timeControls().isVisible(); }));
    // The image gives up exactly the 30 rows of the controls, which take rows 210 to 239, so the
    // status line moves up and keeps its height.
    EXPECT_EQ(view->renderingComponent().getHeight(), imageHeight - RenderViewComponent::timeControlsHeight);
    EXPECT_EQ(view->timeControls().getBounds(), juce::Rectangle<int>(0, 240 - 30, 360, 30));

    // A time event only moves the time.
    TimeChange timeSet;
    timeSet.kind = TimeChange::TIME_SET;
    view->timeChanged(timeSet);
    EXPECT_TRUE(view->timeControls().isVisible());

    animated->setAnimator(A_VALUE, nullptr, 0);
    EXPECT_TRUE(guiTest::pumpUntil([&] { return !view->timeControls().isVisible(); }));
    EXPECT_EQ(view->renderingComponent().getHeight(), imageHeight);
}

// The label of the open memory popup, if any.
juce::Label* memoryPopupLabel()
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int index = 0; index < desktop.getNumComponents(); ++index)
    {
        // Walks each desktop window's component tree with an explicit stack, since the label may
        // be nested at any depth.
        std::vector<juce::Component*> pending{desktop.getComponent(index)};
        while (!pending.empty())
        {
            juce::Component* component = pending.back();
            pending.pop_back();
            if (auto* label = dynamic_cast<juce::Label*>(component); label && label->getText().startsWith("GPU Memory:"))
                return label;
            for (juce::Component* child : component->getChildren())
                pending.push_back(child);
        }
    }
    return nullptr;
}

juce::MouseEvent pressAt(juce::Component& component, int x, int y)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {float(x), float(y)}, {}, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(),
                            {float(x), float(y)}, juce::Time::getCurrentTime(), 1, false);
}

TEST_F(RenderViewTest, APressOnTheStatusLineOpensTheMemoryPopupOnce)
{
    makeView();
    // This is row 230, inside the status line that starts at 225; the first press, 15 rows higher
    // at 215, lands on the image.
    const int statusY = 240 - RenderViewComponent::statusHeight + 5;
    view->mouseDown(pressAt(*view, 50, statusY - RenderViewComponent::statusHeight));
    EXPECT_EQ(memoryPopupLabel(), nullptr) << "above the status line";

    guiTest::ModalWatchdog watchdog(guiTest::displayWait);
    juce::String shown;
    // The action is registered before the press because that mouseDown returns only once the popup
    // has closed. It runs while the popup is open, copies the text before the label goes away, and
    // ends the popup with Escape.
    guiTest::actWhen([] { return memoryPopupLabel() != nullptr && memoryPopupLabel()->isShowing(); },
                     [&] {
                         shown = memoryPopupLabel()->getText();
                         // A second press while it is open opens nothing (it would not return).
                         view->mouseDown(pressAt(*view, 50, statusY));
                         guiTest::xdotool("key Escape");
                     },
                     "the memory popup");
    view->mouseDown(pressAt(*view, 50, statusY));
    EXPECT_TRUE(shown.startsWith("GPU Memory:\n")) << shown;
    EXPECT_TRUE(shown.contains("Textures used:")) << shown;
}

} // namespace renderViewComponentTest
