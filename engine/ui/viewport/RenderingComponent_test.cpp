#include "ui/viewport/RenderingComponent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/ChangeManager.h"
#include "nodes/NodePin.h"
#include "nodes/PinIds.h"
#include "nodes/UndoManager.h"
#include "ui/viewport/ViewportTestSupport.h"

namespace renderingComponentTest
{
using namespace viewportTest;

// The viewport on the engine's own render target, showing the rendered box scene.
class RenderingComponentTest : public ViewportTest
{
protected:
    RenderTarget* target = nullptr;

    void SetUp() override
    {
        ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        // Edits are recorded from here on, as in the application.
        UndoManager::reset();
        target = &startRender();
        ASSERT_FALSE(waitForFinalImage(*target).empty()) << "the box scene rendered no image";
        openViewport(softwareMode);
        viewport->setRenderTarget(target);
        ASSERT_TRUE(guiTest::pumpUntil([&] { return viewport->drawer()->imageSize().x == unsigned(width); }));
    }

    void TearDown() override
    {
        closeViewport();
        ViewportTest::TearDown();
    }

    Zizuza::Vec3<float> cameraPosition() const { return camera->pin(P_POSITION).readFloat3(); }
    Zizuza::Vec3<float> cameraTarget() const { return camera->pin(P_TARGET).readFloat3(); }

    // The camera's direction from its target about the vertical axis, in degrees.
    float horizontalAngle() const
    {
        const Zizuza::Vec3<float> p = cameraPosition(), t = cameraTarget();
        return std::atan2(p.x - t.x, p.z - t.z) * 180.0f / juce::MathConstants<float>::pi;
    }

    float distance() const
    {
        const Zizuza::Vec3<float> p = cameraPosition(), t = cameraTarget();
        return std::sqrt((p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y) + (p.z - t.z) * (p.z - t.z));
    }

    // A drag with the button from the view point by the offset, with the keys held: the pointer
    // goes half the way, then the rest, each move waited for (a move of one pixel stays one).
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

    void wheel(int button, const std::string& keys = {})
    {
        guiTest::clickAt(*viewport->drawer(), viewPointOf(width / 2, height / 2), button, keys);
        guiTest::handlePostedMessages();
    }

    juce::Point<int> centre() const { return viewPointOf(width / 2, height / 2); }

    std::vector<NodePin*> selectedPins() const
    {
        std::vector<NodePin*> pins;
        ChangeManager::instance()->selectedPins(pins);
        return pins;
    }
};

TEST_F(RenderingComponentTest, DefaultBindingsMoveTheCameraOrTheImage)
{
    ASSERT_NE(UndoManager::mode(), UNDO_DISABLED);
    const float angle = horizontalAngle();
    drag(centre(), {20, 0}, 1);
    EXPECT_NEAR(std::fabs(horizontalAngle() - angle), 4.0f, 0.3f) << "a left drag orbits by 0.2 degrees a pixel";
    // One drag, one undo step.
    ASSERT_TRUE(UndoManager::canUndo());
    UndoManager::undo();
    ChangeManager::update();
    EXPECT_NEAR(horizontalAngle(), angle, 0.01f);
    EXPECT_FALSE(UndoManager::canUndo());

    drag(centre(), {2, 0}, 1, "shift");
    EXPECT_NEAR(std::fabs(horizontalAngle() - angle), 4.0f, 0.3f) << "shift multiplies by 10";

    const Zizuza::Vec3<float> aimedAt = cameraTarget();
    drag(centre(), {0, 15}, 3);
    EXPECT_GT(std::fabs(cameraTarget().y - aimedAt.y), 1e-3f) << "a right drag pans the camera";

    for (const bool useWheel : {true, false})
    {
        const float before = distance();
        if (useWheel)
            wheel(5);
        else
            drag(centre(), {0, 20}, 2);
        EXPECT_GT(std::fabs(distance() - before), 1e-3f) << (useWheel ? "the wheel" : "a middle drag") << " zooms";
    }

    // Control moves the image, not the camera.
    const Zizuza::Vec3<float> position = cameraPosition();
    drag(centre(), {12, 6}, 1, "ctrl");
    EXPECT_EQ(viewport->panX(), 12);
    EXPECT_EQ(viewport->panY(), 6);
    wheel(4, "ctrl");
    EXPECT_EQ(viewport->zoom(), 2.0f);
    const Zizuza::Vec3<float> after = cameraPosition();
    EXPECT_TRUE(after.x == position.x && after.y == position.y && after.z == position.z);
}

TEST_F(RenderingComponentTest, APickClickMayMoveOnePixelAndTwoNavigate)
{
    viewport->setPickMode(RenderingComponent::PICK_MATERIAL);
    ChangeManager::instance()->clearSelection();
    drag(centre(), {1, 0}, 1);
    const std::vector<NodePin*> picked = selectedPins();
    ASSERT_EQ(picked.size(), 1u) << "a click that moved one pixel picks";
    EXPECT_EQ(picked.front()->connectedItem(), boxMaterial());

    ChangeManager::instance()->clearSelection();
    const Zizuza::Vec3<float> position = cameraPosition();
    drag(centre(), {0, 2}, 1);
    EXPECT_TRUE(selectedPins().empty()) << "two pixels are navigation";
    const Zizuza::Vec3<float> moved = cameraPosition();
    EXPECT_FALSE(moved.x == position.x && moved.y == position.y && moved.z == position.z);
}

TEST_F(RenderingComponentTest, AFocusPickWritesTheDepthInOneUndoStep)
{
    NodePin& depth = camera->pin(P_FOCAL_DEPTH);
    NodePin& autofocus = camera->pin(P_AUTOFOCUS);
    autofocus.writeBool(true, 2);
    const float before = depth.readFloat();
    viewport->setPickMode(RenderingComponent::PICK_FOCUS);
    guiTest::clickAt(*viewport->drawer(), centre());
    guiTest::handlePostedMessages();
    EXPECT_GT(depth.readFloat(), 0.0f);
    EXPECT_NE(depth.readFloat(), before);
    EXPECT_FALSE(autofocus.readBool());
    UndoManager::undo();
    EXPECT_EQ(depth.readFloat(), before);
    EXPECT_TRUE(autofocus.readBool());
}

TEST_F(RenderingComponentTest, LockedOrPausedTheCameraStaysButTheImageMoves)
{
    for (const bool paused : {false, true})
    {
        SCOPED_TRACE(paused ? "paused" : "locked");
        if (paused)
            target->pause();
        else
            viewport->setLocked(true);
        const Zizuza::Vec3<float> position = cameraPosition();
        const float depth = camera->pin(P_FOCAL_DEPTH).readFloat();
        drag(centre(), {20, 0}, 1);
        viewport->setPickMode(RenderingComponent::PICK_FOCUS);
        guiTest::clickAt(*viewport->drawer(), centre());
        viewport->setPickMode(RenderingComponent::PICK_TARGET);
        guiTest::clickAt(*viewport->drawer(), centre() + juce::Point<int>(3, 0));
        viewport->setPickMode(RenderingComponent::PICK_NONE);
        guiTest::handlePostedMessages();
        const Zizuza::Vec3<float> after = cameraPosition();
        EXPECT_TRUE(after.x == position.x && after.y == position.y && after.z == position.z);
        EXPECT_EQ(camera->pin(P_FOCAL_DEPTH).readFloat(), depth);
        // The 3D mouse leaves the camera alone too.
        viewport->spaceNavigatorMotion({{1, 1, 1, 1, 1, 1}, 0.1f});
        EXPECT_EQ(cameraPosition().x, position.x);

        drag(centre(), {-10, 0}, 1, "ctrl");
        EXPECT_EQ(viewport->panX(), -10) << "image pan works";
        viewport->recenter(true);
        if (paused)
            target->continueRendering();
        else
            viewport->setLocked(false);
    }
    // Unlocked, the 3D mouse moves the camera.
    const Zizuza::Vec3<float> position = cameraPosition();
    viewport->spaceNavigatorMotion({{0.5f, 0, 0, 0, 0, 0}, 0.1f});
    EXPECT_NE(cameraPosition().x, position.x);
}

TEST_F(RenderingComponentTest, ARegionDragSetsTheRegionAndAClickClearsIt)
{
    viewport->setPickMode(RenderingComponent::PICK_REGION);
    guiTest::PointerGesture gesture(*viewport->drawer());
    gesture.move(viewPointOf(10, 10)).press(1).move(viewPointOf(8, 15)).move(viewPointOf(5, 20)).release(1);
    ASSERT_TRUE(gesture.perform());
    bool active = false;
    Zizuza::Vec2<std::uint32_t> minimum{0, 0}, maximum{0, 0};
    target->renderRegion(active, minimum, maximum);
    EXPECT_TRUE(active);
    EXPECT_EQ(minimum.x, 5u);
    EXPECT_EQ(minimum.y, 10u);
    EXPECT_EQ(maximum.x, 10u);
    EXPECT_EQ(maximum.y, 20u);
    Zizuza::Vec2<std::int32_t> a, b;
    EXPECT_FALSE(viewport->regionBeingDragged(a, b));

    guiTest::clickAt(*viewport->drawer(), viewPointOf(30, 30));
    guiTest::handlePostedMessages();
    target->renderRegion(active, minimum, maximum);
    EXPECT_FALSE(active);
}

TEST_F(RenderingComponentTest, GraphDragsAreRefused)
{
    juce::DragAndDropTarget::SourceDetails graph(juce::var("NodeGraph"), nullptr, {10, 10});
    juce::DragAndDropTarget::SourceDetails node(juce::var("Node"), nullptr, {10, 10});
    EXPECT_FALSE(viewport->isInterestedInDragSource(graph));
    EXPECT_TRUE(viewport->isInterestedInDragSource(node));
}

} // namespace renderingComponentTest
