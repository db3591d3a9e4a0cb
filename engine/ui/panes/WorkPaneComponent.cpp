/*
 * Builds a pane's content and toolbar from its node and keeps both in step with later changes. The
 * constructor creates the content, then the item factory and toolbar, and last registers as an
 * observer. From then on a change enters through notify(), is handed to the message thread and
 * ends in applyChange(), which rebuilds the content, the toolbar or only the item states. Clicks
 * and combo choices travel the other way: the pane handles them itself, passes them to its
 * content, or writes an attribute that its observers then react to.
 */
#include "ui/panes/WorkPaneComponent.h"

#include <map>

#include "base/Log.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NullObjects.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/ProjectManager.h"
#include "ui/AppLookAndFeel.h"
#include "ui/MyToolbarButton.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/grapheditor/NodeGraphEditor.h"
#include "ui/panes/MaximisingPaneArea.h"
#include "ui/panes/PaneMessageThread.h"
#include "ui/panes/WorkPaneToolbar.h"
#include "ui/panes/WorkPaneToolbarCustomiseDialog.h"
#include "ui/panes/WorkPaneToolbarItemFactory.h"

namespace workPaneComponentDetail
{
// The toolbar layout attribute of the local preferences, by pane kind.
const std::map<int, AttributeId> layoutAttributes = {
    {1, A_NODE_GRAPH_EDITOR_TOOLBAR},
    {2, A_NODE_STACK_TOOLBAR},
    {3, A_RENDER_TOOLBAR},
    {4, A_OUTLINER_TOOLBAR},
};

// The map is built on the first call, so a maker can be registered during static initialisation in
// whatever order the files are initialised.
std::map<int, WorkPaneComponent::ContentMaker>& contentMakers()
{
    static std::map<int, WorkPaneComponent::ContentMaker> makers;
    return makers;
}

std::unique_ptr<juce::Component> makeGraphEditor(NodeGraph* graph)
{
    return std::make_unique<NodeGraphEditor>(graph);
}

// For reading only: without preferences the caller gets the null node's values instead of a null
// check. customiseToolbar() writes, so it takes the pointer and skips the write when there is
// none.
Node& localPreferences()
{
    Node* local = localPreferencesNode();
    return local != nullptr ? *local : NullNode::instance();
}

// Has to agree with the switch in resized(): 1 and 2 are the left and right edges, and every other
// value gives a horizontal bar.
bool isVerticalPlacement(int placement)
{
    return placement == 1 || placement == 2;
}
} // namespace workPaneComponentDetail

using namespace workPaneComponentDetail;

// Takes effect the next time a content is created; panes that already exist keep what they show. A
// null maker removes the entry, which leaves kind 1 with the built-in graph editor and kinds 2 to
// 4 with an empty component.
void WorkPaneComponent::setContentMaker(int paneKind, ContentMaker maker)
{
    if (maker != nullptr)
        contentMakers()[paneKind] = maker;
    else
        contentMakers().erase(paneKind);
}

// Any link of the chain may be missing, for instance when no project is open. Callers that must
// tell a real node from the fallback compare its address with the null node's, as the constructor
// does.
Node& WorkPaneComponent::projectSettings()
{
    ProjectManager* manager = ProjectManager::instance();
    Node* settings = manager != nullptr && manager->project && manager->project->settingsGraph
                         ? manager->project->settingsGraph->projectSettingsNode()
                         : nullptr;
    return settings != nullptr ? *settings : NullNode::instance();
}

WorkPaneComponent::WorkPaneComponent(Node* node, NodeGraph* graph) : paneNode(node)
{
    // The content comes first, so it may call updateToolbar() from attachToPane() while there is
    // no toolbar yet; that call returns early, and reloadToolbar() below sets the states once the
    // items exist.
    createContent(kind(), graph);
    factory = std::make_unique<WorkPaneToolbarItemFactory>(node, this);
    paneToolbar = std::make_unique<WorkPaneToolbar>();
    addAndMakeVisible(*paneToolbar);
    reloadToolbar();
    paneToolbar->setVertical(isVerticalPlacement(toolbarPlacement()));
    resized();
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return;
    observedPreferences = localPreferencesNode();
    Node* settings = &projectSettings();
    // The null node only stands in for missing settings, so it is not observed and the member
    // stays null.
    observedProjectSettings = settings != &NullNode::instance() ? settings : nullptr;
    for (Node* observed : {node, localPreferencesNode(), observedProjectSettings != nullptr ? settings : nullptr})
        if (observed != nullptr)
            changes->observe(observed, this, ITEM_VALUE_CHANGED, nullptr);
}

WorkPaneComponent::~WorkPaneComponent()
{
    // Observation ends before anything is taken down, so that no new change is delivered to a
    // half-destroyed pane. The toolbar then goes before the factory that made its items.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    removeContent();
    paneToolbar.reset();
    factory.reset();
}

int WorkPaneComponent::kind() const
{
    Node& shown = paneNode != nullptr ? *paneNode : NullNode::instance();
    return shown.attributes().valueById(A_TYPE).getInt();
}

// A registered maker wins over the built-in editor, for kind 1 too. Kind 9, say, is shown and
// registered as 1, yet kind() still returns 9, so its toolbar finds no layout attribute and its
// clicks reach no graph editor.
void WorkPaneComponent::createContent(int paneKind, NodeGraph* graph)
{
    // Any kind but the four is shown as a graph editor.
    const int shownKind = paneKind >= 1 && paneKind <= 4 ? paneKind : 1;
    const auto maker = contentMakers().find(shownKind);
    if (maker != contentMakers().end())
        paneContent = maker->second(graph);
    else if (shownKind == 1)
        paneContent = makeGraphEditor(graph);
    const bool view = paneContent != nullptr;
    if (!view)
        paneContent = std::make_unique<juce::Component>();
    // Views that others look for (a graph editor for a drop, an outliner to reveal a pin) are
    // found through the registry while their pane shows them; render viewports are not.
    WorkPaneRegistry* registry = WorkPaneRegistry::instance();
    // The empty placeholder counts as no view: it gets 0, so a search of the registry does not
    // come across it.
    registeredKind = view && shownKind != 3 ? shownKind : 0;
    if (registry != nullptr && registeredKind != 0)
        registry->add(registeredKind, paneContent.get());
    addAndMakeVisible(*paneContent);
    // Done last, when the content is already a child of the pane and stands in the registry.
    if (auto* commanded = dynamic_cast<CommandedWorkPaneContent*>(paneContent.get()))
        commanded->attachToPane(*this);
}

void WorkPaneComponent::removeContent()
{
    if (paneContent == nullptr)
        return;
    // The registry was given a plain pointer, so the entry has to go before the content is
    // destroyed.
    if (WorkPaneRegistry* registry = WorkPaneRegistry::instance())
        registry->remove(registeredKind, paneContent.get());
    registeredKind = 0;
    removeChildComponent(paneContent.get());
    paneContent.reset();
}

void WorkPaneComponent::paint(juce::Graphics& g)
{
    if (paneContent != nullptr)
    {
        g.setColour(AppLookAndFeel::get().darkBackgroundColour);
        g.fillRect(paneContent->getBounds());
    }
}

// At 400 by 300, placement 1 gives the bar 26 by 300 and leaves the content 374 by 300 from x =
// 26. At width 20 the bar takes all 20 and the content gets none.
void WorkPaneComponent::resized()
{
    juce::Rectangle<int> area = getLocalBounds();
    juce::Rectangle<int> bar;
    switch (toolbarPlacement())
    {
    case 1: bar = area.removeFromLeft(juce::jmin(toolbarThickness, area.getWidth())); break;
    case 2: bar = area.removeFromRight(juce::jmin(toolbarThickness, area.getWidth())); break;
    case 4: bar = area.removeFromBottom(juce::jmin(toolbarThickness, area.getHeight())); break;
    default: bar = area.removeFromTop(juce::jmin(toolbarThickness, area.getHeight())); break;
    }
    if (paneToolbar != nullptr)
        paneToolbar->setBounds(bar);
    if (paneContent != nullptr)
        paneContent->setBounds(area);
}

// Moves within the hierarchy are frequent, so the items are rebuilt only when the factory's answer
// differs from the one the present toolbar was built with.
void WorkPaneComponent::parentHierarchyChanged()
{
    if (paneToolbar != nullptr && offersMaximise != factory->offersMaximise())
        reloadToolbar();
}

int WorkPaneComponent::toolbarPlacement() const
{
    Node& shown = paneNode != nullptr ? *paneNode : NullNode::instance();
    return shown.attributes().valueById(A_TOOLBAR_PLACEMENT).getInt();
}

void WorkPaneComponent::setToolbarPlacement(int placement)
{
    if (paneNode != nullptr)
    {
        // The write comes before the layout below because resized() reads the placement back from
        // the node.
        AttributeValue& value = paneNode->attributes().valueById(A_TOOLBAR_PLACEMENT);
        value.setInt(placement);
        paneNode->attributes().noteWrite(value);
        paneNode->evaluate(true);
    }
    paneToolbar->setVertical(isVerticalPlacement(placement));
    resized();
}

// Restoring makes new item components, which carry none of the earlier states; hence
// updateToolbar() at the end. The factory and the toolbar must both exist. A kind without a layout
// attribute restores from an empty string.
void WorkPaneComponent::reloadToolbar()
{
    const auto attribute = layoutAttributes.find(kind());
    const juce::String layout = attribute != layoutAttributes.end()
                                    ? juce::String::fromUTF8(localPreferences().attributes().valueById(attribute->second).getString())
                                    : juce::String();
    offersMaximise = factory->offersMaximise();
    // The customise item is fixed before the layout is read, so that it stays on the toolbar
    // during customisation.
    paneToolbar->clearFixedItems();
    paneToolbar->addFixedItem(workPaneItem::customise);
    paneToolbar->restoreFromLayoutString(*factory, layout);
    updateToolbar();
}

void WorkPaneComponent::setItemState(int itemId, bool toggled, bool enabled)
{
    juce::ToolbarItemComponent* item = paneToolbar->findItem(itemId);
    if (item == nullptr)
        return;
    // A combo has no toggle, so the flag becomes its selected id: true selects id 1, and false, as
    // id 0, clears the selection. Nothing is notified, or setting a state would come back as a
    // user's choice.
    if (auto* combo = dynamic_cast<ToolbarComboBox*>(item))
        combo->comboBox().setSelectedId(int(toggled), juce::dontSendNotification);
    else
        item->setToggleState(toggled, juce::dontSendNotification);
    item->setEnabled(enabled);
}

// An item that is no combo has no selection to set and takes only the enabled state.
void WorkPaneComponent::setItemSelection(int itemId, int selectedId, bool enabled)
{
    juce::ToolbarItemComponent* item = paneToolbar->findItem(itemId);
    if (item == nullptr)
        return;
    if (auto* combo = dynamic_cast<ToolbarComboBox*>(item))
        combo->comboBox().setSelectedId(selectedId, juce::dontSendNotification);
    item->setEnabled(enabled);
}

void WorkPaneComponent::setItemTooltip(int itemId, const juce::String& tooltip)
{
    if (juce::ToolbarItemComponent* item = paneToolbar->findItem(itemId))
        item->setTooltip(tooltip);
}

// Tests the node's present kind besides the interface, so content of another kind that implements
// it is attached but gets no updates or commands.
CommandedWorkPaneContent* WorkPaneComponent::commandedContent() const
{
    return kind() == 3 ? dynamic_cast<CommandedWorkPaneContent*>(paneContent.get()) : nullptr;
}

void WorkPaneComponent::updateToolbar()
{
    // The content may ask while the pane is still being built.
    if (!paneToolbar)
        return;
    setItemState(workPaneItem::customise, true, true);
    Node& shown = paneNode != nullptr ? *paneNode : NullNode::instance();
    setItemState(workPaneItem::maximise, shown.attributes().valueById(A_MAXIMIZED).getBool(), true);
    if (kind() == 1)
        setItemState(workPaneItem::recenterView, true, true);
    // The render viewport's own states come with its content.
    if (CommandedWorkPaneContent* commanded = commandedContent())
        commanded->updatePaneToolbar(*this);
}

void WorkPaneComponent::buttonClicked(juce::Button* button)
{
    auto* item = dynamic_cast<juce::ToolbarItemComponent*>(button);
    // A button that is no toolbar item gets id 0, and the render content is then not called.
    const int id = item != nullptr ? item->getItemId() : 0;
    if (id == workPaneItem::customise || id == workPaneItem::maximise)
    {
        // Both rebuild every item, the clicked one too (the dialog, or the node's change): they
        // run once the click is over.
        juce::Component::SafePointer<WorkPaneComponent> pane(this);
        juce::MessageManager::callAsync([pane, id] {
            if (pane == nullptr)
                return;
            if (id == workPaneItem::customise)
                pane->customiseToolbar();
            else
                pane->toggleMaximised();
        });
        return;
    }
    switch (kind())
    {
    case 1:
        if (auto* editor = dynamic_cast<NodeGraphEditor*>(paneContent.get()))
        {
            if (id == workPaneItem::recenterView)
                editor->zoomToFit();
            else if (id == workPaneItem::rearrangeGraph || id == workPaneItem::rearrangeWithSubGraphs)
                editor->arrangeItems(id == workPaneItem::rearrangeWithSubGraphs);
        }
        // Sets the item states again after each click here, whatever the click did to the button's
        // own toggle.
        updateToolbar();
        break;
    case 2:
    case 4:
        if (auto* collapsible = dynamic_cast<CollapsibleWorkPaneContent*>(paneContent.get()))
        {
            // Both views share this branch and either pair of ids is accepted, as a toolbar holds
            // just the items of its own kind.
            if (id == workPaneItem::inspectorCollapseAll || id == workPaneItem::outlinerCollapseAll)
                collapsible->collapseAll();
            else if (id == workPaneItem::inspectorExpandAll || id == workPaneItem::outlinerExpandAll)
                collapsible->expandAll();
        }
        break;
    case 3:
        if (CommandedWorkPaneContent* commanded = commandedContent(); commanded != nullptr && item != nullptr)
            commanded->paneButtonClicked(*this, *item);
        break;
    default:
        break;
    }
}

// Chosen by item id, not by pane kind; an id outside these three is logged and otherwise ignored.
void WorkPaneComponent::toolbarComboChanged(ToolbarComboBox& combo)
{
    switch (combo.getItemId())
    {
    case workPaneItem::subsampling:
    case workPaneItem::clayMode:
    case workPaneItem::renderPriority:
        // The render viewport's choices: its content carries them out.
        if (CommandedWorkPaneContent* commanded = commandedContent())
            commanded->paneComboChanged(*this, combo.getItemId(), combo.comboBox().getSelectedId());
        break;
    default:
        reportError("invalid toolbar item id");
        break;
    }
}

void WorkPaneComponent::customiseToolbar()
{
    // Editing is on only while the modal loop runs; the call returns to the next step once the
    // dialog has closed.
    paneToolbar->setEditingActive(true);
    {
        WorkPaneToolbarCustomiseDialog dialog(*factory, *paneToolbar);
        dialog.runModalLoop();
    }
    paneToolbar->setEditingActive(false);
    const auto attribute = layoutAttributes.find(kind());
    Node* local = localPreferencesNode();
    if (attribute != layoutAttributes.end() && local != nullptr)
    {
        AttributeValue& value = local->attributes().valueById(attribute->second);
        // The string lists the items shown and those left out, as in "tbIn: 1002 1003 tbOut: 3005
        // 3006". Every pane of the kind observes this node and rebuilds its toolbar from it. For a
        // kind without an attribute nothing is stored, and the edit lasts until the next reload.
        value.setString(paneToolbar->toLayoutString(*factory).toRawUTF8());
        local->attributes().noteWrite(value);
        local->evaluate(true);
    }
    updateToolbar();
}

void WorkPaneComponent::toggleMaximised()
{
    auto* area = findParentComponentOfClass<MaximisingPaneArea>();
    if (area == nullptr || paneNode == nullptr)
        return;
    // The area's present state decides, not the stored flag, so a stale A_MAXIMIZED cannot turn
    // the toggle round.
    const bool maximise = area->maximisedPane() != this;
    AttributeValue& value = paneNode->attributes().valueById(A_MAXIMIZED);
    value.setBool(maximise);
    paneNode->attributes().noteWrite(value);
    paneNode->evaluate(false);
    // Restoring writes false again through the split that takes the pane back.
    area->setMaximisedPane(maximise ? this : nullptr);
}

void WorkPaneComponent::notify(const ChangeEvent& event, void*)
{
    // The mark of a changed kind lasts only until the node's next evaluation: it is read now.
    const bool kindChanged = event.item == paneNode && paneNode != nullptr &&
                             paneNode->attributes().valueById(A_TYPE).dirty;
    // The item is carried along as an address to compare; applyChange() does not look inside it.
    const NodeItem* item = event.item;
    paneMessageThread::answer(*this, [item, kindChanged](WorkPaneComponent& pane) { pane.applyChange(item, kindChanged); });
}

void WorkPaneComponent::applyChange(const NodeItem* item, bool kindChanged)
{
    if (item == paneNode)
    {
        if (kindChanged)
        {
            removeContent();
            // The event brings no graph, so a pane that turns into a graph editor starts with
            // none.
            createContent(kind(), nullptr);
        }
        reloadToolbar();
        // A newly made content has no bounds until this call, and the placement may have changed
        // along with the kind.
        resized();
    }
    else if (item == observedPreferences)
        reloadToolbar();
    else if (item == observedProjectSettings)
        updateToolbar();
}
