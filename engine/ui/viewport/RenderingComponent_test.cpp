/*
 * Sends simulated mouse gestures to a viewport and checks what they do to the camera, the image's
 * pan and zoom, the selection, the render region and dropped nodes. The fixture renders the box
 * scene to its final image before it opens the viewport, so that picks have geometry to hit and
 * gestures have an image under them. A test sends a gesture to the viewport's drawer, lets the
 * posted messages run, then reads the outcome from the camera's pins, ChangeManager, UndoManager
 * or the render target. The undo history is shared state that set-up empties, which is why a test
 * can demand that nothing is left after one undo.
 */
#include "ui/viewport/RenderingComponent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/ZizuzaApp.h"
#include "base/MainWindow.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypes.h"
#include "nodes/PinIds.h"
#include "nodes/UndoManager.h"
#include "ui/grapheditor/NodeDragSource.h"
#include "ui/viewport/ViewportTestSupport.h"

namespace renderingComponentTest
{
using namespace viewportTest;

// A node drag that makes a diffuse material, or nothing.
class MaterialSource : public NodeDragSource
{
public:
    // When cleared, makeItem returns null and the viewport has to refuse the drop.
    bool makes = true;
    NodeItem* makeItem(NodeItemOwner* owner, Zizuza::Vec2<float> position) override
    {
        // The owner creates the node, at the drop position. Its name, "dropped", is what the drop
        // test looks for in the status message and on the connected node.
        return makes ? owner->createNode(NT_MAT_DIFFUSE, 0, "dropped", false, true, position) : nullptr;
    }
};

// A window's content with a place to drag the source from, left of the viewport.
class DropArea : public juce::Component, public juce::DragAndDropContainer
{
public:
    // JUCE gives a component one parent at a time, so adding the viewport takes it out of the
    // content it was in before. The reference does not own it.
    explicit DropArea(RenderingComponent& viewportIn) : viewport(viewportIn)
    {
        addAndMakeVisible(sourceArea);
        addAndMakeVisible(viewport);
    }
    void resized() override
    {
        sourceArea.setBounds(0, 0, 100, getHeight());
        // The strip from x = 100 to 120 belongs to neither child. A window 120 + viewWidth wide
        // leaves the viewport exactly viewWidth, so points worked out for the plain view still
        // hold.
        viewport.setBounds(120, 0, getWidth() - 120, getHeight());
    }

    class SourceArea : public juce::Component
    {
    public:
        MaterialSource source;
        // One gesture calls mouseDrag many times, and this lets just the first call start a drag.
        // It has to be cleared before the next gesture.
        bool started = false;
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgreen); }
        void mouseDrag(const juce::MouseEvent&) override
        {
            // The search climbs the parents and finds DropArea, which is also the parent of the
            // viewport, so the drag can cross from this area to its sibling.
            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this); !started && container)
            {
                started = true;
                source.startDrag(*container, this, juce::ScaledImage(), {0, 0}, false);
            }
        }
    } sourceArea;
    RenderingComponent& viewport;
};

// Takes the main window's place so that a test can read the status messages and how long they were
// to stay. It has no content and runs no scripts.
class StatusRecorder : public MainWindow
{
public:
    // Not owned: the vector belongs to the test and has to outlive this window.
    std::vector<std::pair<std::string, int>>* messages;
    explicit StatusRecorder(std::vector<std::pair<std::string, int>>* sink) : messages(sink) {}
    juce::Component* content() override { return nullptr; }
    void showStatusMessage(const juce::String& text, int milliseconds) override
    {
        messages->emplace_back(text.toStdString(), milliseconds);
    }
    void runScript(int, bool) override {}
};

// The viewport on the engine's own render target, showing the rendered box scene.
class RenderingComponentTest : public ViewportTest
{
protected:
    // Not owned, and null until SetUp has started the render.
    RenderTarget* target = nullptr;

    void SetUp() override
    {
        ViewportTest::SetUp();
        // A failed ASSERT in the base class leaves just the base's SetUp. Without this check the
        // render would start on a scene that may be half built.
        if (HasFatalFailure())
            return;
        // Edits are recorded from here on, as in the application.
        UndoManager::reset();
        target = &startRender();
        ASSERT_FALSE(waitForFinalImage(*target).empty()) << "the box scene rendered no image";
        openViewport(softwareMode);
        viewport->setRenderTarget(target);
        // The message loop runs until the drawer reports an image as wide as the render, so no
        // test sends its gestures to an empty view.
        ASSERT_TRUE(guiTest::pumpUntil([&] { return viewport->drawer()->imageSize().x == unsigned(width); }));
    }

    void TearDown() override
    {
        // The viewport goes first, while the scene and the render it shows still exist.
        closeViewport();
        ViewportTest::TearDown();
    }

    Zizuza::Vec3<float> cameraPosition() const { return camera->pin(P_POSITION).readFloat3(); }
    Zizuza::Vec3<float> cameraTarget() const { return camera->pin(P_TARGET).readFloat3(); }

    // The camera's direction from its target about the vertical axis, in degrees.
    float horizontalAngle() const
    {
        // The angle is 0 on the target's +z side and 90 on its +x side, and height plays no part:
        // an offset of (1, 5, 1) gives 45. It jumps between 180 and -180 on the -z side, so a
        // difference of two angles means something only if the orbit did not cross there.
        const Zizuza::Vec3<float> p = cameraPosition(), t = cameraTarget();
        return std::atan2(p.x - t.x, p.z - t.z) * 180.0f / juce::MathConstants<float>::pi;
    }

    float distance() const
    {
        const Zizuza::Vec3<float> p = cameraPosition(), t = cameraTarget();
        return std::sqrt((p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y) + (p.z - t.z) * (p.z - t.z));
    }

    // A wheel step is sent as a click of button 4 or 5, as X11 reports it. The messages are
    // handled before returning, so that callers can check the result at once.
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
    // The undo checks below need recording to be on. If it is off, the test fails here with a
    // clear cause instead of after the first drag.
    ASSERT_NE(UndoManager::mode(), UNDO_DISABLED);
    const float angle = horizontalAngle();
    drag(centre(), {20, 0}, 1);
    EXPECT_NEAR(horizontalAngle() - angle, -4.0f, 0.3f) << "a left drag orbits by -0.2 degrees a pixel";
    // One drag, one undo step.
    ASSERT_TRUE(UndoManager::canUndo());
    UndoManager::undo();
    ChangeManager::update();
    EXPECT_NEAR(horizontalAngle(), angle, 0.01f);
    EXPECT_FALSE(UndoManager::canUndo());

    // The undo above put the camera back, so this drag is measured from the same starting angle: 2
    // pixels x 10 x -0.2 is again -4 degrees.
    drag(centre(), {2, 0}, 1, "shift");
    EXPECT_NEAR(horizontalAngle() - angle, -4.0f, 0.3f) << "shift multiplies by 10";

    const Zizuza::Vec3<float> aimedAt = cameraTarget();
    // The drag is vertical so that the pan shows in the target's height, which an orbit about the
    // target would leave as it is.
    drag(centre(), {0, 15}, 3);
    EXPECT_GT(std::fabs(cameraTarget().y - aimedAt.y), 1e-3f) << "a right drag pans the camera";

    for (const bool useWheel : {true, false})
    {
        // The two zooms follow one another with no reset between them, so each is compared with
        // the distance just before it. A change is enough here; its direction is not checked.
        const float before = distance();
        if (useWheel)
            wheel(5);
        else
            drag(centre(), {0, 20}, 2);
        EXPECT_GT(std::fabs(distance() - before), 1e-3f) << (useWheel ? "the wheel" : "a middle drag") << " zooms";
    }

    // Control moves the image, not the camera.
    const Zizuza::Vec3<float> position = cameraPosition();
    // The image follows the pointer pixel for pixel, so the pan equals the drag's offset.
    drag(centre(), {12, 6}, 1, "ctrl");
    EXPECT_EQ(viewport->panX(), 12);
    EXPECT_EQ(viewport->panY(), 6);
    wheel(4, "ctrl");
    // One wheel step doubles the image zoom, from 1 to 2.
    EXPECT_EQ(viewport->zoom(), 2.0f);
    const Zizuza::Vec3<float> after = cameraPosition();
    // The floats are compared exactly because the camera's position must not change at all, not
    // even by a rounding error.
    EXPECT_TRUE(after.x == position.x && after.y == position.y && after.z == position.z);
}

TEST_F(RenderingComponentTest, APickClickMayMoveOnePixelAndTwoNavigate)
{
    viewport->setPickMode(RenderingComponent::PICK_MATERIAL);
    // An empty selection at the start means that a pin found afterwards was selected by the click
    // under test.
    ChangeManager::instance()->clearSelection();
    clickMoving(centre(), {1, 0}, 1);
    const std::vector<NodePin*> picked = selectedPins();
    ASSERT_EQ(picked.size(), 1u) << "a click that moved one pixel picks";
    EXPECT_EQ(picked.front()->connectedItem(), boxMaterial());

    ChangeManager::instance()->clearSelection();
    const Zizuza::Vec3<float> position = cameraPosition();
    // Material picking is still on, so the distance moved is all that separates this gesture from
    // the click above: one pixel picks, two orbit.
    drag(centre(), {0, 2}, 1);
    EXPECT_TRUE(selectedPins().empty()) << "two pixels are navigation";
    const Zizuza::Vec3<float> moved = cameraPosition();
    EXPECT_FALSE(moved.x == position.x && moved.y == position.y && moved.z == position.z);
}

TEST_F(RenderingComponentTest, AFocusPickWritesTheDepthInOneUndoStep)
{
    NodePin& depth = camera->pin(P_FOCAL_DEPTH);
    NodePin& autofocus = camera->pin(P_AUTOFOCUS);
    // Autofocus starts switched on, so that the test can see the pick turn it off and the undo
    // turn it on again.
    autofocus.writeBool(true, 2);
    const float before = depth.readFloat();
    viewport->setPickMode(RenderingComponent::PICK_FOCUS);
    guiTest::clickAt(*viewport->drawer(), centre());
    guiTest::handlePostedMessages();
    EXPECT_GT(depth.readFloat(), 0.0f);
    EXPECT_NE(depth.readFloat(), before);
    EXPECT_FALSE(autofocus.readBool());
    // A single undo has to restore both pins, so the pick must record the depth and the autofocus
    // switch as one step.
    UndoManager::undo();
    EXPECT_EQ(depth.readFloat(), before);
    EXPECT_TRUE(autofocus.readBool());
}

TEST_F(RenderingComponentTest, LockedOrPausedTheCameraStaysButTheImageMoves)
{
    for (const bool paused : {false, true})
    {
        // Both states go through the same gestures. Each round ends by lifting its own state and
        // centring the image, so the second starts as the first did.
        SCOPED_TRACE(paused ? "paused" : "locked");
        if (paused)
            target->pause();
        else
            viewport->setLocked(true);
        const Zizuza::Vec3<float> position = cameraPosition(), aimedAt = cameraTarget();
        const float depth = camera->pin(P_FOCAL_DEPTH).readFloat();
        drag(centre(), {20, 0}, 1);
        viewport->setPickMode(RenderingComponent::PICK_FOCUS);
        guiTest::clickAt(*viewport->drawer(), centre());
        viewport->setPickMode(RenderingComponent::PICK_TARGET);
        guiTest::clickAt(*viewport->drawer(), centre() + juce::Point<int>(3, 0));
        // Picking is switched off again before the image pan below and the next round's orbit
        // drag.
        viewport->setPickMode(RenderingComponent::PICK_NONE);
        // The messages have to be handled before the camera is read. Otherwise an unchanged camera
        // could simply mean that the clicks had not been acted on yet.
        guiTest::handlePostedMessages();
        const Zizuza::Vec3<float> after = cameraPosition();
        EXPECT_TRUE(after.x == position.x && after.y == position.y && after.z == position.z);
        const Zizuza::Vec3<float> aim = cameraTarget();
        EXPECT_TRUE(aim.x == aimedAt.x && aim.y == aimedAt.y && aim.z == aimedAt.z) << "the target pick";
        EXPECT_EQ(camera->pin(P_FOCAL_DEPTH).readFloat(), depth);
        // The 3D mouse leaves the camera alone too.
        viewport->spaceNavigatorMotion({{1, 1, 1, 1, 1, 1}, 0.1f});
        EXPECT_EQ(cameraPosition().x, position.x);

        drag(centre(), {-10, 0}, 1, "ctrl");
        EXPECT_EQ(viewport->panX(), -10) << "image pan works";
        zoomImageTo(2.0f);
        // Takes the pan back to 0; without it the second round's drag would end at -20 and not at
        // the expected -10.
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

TEST_F(RenderingComponentTest, PicksSelectWhatTheyHit)
{
    // Both counts are compared so that a pick which leaves part of the earlier selection behind
    // fails. After the material pick there are one item and one pin, and the object pick has to
    // turn that into one item and no pin.
    const auto selected = [](std::size_t items, std::size_t pins) {
        return ChangeManager::instance()->selectedItemCount() == items &&
               ChangeManager::instance()->selectedPinCount() == pins;
    };
    // A material pick selects the material input with the material connected to it.
    viewport->setPickMode(RenderingComponent::PICK_MATERIAL);
    ChangeManager::instance()->clearSelection();
    guiTest::clickAt(*viewport->drawer(), centre());
    guiTest::handlePostedMessages();
    ASSERT_EQ(selectedPins().size(), 1u);
    EXPECT_EQ(selectedPins().front()->connectedItem(), boxMaterial());
    EXPECT_TRUE(selected(1, 1));

    // An object pick selects the mesh.
    viewport->setPickMode(RenderingComponent::PICK_OBJECT);
    guiTest::clickAt(*viewport->drawer(), centre());
    guiTest::handlePostedMessages();
    std::vector<NodeItem*> items;
    ChangeManager::instance()->selectedItems(items);
    EXPECT_TRUE(selected(1, 0));
    EXPECT_EQ(items, std::vector<NodeItem*>{mesh});

    // A target pick aims the camera at the box's surface, in one undo step.
    const Zizuza::Vec3<float> aimedAt = cameraTarget();
    viewport->setPickMode(RenderingComponent::PICK_TARGET);
    guiTest::clickAt(*viewport->drawer(), centre());
    guiTest::handlePostedMessages();
    const Zizuza::Vec3<float> hit = cameraTarget();
    EXPECT_FALSE(hit.x == aimedAt.x && hit.y == aimedAt.y && hit.z == aimedAt.z);
    // No coordinate of a point on a box from -1 to 1 exceeds 1 in size; the extra 0.01 leaves room
    // for rounding.
    EXPECT_LE(std::max({std::fabs(hit.x), std::fabs(hit.y), std::fabs(hit.z)}), 1.01f) << "on the unit box";
    UndoManager::undo();
    EXPECT_EQ(cameraTarget().x, aimedAt.x);
    // The history was empty at set-up and one undo empties it again, so the two selection picks
    // before this one recorded no step of their own.
    EXPECT_FALSE(UndoManager::canUndo());
}

TEST_F(RenderingComponentTest, ARightClickListsTheHitsAndCtrlClickTakesTheFirst)
{
    struct ClickCase
    {
        const char* what;
        int button;
        const char* keys;
        int answer; // of the list: a position from 1, 0 dismisses it
        // Whether the chooser is called with at least one hit.
        bool listed;
        // Whether the material input is selected afterwards.
        bool picks;
    };
    const ClickCase cases[] = {
        {"right click, first entry chosen", 3, "", 1, true, true},
        {"right click, list dismissed", 3, "", 0, true, false},
        {"Ctrl and left click", 1, "ctrl", 0, false, true},
    };
    viewport->setPickMode(RenderingComponent::PICK_MATERIAL);
    for (const ClickCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChangeManager::instance()->clearSelection();
        std::size_t listed = 0;
        // The chooser answers in the user's place and notes how many hits it was offered. If it is
        // not called, listed stays 0, which is how the Ctrl click is shown to pass the list by.
        viewport->setIntersectionChooser([&](const std::vector<RenderTarget::PickIntersection>& hits) {
            listed = hits.size();
            return c.answer;
        });
        guiTest::clickAt(*viewport->drawer(), centre(), c.button, c.keys);
        guiTest::handlePostedMessages();
        EXPECT_EQ(listed > 0, c.listed);
        // This is fatal because front() below may not be called on an empty vector.
        ASSERT_EQ(selectedPins().size(), c.picks ? 1u : 0u);
        if (c.picks)
        {
            EXPECT_EQ(selectedPins().front()->connectedItem(), boxMaterial());
        }
    }
    // The chooser holds references to variables of a loop round that has ended, so it is removed
    // before another click could call it.
    viewport->setIntersectionChooser({});
}

TEST_F(RenderingComponentTest, ImageZoomAndPanStayWithinTheirBounds)
{
    // Fitted to the view, the zoom goes no lower than 1, and 1 centres the image again.
    viewport->setFitToViewport(true);
    zoomImageTo(2.0f);
    // The image has to be off centre first, or the zeros expected at zoom 1 would prove nothing.
    drag(centre(), {10, 4}, 1, "ctrl");
    ASSERT_EQ(viewport->panX(), 10);
    zoomImageTo(1.0f);
    EXPECT_EQ(viewport->panX(), 0);
    EXPECT_EQ(viewport->panY(), 0);
    // The zoom is already at its lower bound, so three further steps down must leave it at 1.
    for (int click = 0; click < 3; ++click)
        guiTest::clickAt(*viewport->drawer(), centre(), 5, "ctrl");
    guiTest::handlePostedMessages();
    EXPECT_EQ(viewport->zoom(), 1.0f);

    // A pan as far as the view allows keeps 30 pixels of the 64 x 48 image in the 240 x 180 view:
    // (64 + 240) / 2 - 30 and (48 + 180) / 2 - 30.
    drag({20, 5}, {200, 170}, 1, "ctrl");
    // The pan was 0 and the drag asks for 200 and 170, so both values are cut back to the limit.
    EXPECT_EQ(viewport->panX(), 122);
    EXPECT_EQ(viewport->panY(), 84);
}

TEST_F(RenderingComponentTest, ARegionDragSetsTheRegionAndAClickClearsIt)
{
    viewport->setPickMode(RenderingComponent::PICK_REGION);
    guiTest::PointerGesture gesture(*viewport->drawer());
    // The drag ends to the left of and below its start, so the corners have to be sorted on each
    // axis: from (10, 10) to (5, 20) the region is (5, 10) to (10, 20). The point on the way, (8,
    // 15), leaves no trace.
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
    // Once the button is released, the viewport no longer reports a region in progress.
    EXPECT_FALSE(viewport->regionBeingDragged(a, b));

    guiTest::clickAt(*viewport->drawer(), viewPointOf(30, 30));
    guiTest::handlePostedMessages();
    target->renderRegion(active, minimum, maximum);
    EXPECT_FALSE(active);
}

TEST_F(RenderingComponentTest, ANodeDroppedOnAMaterialInputReplacesItsMaterialInOneUndoStep)
{
    std::vector<std::pair<std::string, int>> messages;
    zizuzaApp().setMainWindow(std::make_unique<StatusRecorder>(&messages));
    // The fixture's window closes first, because the viewport moves into new content that also
    // holds the drag source.
    window.reset();
    DropArea area(*viewport);
    window = std::make_unique<guiTest::TestWindow>(area, 120 + viewWidth, viewHeight);
    // Whichever way the test ends: the window before its content, no status bar after it.
    const std::shared_ptr<void> closing(nullptr, [&](void*) {
        // A shared_ptr runs its deleter even for a null pointer, so this happens also when an
        // ASSERT leaves the test early. Being declared after the messages and the area, it is
        // destroyed before them, while both can still be used.
        window.reset();
        zizuzaApp().setMainWindow(nullptr);
    });
    NodePin* input = nullptr;
    // The material inputs are among the mesh's dynamic pins, so they are found by type; with
    // several, the last one is taken.
    for (NodePin* pin : mesh->dynamicPinList())
        if (pin->type() == PT_MATERIAL)
            input = pin;
    ASSERT_NE(input, nullptr);
    const std::string inputName = input->name();
    const std::string materialName = boxMaterial()->name();
    // The two materials are told apart by name further down, so the box's own must not be called
    // "dropped" as well.
    ASSERT_NE(materialName, "dropped");
    // The viewport now sits in another window, so the wait for its image is repeated before
    // anything is dropped on it.
    ASSERT_TRUE(guiTest::pumpUntil([&] { return viewport->drawer()->imageSize().x == unsigned(width); }));

    struct DropCase
    {
        const char* what;
        bool makes;
        std::string message;
    };
    // The accepted message begins with the verb and goes on with the node's name, hence "Dropped
    // dropped".
    const DropCase cases[] = {
        {"a source that makes nothing", false, "Can't drop this item on material input " + inputName + "."},
        {"a diffuse material", true, "Dropped dropped on material input " + inputName + "."},
    };
    for (const DropCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        messages.clear();
        area.sourceArea.source.makes = c.makes;
        area.sourceArea.started = false;
        // centre() is a point in the drawer, but the gesture is given in the area's coordinates,
        // where the drawer lies to the right of the source.
        const juce::Point<int> onImage = area.getLocalPoint(viewport->drawer(), centre());
        // The pointer starts in the source area, crosses the gap at x = 110 and ends on the box,
        // one pixel beyond the last point of the path.
        ASSERT_TRUE(guiTest::dragAndDrop(area, {50, 90}, {{60, 95}, {110, 90}, onImage}, onImage + juce::Point<int>(1, 0)));
        ASSERT_TRUE(guiTest::pumpUntil([&] { return !messages.empty(); })) << "no drop reached the viewport";
        EXPECT_EQ(messages.front(), std::make_pair(c.message, 5000));
        Node* shown = input->connectedItem();
        ASSERT_NE(shown, nullptr);
        // A refused drop has to leave the old material connected and record no undo step.
        if (!c.makes)
        {
            EXPECT_EQ(shown, boxMaterial());
            EXPECT_FALSE(UndoManager::canUndo()) << "nothing to undo";
            continue;
        }
        EXPECT_EQ(shown->type(), NT_MAT_DIFFUSE);
        EXPECT_EQ(shown->name(), std::string("dropped"));
        ASSERT_TRUE(UndoManager::canUndo());
        UndoManager::undo();
        ChangeManager::update();
        ASSERT_NE(input->connectedItem(), nullptr);
        EXPECT_EQ(input->connectedItem()->name(), materialName) << "one undo brings the box's material back";
        EXPECT_FALSE(UndoManager::canUndo());
    }
}

TEST_F(RenderingComponentTest, GraphDragsAreRefused)
{
    // The source component is null in both cases, so the description string is what tells the two
    // drags apart.
    juce::DragAndDropTarget::SourceDetails graph(juce::var("NodeGraph"), nullptr, {10, 10});
    juce::DragAndDropTarget::SourceDetails node(juce::var("Node"), nullptr, {10, 10});
    EXPECT_FALSE(viewport->isInterestedInDragSource(graph));
    EXPECT_TRUE(viewport->isInterestedInDragSource(node));
}

} // namespace renderingComponentTest
