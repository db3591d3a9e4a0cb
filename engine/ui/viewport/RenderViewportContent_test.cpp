/*
 * Drives a render viewport pane through its toolbar as a user would and checks the result on the
 * view, the engine, the project settings and the undo history. The fixture opens the pane on a
 * layout graph of its own, and its helpers click items or choose combo entries and then handle the
 * posted messages, so a test can check the outcome directly afterwards. Camera commands are
 * compared with the same presets applied straight through a CameraNavigator. Since the engine and
 * the menu chooser are shared state, teardown clears the chooser and destroys the pane before the
 * base fixture cleans up.
 */
#include "ui/viewport/RenderViewportContent.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "nodes/NodePin.h"
#include "nodes/NodeTypes.h"
#include "nodes/PinIds.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "render/CameraNavigator.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/panes/PaneTestSupport.h"
#include "ui/panes/WorkPaneToolbar.h"
#include "ui/panes/WorkPaneToolbarItemFactory.h"
#include "ui/viewport/RenderViewComponent.h"
#include "ui/viewport/ViewportTestSupport.h"
#include "ui/viewport/RenderPassesStatusComponent.h"

namespace renderViewportContentTest
{
using namespace viewportTest;
using Item = RenderViewportContent;

// A render viewport pane of a layout graph of the test's own, on the engine with the box scene.
class ViewportPaneTest : public ViewportTest
{
protected:
    // Declared before the pane and released after it, because the pane works on a node of this
    // graph.
    std::unique_ptr<RootNodeGraph> layout = std::make_unique<RootNodeGraph>();
    std::unique_ptr<WorkPaneComponent> pane;

    void TearDown() override
    {
        // The chooser outlives the test, and some tests install lambdas that refer to their own
        // locals.
        RenderViewportContent::setMenuChooser(nullptr);
        pane.reset();
        layout.reset();
        ViewportTest::TearDown();
    }

    // Makes a pane of kind 3, the render viewport. It replaces any pane opened earlier in the same
    // test.
    WorkPaneComponent& openPane()
    {
        pane = std::make_unique<WorkPaneComponent>(paneTest::workPaneNode(*layout, 3), nullptr);
        pane->setSize(600, 400);
        return *pane;
    }

    // Null in two cases: the pane shows another kind of content, or its viewport content did not
    // get the engine's view.
    RenderViewComponent* view() const
    {
        auto* content = dynamic_cast<RenderViewportContent*>(pane->content());
        return content != nullptr ? content->view() : nullptr;
    }

    juce::ToolbarItemComponent& item(int id) const
    {
        juce::ToolbarItemComponent* found = pane->toolbar().findItem(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // triggerClick() posts the click instead of running it, so without handling the messages the
    // command would not have run when this returns.
    void click(int id)
    {
        item(id).triggerClick();
        guiTest::handlePostedMessages();
    }

    // The synchronous notification runs the combo's listeners inside setSelectedId(); handling the
    // messages afterwards delivers whatever they posted.
    void choose(int comboId, int entryId)
    {
        auto& combo = dynamic_cast<ToolbarComboBox&>(item(comboId));
        combo.comboBox().setSelectedId(entryId, juce::sendNotificationSync);
        guiTest::handlePostedMessages();
    }

    int selected(int comboId) { return dynamic_cast<ToolbarComboBox&>(item(comboId)).comboBox().getSelectedId(); }

    static int setting(AttributeId id) { return WorkPaneComponent::projectSettings().attributes().valueById(id).getInt(); }

    // Each row: the item, its toggle state and whether it is enabled.
    struct ItemState
    {
        int id;
        bool toggled;
        bool enabled;
    };
    // The state name goes into the failure text, because the same items are checked again in
    // several stages of one test.
    void expectStates(const std::vector<ItemState>& rows, const char* state)
    {
        for (const ItemState& row : rows)
        {
            EXPECT_EQ(item(row.id).getToggleState(), row.toggled) << state << ", item " << row.id;
            EXPECT_EQ(item(row.id).isEnabled(), row.enabled) << state << ", item " << row.id;
        }
    }

    // Where the camera is and where it looks.
    std::array<float, 6> cameraPosition() const
    {
        const Zizuza::Vec3<float> position = camera->pin(P_POSITION).readFloat3();
        const Zizuza::Vec3<float> target = camera->pin(P_TARGET).readFloat3();
        return {position.x, position.y, position.z, target.x, target.y, target.z};
    }
    // The inverse of cameraPosition(): the first three numbers are the position, the last three
    // the target.
    void placeCamera(const std::array<float, 6>& at)
    {
        camera->pin(P_POSITION).writeFloat3({at[0], at[1], at[2]}, 2);
        camera->pin(P_TARGET).writeFloat3({at[3], at[4], at[5]}, 2);
    }
};

// One long walk through the states: no target, rendering, locked, paused, picking, stopped. The
// stages build on each other, so their order matters.
TEST_F(ViewportPaneTest, ThePaneShowsTheEnginesViewAndItsItemsFollowTargetLockAndPause)
{
    openPane();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->workPane(), pane.get());
    EXPECT_EQ(view(), RenderEngine::instance()->renderView());
    expectStates({{1002, true, false}, {Item::startRender, true, false}, {Item::stopRender, true, false},
                  {Item::pickMaterial, false, false}, {Item::fitToViewport, false, false}},
                 "no target");
    // The priority belongs to the engine, so its combo is usable before any target exists.
    EXPECT_TRUE(item(Item::renderPriority).isEnabled());
    EXPECT_EQ(item(Item::startRender).getTooltip(), "Select a node to render.");

    startRender();
    expectStates({{1002, true, true},
                  {Item::fitToViewport, false, false},
                  {Item::startRender, true, true},
                  {Item::stopRender, true, true},
                  {Item::restartRender, false, true},
                  {Item::pauseRender, false, true},
                  {Item::lockRender, false, true},
                  {Item::copyRender, true, false},
                  {Item::saveRender, true, false},
                  {Item::exportPasses, true, false},
                  {Item::setBackground, true, true},
                  {Item::pickTarget, false, true},
                  {Item::pickFocus, false, true},
                  {Item::resetCamera, true, true},
                  {Item::cameraPresets, true, true}},
                 "rendering");
    EXPECT_EQ(item(Item::startRender).getTooltip(), "Start render");
    EXPECT_TRUE(item(Item::subsampling).isEnabled());

    // A camera pick is switched on first, so that the lock below has a mode to drop.
    click(Item::pickFocus);
    EXPECT_EQ(view()->pickMode(), 3);
    click(Item::lockRender);
    EXPECT_TRUE(view()->isLocked());
    EXPECT_EQ(view()->pickMode(), 0) << "a locked view moves no camera";
    expectStates({{Item::lockRender, true, true},
                  {Item::stopRender, true, false},
                  {Item::restartRender, false, false},
                  {Item::pickFocus, false, false},
                  {Item::pickTarget, false, false},
                  {Item::pickMaterial, false, true},
                  {Item::pickRegion, false, true},
                  {Item::resetCamera, true, false},
                  {Item::cameraPresets, true, false}},
                 "locked");
    EXPECT_FALSE(item(Item::subsampling).isEnabled());
    EXPECT_FALSE(item(Item::clayMode).isEnabled());

    // Unlocked before pausing, so that the disabled target pick further down is caused by the
    // pause alone.
    click(Item::lockRender);
    click(Item::pauseRender);
    EXPECT_TRUE(existingTarget->isPaused());
    expectStates({{Item::startRender, false, true}, {Item::pauseRender, true, true}, {Item::pickTarget, false, false},
                  {Item::pickMaterial, false, true}},
                 "paused");
    click(Item::startRender);
    EXPECT_FALSE(existingTarget->isPaused());

    click(Item::pickWhiteBalance);
    EXPECT_EQ(view()->pickMode(), 4);
    EXPECT_TRUE(item(Item::pickWhiteBalance).getToggleState());
    // A second click on the active pick item switches the mode back to 0.
    click(Item::pickWhiteBalance);
    EXPECT_EQ(view()->pickMode(), 0);

    // The consumer is detached and the pointer cleared before the stop, which takes the target
    // away.
    existingTarget->removeRenderingConsumer(&consumer);
    existingTarget = nullptr;
    click(Item::stopRender);
    EXPECT_EQ(view()->renderTarget(), nullptr);
    EXPECT_FALSE(item(Item::stopRender).isEnabled());
}

TEST_F(ViewportPaneTest, ATargetMadeOnAnotherThreadIsFollowedAtOnceAndReachesTheToolbarOnTheMessageThread)
{
    openPane();
    RenderTarget* made = nullptr;
    // As the engine makes a target for a preview request of a client thread.
    std::thread client([&] { made = RenderEngine::instance()->renderTarget(); });
    client.join();
    ASSERT_NE(made, nullptr);
    // Checked before any message is handled: the view and its status bar follow the target right
    // away, while the toolbar items below change once messages are pumped.
    EXPECT_EQ(view()->renderTarget(), made);
    EXPECT_EQ(view()->passesStatus().renderTarget(), made);
    EXPECT_TRUE(guiTest::pumpUntil([&] { return item(Item::stopRender).isEnabled(); }));
    // The same in the other direction: stopped from another thread, the view has let go of the
    // target by the time the call returns.
    std::thread stopper([] { RenderEngine::stopRendering(); });
    stopper.join();
    EXPECT_EQ(view()->renderTarget(), nullptr) << "let go before the target went";
    EXPECT_TRUE(guiTest::pumpUntil([&] { return !item(Item::stopRender).isEnabled(); }));
}

// Ids and stored values differ by the rule's offset: clay mode id 3 is stored as 2, priority id 1
// as 0, and subsampling id 2 stays 2.
TEST_F(ViewportPaneTest, TheCombosWriteTheProjectSettingsAndTheEngine)
{
    openPane();
    startRender();
    choose(Item::subsampling, 2);
    EXPECT_EQ(setting(A_SUBSAMPLING), 2);
    choose(Item::clayMode, 3);
    EXPECT_EQ(setting(A_CLAY_MODE), 2);
    EXPECT_EQ(selected(Item::clayMode), 3);
    choose(Item::renderPriority, 1);
    EXPECT_EQ(setting(A_RENDER_PRIORITY), 0);
    // The priority has to arrive in both places, the project setting and the engine.
    EXPECT_EQ(RenderEngine::instance()->renderPriority(), 0u);
    choose(Item::renderPriority, 3);
    EXPECT_EQ(setting(A_RENDER_PRIORITY), 2);
    EXPECT_EQ(RenderEngine::instance()->renderPriority(), 2u);

    // The refused ids are passed straight to the content, without going through the combo boxes.
    auto& content = dynamic_cast<RenderViewportContent&>(*pane->content());
    // Emptied first, so that a count of one below can come from this test's calls alone.
    renderEngineTest::LineLog::instance().clear();
    const struct
    {
        int item, id;
        const char* message;
    } invalid[] = {{Item::subsampling, 3, "invalid subsample value"},
                   {Item::clayMode, 4, "invalid clay mode id"},
                   {Item::renderPriority, 0, "invalid render priority"}};
    for (const auto& c : invalid)
    {
        content.paneComboChanged(*pane, c.item, c.id);
        EXPECT_TRUE(renderEngineTest::LineLog::instance().count(c.message) == 1) << c.message;
    }
    // The values set before the refused ids are still in place.
    EXPECT_EQ(setting(A_SUBSAMPLING), 2);
    EXPECT_EQ(setting(A_CLAY_MODE), 2);
    EXPECT_EQ(RenderEngine::instance()->renderPriority(), 2u);
}

// Takes one view preset and one look preset, and checks for each that a click moves the camera,
// that one undo brings it back, and that the result equals the navigator's own preset.
TEST_F(ViewportPaneTest, CameraPresetsAndTheCameraResetAreOneUndoStepEach)
{
    const juce::PopupMenu menu = RenderViewportContent::cameraPresetsMenu();
    std::vector<std::pair<int, juce::String>> entries;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        entries.emplace_back(it.getItem().itemID, it.getItem().text);
    // Twelve presets and the separator, which the iterator also visits.
    ASSERT_EQ(entries.size(), 13u);
    EXPECT_EQ(entries[3], std::make_pair(3, juce::String("Back View (-z)")));
    EXPECT_EQ(entries[6].first, 0) << "the separator";
    EXPECT_EQ(entries[10], std::make_pair(9, juce::String("Look Forwards (+z)")));

    openPane();
    RenderTarget& target = startRender();
    waitForFinalImage(target);
    // Opening the pane and rendering may have left undo steps; from here on the history holds what
    // this test does.
    UndoManager::reset();
    const std::array<float, 6> start = cameraPosition();
    const struct
    {
        int menuId;
        bool view;
        // Menu ids 3 and 9 both end at preset number 2, one in the view group and one in the look
        // group, so a mix-up of the groups would show.
        int preset;
    } cases[] = {{3, true, 2}, {9, false, 2}};
    for (const auto& c : cases)
    {
        RenderViewportContent::setMenuChooser([&](const juce::PopupMenu&, juce::Component&) { return c.menuId; });
        click(Item::cameraPresets);
        const std::array<float, 6> moved = cameraPosition();
        EXPECT_NE(moved, start) << c.menuId;
        ASSERT_TRUE(UndoManager::undo()) << c.menuId;
        EXPECT_EQ(cameraPosition(), start) << "one undo step";

        // The undo has put the camera back at the start, so the direct preset begins from the same
        // place as the click did.
        const RefPtr<CameraNavigator> navigator = CameraNavigator::create(camera);
        if (c.view)
            navigator->applyViewPreset(c.preset, &target);
        else
            navigator->applyLookPreset(c.preset);
        EXPECT_EQ(cameraPosition(), moved) << c.menuId;
        // Puts the camera back for the next case, which compares against the same start.
        placeCamera(start);
    }
    RenderViewportContent::setMenuChooser([](const juce::PopupMenu&, juce::Component&) { return 0; });
    click(Item::cameraPresets);
    EXPECT_EQ(cameraPosition(), start) << "a dismissed menu";
    // The two preset steps have been undone, so a step found here would come from the dismissed
    // menu.
    EXPECT_FALSE(UndoManager::canUndo());

    click(Item::resetCamera);
    EXPECT_TRUE(UndoManager::canUndo());
    ASSERT_TRUE(UndoManager::undo());
    // A single undo empties the history, so the attribute change and its evaluation made one step.
    EXPECT_FALSE(UndoManager::canUndo()) << "the reset was one step";
}

// Runs the background command twice, first without a dialog parent and then with one.
TEST_F(ViewportPaneTest, TheBackgroundItemOpensTheDialogOnlyBesideADialogParent)
{
    openPane();
    startRender();
    // Without a main window there is nothing to centre on: nothing opens.
    click(Item::setBackground);
    EXPECT_EQ(guiTest::findOnDesktop<juce::DialogWindow>(), nullptr);

    juce::Component parent;
    ProjectManager::instance()->setDialogParent(&parent);
    guiTest::ModalWatchdog watchdog(guiTest::displayWait);
    std::string title;
    // Set up before the click, because the dialog has to be closed while the click is still being
    // handled.
    guiTest::actWhen(
        [] {
            auto* window = guiTest::findOnDesktop<juce::DialogWindow>();
            return window != nullptr && window->isShowing() && guiTest::windowIsActive(*window);
        },
        [&] {
            auto* window = guiTest::findOnDesktop<juce::DialogWindow>();
            title = window->getName().toStdString();
            guiTest::pressKeysUntilClosed(*window, "Escape");
        },
        "the background dialog");
    click(Item::setBackground);
    // The parent is a local component, so the manager must let go of it before the test ends.
    ProjectManager::instance()->setDialogParent(nullptr);
    EXPECT_EQ(title, "Set Background image");
}

// Follows the engine's one view from pane to pane: the first holds it, the second goes without,
// and once the first gives it up a third gets a new one.
TEST_F(ViewportPaneTest, ASecondViewportPaneSaysTheViewIsShownElsewhere)
{
    openPane();
    RenderViewComponent* first = view();
    ASSERT_NE(first, nullptr);
    // Made while the first pane holds the view. Content asks for a view in its constructor, so
    // this one does not gain it later.
    WorkPaneComponent second(paneTest::workPaneNode(*layout, 3), nullptr);
    auto* content = dynamic_cast<RenderViewportContent*>(second.content());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->view(), nullptr);
    // The second pane must neither replace nor detach the view of the first.
    EXPECT_EQ(RenderEngine::instance()->renderView(), first);

    // The first pane switches to another kind: its view goes back to the engine, and the next
    // viewport pane shows a new one.
    paneTest::setInt(*pane->node(), A_TYPE, 1);
    // Changing the pane's kind destroys its content, and the view goes with it.
    EXPECT_EQ(RenderEngine::instance()->renderView(), nullptr);
    WorkPaneComponent third(paneTest::workPaneNode(*layout, 3), nullptr);
    ASSERT_NE(dynamic_cast<RenderViewportContent*>(third.content())->view(), nullptr);
    EXPECT_EQ(dynamic_cast<RenderViewportContent*>(third.content())->view()->workPane(), &third);
}

} // namespace renderViewportContentTest
