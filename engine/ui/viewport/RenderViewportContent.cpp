/*
 * Puts the engine's one render view inside a work pane and links the pane's toolbar to that view,
 * its render target and the project settings. The constructor asks the engine for a view when none
 * exists yet, and a null `shown` afterwards means this pane has only a text to paint. State flows
 * out through updatePaneToolbar(), which recomputes the items from the live objects. Button clicks
 * come in through runCommand() and combo choices through the rule table, and after an accepted
 * change the toolbar is computed again. Camera presets and the camera reset are bracketed as undo
 * transactions, with the old values recorded before the write.
 */
#include "ui/viewport/RenderViewportContent.h"

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/UndoManager.h"
#include "project/ProjectManager.h"
#include "render/CameraNavigator.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"
#include "ui/AppLookAndFeel.h"
#include "ui/panes/WorkPaneToolbarItemFactory.h"
#include "ui/viewport/RenderViewComponent.h"
#include "ui/viewport/RenderingComponent.h"

namespace renderViewportContentDetail
{
struct MenuEntry
{
    // Null makes cameraPresetsMenu() add a separator in this place.
    const char* text;
    // A real entry needs a non-zero id, because runCommand() reads 0 as a menu closed without a
    // choice.
    int id;
};
// Ids 1..6 are view presets id - 1, ids 7..12 look presets id - 7; 0 is the separator.
const MenuEntry presetEntries[] = {
    {"Top View (+y)", 1},      {"Bottom View (-y)", 2},    {"Front View (+z)", 4},      {"Back View (-z)", 3},
    {"Right View (+x)", 6},    {"Left View (-x)", 5},      {nullptr, 0},                {"Look Down (-y)", 7},
    {"Look Up (+y)", 8},       {"Look Backwards (-z)", 10}, {"Look Forwards (+z)", 9},  {"Look Left (-x)", 12},
    {"Look Right (+x)", 11},
};

// Which toggle and enabled states follow the pick mode.
struct PickItem
{
    int item;
    int mode;
    // Set for the picks that write to the camera node; the others stay enabled while the view is
    // locked or the target paused.
    bool needsUnlockedAndRunning;
};
// Read in two places: updatePaneToolbar() takes the item states from it, and the default case of
// runCommand() finds the mode to toggle. A new pick item therefore needs just a row here.
const PickItem pickItems[] = {
    {RenderViewportContent::pickMaterial, RenderingComponent::PICK_MATERIAL, false},
    {RenderViewportContent::pickObject, RenderingComponent::PICK_OBJECT, false},
    {RenderViewportContent::pickTarget, RenderingComponent::PICK_TARGET, true},
    {RenderViewportContent::pickFocus, RenderingComponent::PICK_FOCUS, true},
    {RenderViewportContent::pickWhiteBalance, RenderingComponent::PICK_WHITE_BALANCE, false},
    {RenderViewportContent::pickRegion, RenderingComponent::PICK_REGION, false},
};

// A combo's accepted ids, the attribute it writes and the message for any other id.
struct ComboRule
{
    int item;
    // Both ends are inclusive. The subsampling row's range is not consulted, see acceptedId().
    int firstId, lastId;
    AttributeId attribute;
    int offset; // stored value = id - offset
    const char* invalidMessage;
};
// The offset must match what updatePaneToolbar() adds back: clay mode id 3 is stored as 2 and
// shown again as 2 + 1 = 3, while subsampling id 4 is stored as 4.
const ComboRule comboRules[] = {
    {RenderViewportContent::subsampling, 1, 4, A_SUBSAMPLING, 0, "invalid subsample value"},
    {RenderViewportContent::clayMode, 1, 3, A_CLAY_MODE, 1, "invalid clay mode id"},
    {RenderViewportContent::renderPriority, 1, 3, A_RENDER_PRIORITY, 1, "invalid render priority"},
};

bool acceptedId(const ComboRule& rule, int id)
{
    // 3 lies inside the row's range 1 to 4 but is no accepted value, so a range test is not enough
    // here.
    if (rule.item == RenderViewportContent::subsampling)
        return id == 1 || id == 2 || id == 4;
    return id >= rule.firstId && id <= rule.lastId;
}

// One chooser shared by all contents, built on first use. While it is empty, runCommand() pops up
// the real menu.
RenderViewportContent::MenuChooser& menuChooser()
{
    static RenderViewportContent::MenuChooser chooser;
    return chooser;
}

int projectSetting(AttributeId id)
{
    return WorkPaneComponent::projectSettings().attributes().valueById(id).getInt();
}
} // namespace renderViewportContentDetail

using namespace renderViewportContentDetail;

// The graph is not used: the content gets its view from the engine singleton.
std::unique_ptr<juce::Component> RenderViewportContent::make(NodeGraph*)
{
    return std::make_unique<RenderViewportContent>();
}

RenderViewportContent::RenderViewportContent()
{
    RenderEngine* engine = RenderEngine::instance();
    // A view that exists already belongs to the pane that shows it.
    if (engine == nullptr || engine->renderView() != nullptr)
        return;
    shown.reset(dynamic_cast<RenderViewComponent*>(engine->createRenderView()));
    if (shown)
        addAndMakeVisible(*shown);
}

// Defined here because destroying the unique_ptr needs the complete RenderViewComponent type,
// which the header merely forward declares.
RenderViewportContent::~RenderViewportContent() = default;

// Replaces the chooser for the whole process until the next call; passing nullptr brings the
// pop-up menu back.
void RenderViewportContent::setMenuChooser(MenuChooser chooser)
{
    menuChooser() = std::move(chooser);
}

juce::PopupMenu RenderViewportContent::cameraPresetsMenu()
{
    juce::PopupMenu menu;
    for (const MenuEntry& entry : presetEntries)
    {
        if (entry.text == nullptr)
            menu.addSeparator();
        else
            menu.addItem(entry.id, entry.text);
    }
    return menu;
}

void RenderViewportContent::paint(juce::Graphics& g)
{
    if (shown)
        return;
    const AppLookAndFeel& look = AppLookAndFeel::get();
    g.fillAll(look.darkBackgroundColour);
    g.setColour(look.textColour);
    g.setFont(look.getUiFont());
    g.drawFittedText(shownElsewhereText, getLocalBounds().reduced(8), juce::Justification::centred, 3);
}

void RenderViewportContent::resized()
{
    if (shown)
        shown->setBounds(getLocalBounds());
}

void RenderViewportContent::attachToPane(WorkPaneComponent& pane)
{
    if (shown)
        shown->setWorkPane(&pane);
}

// Derives the items from current state and keeps nothing between calls, so it can be repeated at
// will. In setItemState() the second argument is the toggle state and the third the enabled state.
// Without a view or target the flags fall back to false and the mode to 0.
void RenderViewportContent::updatePaneToolbar(WorkPaneComponent& pane)
{
    RenderViewComponent* view = shown.get();
    RenderTarget* target = view != nullptr ? view->renderTarget() : nullptr;
    const bool t = target != nullptr;
    const bool l = view != nullptr && view->isLocked();
    const bool p = t && target->isPaused();
    const int mode = view != nullptr ? view->pickMode() : 0;
    const bool pausedTarget = t && p;

    pane.setItemState(workPaneItem::recenterView, true, t);
    pane.setItemState(fitToViewport, view != nullptr && view->fitsToViewport(), false);
    // Start and pause are mirror images: a running target shows start pressed and pause released,
    // a paused one the reverse.
    pane.setItemState(startRender, !pausedTarget, pausedTarget || t);
    pane.setItemTooltip(startRender, t ? "Start render" : "Select a node to render.");
    pane.setItemState(stopRender, true, t && !l);
    pane.setItemState(restartRender, false, t && !l);
    pane.setItemState(pauseRender, pausedTarget, pausedTarget || t);
    pane.setItemState(lockRender, l, t);
    for (const int never : {copyRender, saveRender, exportPasses})
        pane.setItemState(never, true, false);
    pane.setItemState(setBackground, true, t);
    for (const PickItem& pick : pickItems)
        pane.setItemState(pick.item, mode == pick.mode, t && (!pick.needsUnlockedAndRunning || (!l && !p)));
    pane.setItemSelection(subsampling, projectSetting(A_SUBSAMPLING), t && !l);
    RenderEngine* engine = RenderEngine::instance();
    // Read from the engine, not from the project settings, and enabled even without a target.
    // Engine priority 0 selects id 1; without an engine the selection is 0, which is no entry's
    // id.
    pane.setItemSelection(renderPriority, engine != nullptr ? int(engine->renderPriority()) + 1 : 0, true);
    pane.setItemSelection(clayMode, projectSetting(A_CLAY_MODE) + 1, t && !l);
    pane.setItemState(resetCamera, true, t && !l);
    pane.setItemState(cameraPresets, true, t && !l);
}

void RenderViewportContent::paneButtonClicked(WorkPaneComponent& pane, juce::ToolbarItemComponent& item)
{
    // runCommand() dereferences both the view and its target, so this check has to come first.
    if (!shown || shown->renderTarget() == nullptr)
        return;
    runCommand(item.getItemId(), item);
    pane.updateToolbar();
}

void RenderViewportContent::runCommand(int id, juce::ToolbarItemComponent& item)
{
    // Not to be used once stopRendering() has run in the stopRender case, since the target goes
    // away there.
    RenderTarget& target = *shown->renderTarget();
    switch (id)
    {
    case workPaneItem::recenterView:
        shown->recenter(juce::ModifierKeys::getCurrentModifiers().isCtrlDown());
        break;
    case restartRender: target.restart(); break;
    case pauseRender: target.pause(); break;
    case startRender: target.continueRendering(); break;
    case lockRender: shown->setLocked(!shown->isLocked()); break;
    case resetCamera: resetCameraOfTarget(); break;
    case setBackground:
        if (ProjectManager* manager = ProjectManager::instance())
            manager->chooseBackgroundImage();
        break;
    case cameraPresets:
    {
        juce::PopupMenu menu = cameraPresetsMenu();
        // Either way of asking returns 0 when the user picks nothing, and the camera and the undo
        // history are then left alone.
        const int chosen = menuChooser() ? menuChooser()(menu, item)
                                         : menu.showMenu(juce::PopupMenu::Options().withTargetComponent(&item));
        if (chosen != 0)
            applyCameraPreset(chosen);
        break;
    }
    case stopRender:
    {
        juce::MouseCursor::showWaitCursor();
        RenderEngine::stopRendering();
        juce::MouseCursor::hideWaitCursor();
        break;
    }
    default:
        for (const PickItem& pick : pickItems)
            if (pick.item == id)
                shown->togglePickMode(pick.mode);
        break;
    }
}

// Reloads the camera's initial state as one undo step by raising an attribute on the camera node
// and evaluating it.
void RenderViewportContent::resetCameraOfTarget()
{
    Node* camera = shown->renderTarget()->cameraNode();
    if (camera == nullptr)
        return;
    UndoManager::beginTransaction(0);
    // Has to precede setBool(): recorded afterwards, undo would bring back true instead of the old
    // value.
    UndoManager::recordAttributeChange(camera, A_LOAD_INITIAL_STATE, 0);
    AttributeValue& load = camera->attributes().valueById(A_LOAD_INITIAL_STATE);
    load.setBool(true);
    camera->attributes().noteWrite(load);
    camera->evaluate(true);
    UndoManager::endTransaction(0);
}

void RenderViewportContent::applyCameraPreset(int menuId)
{
    // Fetched again and checked for null, because the target may have changed while the menu was
    // open.
    RenderTarget* target = shown->renderTarget();
    if (target == nullptr || menuId < 1 || menuId > 12)
        return;
    UndoManager::beginTransaction(0);
    if (const RefPtr<CameraNavigator> navigator = CameraNavigator::create(target->cameraNode()))
    {
        // The presets overwrite these pins, so their old values go into the transaction first.
        RenderingComponent::recordNavigatedPins(navigator->camera());
        // Menu id 3 becomes view preset 2, and id 9 becomes look preset 9 - 7 = 2.
        if (menuId <= 6)
            navigator->applyViewPreset(menuId - 1, target);
        else
            navigator->applyLookPreset(menuId - 7);
    }
    UndoManager::endTransaction(0);
}

// Finds the rule for the item, checks the id, then writes and evaluates the setting. An item
// without a rule is ignored, and a refused id is logged and changes neither the settings nor the
// engine.
void RenderViewportContent::paneComboChanged(WorkPaneComponent& pane, int itemId, int selectedId)
{
    for (const ComboRule& rule : comboRules)
    {
        if (rule.item != itemId)
            continue;
        if (!acceptedId(rule, selectedId))
        {
            reportError(rule.invalidMessage);
            return;
        }
        // The priority has two homes: the engine's live value, which the toolbar shows, and the
        // project setting written below. Id 3 sends 2 to both.
        if (itemId == renderPriority)
            if (RenderEngine* engine = RenderEngine::instance())
                engine->setRenderPriority(std::uint32_t(selectedId - 1));
        Node& settings = WorkPaneComponent::projectSettings();
        AttributeValue& value = settings.attributes().valueById(rule.attribute);
        value.setInt(selectedId - rule.offset);
        settings.attributes().noteWrite(value);
        settings.evaluate(false);
        pane.updateToolbar();
        return;
    }
}
