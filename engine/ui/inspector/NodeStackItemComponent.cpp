/*
 * Shows one entry of the node inspector and, nested in it, one entry per child pin. The row data
 * made in the constructor supplies texts, selector, editors and child pins; the entry owns the
 * components, places them and sends the user's choices back to the row data. Changes come back as
 * reactions (refresh, rebuildChildren, refreshTexts, repaintIcon), which bring the children into
 * step with the pins and then lay out the entry and its ancestors. Only the root entry holds the
 * container, so nested entries reach it through their parents. Since a choice can replace the
 * entry that is still handling it, replaced entries are handed to the container, and handlers
 * guard what they touch afterwards.
 */
#include "ui/inspector/NodeStackItemComponent.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/ResourceData.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "nodes/RootNodeGraph.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "ui/AppLookAndFeel.h"
#include "ui/MiniIconButton.h"
#include "ui/NodePreviewComponent.h"
#include "ui/grapheditor/ItemMenuEntries.h"
#include "ui/inspector/ItemSubComponent.h"
#include "ui/inspector/MessageThreadPost.h"
#include "ui/inspector/NodeStackContainerComponent.h"
#include "ui/inspector/NodeStackData.h"
#include "ui/inspector/NodeStackLayout.h"
#include "ui/inspector/PinGroupHeader.h"
#include "ui/inspector/PreviewSettingsMap.h"

namespace nodeStackItemDetail
{
// Where the header starts: after the coloured tab on a root entry, and after the disclosure
// triangle as well on a nested one. The triangle ends at x = 36.5, so 41 leaves it free.
constexpr int entryRootHeaderLeft = 26;
constexpr int entryNestedHeaderLeft = 41;
constexpr int entryButtonSize = 16;
// Button size plus a gap of 4; the space of the type box (110) likewise is its width of 106 plus
// 4.
constexpr int entryButtonPitch = 20;
constexpr int entryControlTop = 3;
constexpr int entryTypeBoxWidth = 106;
constexpr int entryTypeBoxSpace = 110;
constexpr int entryContentLeft = 12;
constexpr int entryChildLeft = 26;
constexpr int entryChildSpacing = 4;
constexpr int entryGroupHeaderHeight = 22;
constexpr int entryLogImage = 45;
constexpr int entryLogToggledImage = 47;
constexpr int entryPreviewImage = 52;
// Entries past this many child pins open none of them by themselves.
constexpr size_t entryMaxAutoExpandedPins = 1000;

const juce::Colour entryBodyBase(0xff252525);
const juce::Colour entryHighlight(0xffffffff);
const juce::Colour entryOutline(0xff1b1b1b);
const juce::Colour entryTriangle(0xffe5e5e5);

// A rounded entryCorner: a cubic whose control points lie 0.45 x radius from the entryCorner point.
void entryCorner(juce::Path& path, juce::Point<float> from, juce::Point<float> cornerPoint, juce::Point<float> to)
{
    constexpr float k = 0.45f;
    // The control points lie 0.45 of the way from the corner back to each end. From (17.5, 0.5)
    // round (23.5, 0.5) to (23.5, 6.5) they are (20.8, 0.5) and (23.5, 3.2).
    path.cubicTo(cornerPoint + (from - cornerPoint) * k, cornerPoint + (to - cornerPoint) * k, to);
}
} // namespace nodeStackItemDetail

using namespace nodeStackItemDetail;

NodeStackItemComponent::NodeStackItemComponent(NodeStackContainerComponent* stackContainer,
                                               NodeStackItemComponent* parentEntry, NodeItem* item, NodePin* pin,
                                               int entryLevel, int expandDepth)
    : container(stackContainer), parent(parentEntry), level(entryLevel), autoExpandDepth(expandDepth)
{
    // This comes first because everything below is derived from the row data, including
    // repeatsAncestor, which also reads the data of the parent entries.
    data = NodeStackData::create(this, pin, item, level);
    header = std::make_unique<juce::Component>();
    // The bare header passes clicks through to the entry, whose mouseDown opens the menu; the
    // controls inside the header still receive theirs.
    header->setInterceptsMouseClicks(false, true);
    addAndMakeVisible(*header);
    setOpaque(false);
    setTooltip(data->description());

    typeBox = data->createTypeComboBox();
    typeBox->addListener(this);
    header->addAndMakeVisible(*typeBox);
    // The id that comboBoxChanged compares with and falls back to. It is not updated after a
    // successful choice.
    lastSelectedId = typeBox->getSelectedId();

    compactEditor = data->createCompactEditor();
    if (compactEditor != nullptr)
        addChildComponent(*compactEditor);

    NodeItem* shownItem = data->item();
    NodePin* shownPin = data->pin();
    // A pin without a name of its own already names the item it owns through its title, so a
    // second, editable name would repeat it. A connected item, or one under a pin with its own
    // name, gets the label.
    const bool namedByPin = shownPin != nullptr && !shownPin->hasOwnName() && shownPin->ownedItem() == shownItem;
    if (shownItem != nullptr && !namedByPin)
    {
        nameLabel = std::make_unique<juce::Label>("Lbl", data->itemName());
        nameLabel->setJustificationType(juce::Justification::centredLeft);
        nameLabel->setInterceptsMouseClicks(true, false);
        // One click or a double click starts editing, and the last false makes a loss of focus
        // keep the typed text instead of discarding it.
        nameLabel->setEditable(true, true, false);
        nameLabel->setMouseCursor(juce::MouseCursor::IBeamCursor);
        nameLabel->addListener(this);
        nameLabel->setColour(juce::TextEditor::textColourId, juce::Colour(0xffffffff));
        nameLabel->setBorderSize(juce::BorderSize<int>(0));
        header->addAndMakeVisible(*nameLabel);
    }
    if (data->title().isNotEmpty())
    {
        pinLabel = ItemSubComponent::createLabel(data->title() + (nameLabel != nullptr ? ": " : ""),
                                                 juce::Justification::centredLeft);
        pinLabel->setBorderSize(juce::BorderSize<int>(0));
        header->addAndMakeVisible(*pinLabel);
    }

    if (data->isExpandable())
    {
        // The item remembers 0 for never toggled, 1 for collapsed and 2 for expanded, as
        // toggleExpanded stores them. Roots are always open. Below them an item already shown by
        // an ancestor stays closed even if it remembers 2, or a cycle in the graph would build
        // entries without end. With nothing remembered the depth decides: with depth 1 a level 1
        // entry opens and a level 2 entry does not, and an entry with a compact editor stays
        // closed.
        const int remembered = shownItem != nullptr ? shownItem->collapseState() : 0;
        if (level == 0)
            expanded = true;
        else if (repeatsAncestor())
            expanded = false;
        else if (remembered == 0)
            expanded = level <= autoExpandDepth && compactEditor == nullptr;
        else
            expanded = remembered == 2;
    }

    headerButton = data->createHeaderButton();
    if (headerButton != nullptr)
    {
        headerButton->addListener(this);
        header->addAndMakeVisible(*headerButton);
    }
    if (data->hasPreview() && shownItem != nullptr)
    {
        const PreviewSettingsMap* previews = PreviewSettingsMap::instance();
        previewExpanded = previews != nullptr && previews->isExpanded(shownItem);
        previewToggle = std::make_unique<MiniIconButton>(resourceImage(entryPreviewImage), juce::Image());
        header->addAndMakeVisible(*previewToggle);
        previewToggle->addListener(this);
        previewToggle->setTooltip("Collapse/expand inline node preview");
        previewToggle->setClickingTogglesState(true);
        previewToggle->setToggleState(previewExpanded, juce::dontSendNotification);
        // Needs both previewExpanded and expanded, so it can only run after the two have been
        // decided above.
        updatePreview();
    }
    if (data->iconId() != 0 && shownItem != nullptr)
        iconImage = shownItem->icon();
    // Comes last because it creates the child entries, whose constructors read this entry's data
    // through the parent pointer and may build their own children in turn.
    if (expanded)
        buildContents();
}

// The parts go before the row data that created them. The children are raw pointers owned by this
// entry, so they are deleted by hand. Resetting data only drops this entry's reference: a handler
// that holds its own copy keeps the row data alive until it returns.
NodeStackItemComponent::~NodeStackItemComponent()
{
    groupHeaders.clear();
    logToggle.reset();
    previewToggle.reset();
    headerButton.reset();
    pinLabel.reset();
    nameLabel.reset();
    typeBox.reset();
    header.reset();
    compactEditor.reset();
    preview.reset();
    editor.reset();
    for (NodeStackItemComponent* child : children)
        delete child;
    children.clear();
    data.reset();
}

void NodeStackItemComponent::deleteChildEntries()
{
    for (NodeStackItemComponent* child : children)
        discardChild(child);
    children.clear();
}

// Takes the child out of the component tree and passes on its ownership. The caller must remove
// the pointer from children itself, or the destructor would delete the entry a second time.
void NodeStackItemComponent::discardChild(NodeStackItemComponent* child)
{
    removeChildComponent(child);
    discard(std::unique_ptr<NodeStackItemComponent>(child), stackContainer());
}

// Ends the notifications of the whole subtree: the row data, the child entries and the editors.
// Without a change manager there is nothing to unregister from, and the editors are not closed
// either.
void NodeStackItemComponent::stopObservingAll()
{
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return;
    changes->stopObserving(data.get());
    for (NodeStackItemComponent* child : children)
        child->stopObservingAll();
    // The editors store what they still hold while their items surely live.
    for (juce::Component* part : {editor.get(), compactEditor.get()})
        if (auto* itemEditor = dynamic_cast<ItemEditorComponent*>(part))
            itemEditor->closeEditing();
        else if (auto* observer = dynamic_cast<NodeItemObserver*>(part))
            changes->stopObserving(observer);
}

// Takes an entry out of use without deleting it here, because the call may come from one of the
// entry's own handlers. The container receives the ownership.
void NodeStackItemComponent::discard(std::unique_ptr<NodeStackItemComponent> entry, NodeStackContainerComponent* stack)
{
    if (entry == nullptr)
        return;
    // Without a container nobody can take the entry over, so the unique_ptr deletes it on return.
    if (stack == nullptr)
        return;
    entry->stopObservingAll();
    // From here on acceptsInput answers false for this entry, and with both links cleared it no
    // longer reaches its former parent or the container.
    entry->retired = true;
    entry->setVisible(false);
    entry->parent = nullptr;
    entry->container = nullptr;
    stack->retire(std::move(entry));
}

// True when an entry further up shows the same item, as happens when a chain of connections leads
// back to its start. Opening such an entry by itself would never end. A row without an item
// repeats nothing.
bool NodeStackItemComponent::repeatsAncestor() const
{
    const NodeItem* shown = data->item();
    if (shown == nullptr)
        return false;
    for (const NodeStackItemComponent* entry = parent; entry != nullptr; entry = entry->parent)
        if (entry->data->item() == shown)
            return true;
    return false;
}

NodeStackContainerComponent* NodeStackItemComponent::stackContainer() const
{
    // Nested entries are created with a null container, so the walk goes up to the root. The
    // result is null for a root without a container and for a retired subtree.
    const NodeStackItemComponent* root = this;
    while (root->parent != nullptr)
        root = root->parent;
    return root->container;
}

std::shared_ptr<MessageThreadPost> NodeStackItemComponent::updatePost() const
{
    NodeStackContainerComponent* stack = stackContainer();
    return stack != nullptr ? stack->updatePost() : nullptr;
}

// A retired entry refuses input, and otherwise the container decides; an entry without a container
// accepts it. The input handlers ask this first because a late click or callback can still reach
// an entry that has been replaced.
bool NodeStackItemComponent::acceptsInput() const
{
    if (retired)
        return false;
    NodeStackContainerComponent* stack = stackContainer();
    return stack == nullptr || stack->acceptsInput();
}

ItemSubComponent* NodeStackItemComponent::valueEditor() const
{
    return dynamic_cast<ItemSubComponent*>(editor.get());
}

PinGroupHeader* NodeStackItemComponent::groupHeader(const juce::String& name) const
{
    // Only looks the group up and returns null for an unknown name; the bars themselves are
    // created in layoutContents.
    const auto found = groupHeaders.find(name);
    return found != groupHeaders.end() ? found->second.get() : nullptr;
}

// --- Building ------------------------------------------------------------------------------------

void NodeStackItemComponent::buildContents()
{
    // Runs when the entry first opens, which keeps closed entries cheap: they own neither an
    // editor nor children. The logarithmic toggle depends on the editor and so is created here and
    // not in the constructor.
    editor = data->createEditor();
    if (editor != nullptr)
        addAndMakeVisible(*editor);
    ItemSubComponent* values = valueEditor();
    if (values != nullptr && values->hasLogarithmicToggle())
    {
        logToggle = std::make_unique<MiniIconButton>(resourceImage(entryLogImage), resourceImage(entryLogToggledImage));
        logToggle->addListener(this);
        logToggle->setTooltip("Toggle linear or logarithmic distribution");
        logToggle->setClickingTogglesState(true);
        logToggle->setToggleState(values->isLogarithmic(), juce::dontSendNotification);
        header->addAndMakeVisible(*logToggle);
    }
    deleteChildEntries();
    // From now on rebuildChildren keeps the children in step, and later openings only show again
    // what exists.
    contentsBuilt = true;
    syncChildren();
}

// Makes the children match the row's pins in order and number while keeping entries whose pin is
// unchanged, so that they retain their expansion and editors. With children A, B, C and pins A, C,
// D, A is kept as the common start, C is found again, D is created and B is discarded. A stale
// entry is never kept, even when its pin is the same.
void NodeStackItemComponent::syncChildren()
{
    const std::vector<NodePin*> pins = data->childPins();
    // Beyond 1000 pins the children get depth 0, which no nested level satisfies. A state
    // remembered by an item can still open its entry.
    const int depth = pins.size() <= entryMaxAutoExpandedPins ? autoExpandDepth : 0;
    size_t kept = 0;
    while (kept < children.size() && kept < pins.size() && !children[kept]->stale &&
           children[kept]->data->pin() == pins[kept])
    {
        children[kept]->refreshTexts();
        ++kept;
    }
    // True when the lists differ before either one ends. The remaining entries then move into the
    // lookup, so pins that merely changed places find their entries again. If one list is just
    // longer, no search is needed.
    const bool mismatch = kept < children.size() && kept < pins.size();
    std::unordered_map<const NodePin*, NodeStackItemComponent*> lookup;
    if (mismatch)
    {
        for (size_t i = kept; i < children.size(); ++i)
            lookup.emplace(children[i]->data->pin(), children[i]);
        children.resize(kept);
    }
    std::vector<NodeStackItemComponent*> surplus;
    if (!mismatch && children.size() > pins.size())
    {
        surplus.assign(children.begin() + long(pins.size()), children.end());
        children.resize(pins.size());
    }
    for (size_t i = children.size(); i < pins.size(); ++i)
    {
        NodePin* pin = pins[i];
        const auto reusable = lookup.find(pin);
        if (reusable != lookup.end() && !reusable->second->stale)
        {
            NodeStackItemComponent* entry = reusable->second;
            lookup.erase(reusable);
            entry->refreshTexts();
            children.push_back(entry);
            continue;
        }
        // The new entry gets no container, only this entry as its parent. What it shows is what
        // the pin leads to at this moment, which is why a changed connection requires a new entry.
        auto* entry = new NodeStackItemComponent(nullptr, this, pin != nullptr ? NodeStackData::directInput(*pin) : nullptr,
                                                 pin, level + 1, depth);
        children.push_back(entry);
        addAndMakeVisible(entry);
    }
    // What is left in the lookup has lost its pin or is stale. It is discarded last, after the
    // children list is complete and no longer holds it.
    for (const auto& [pin, entry] : lookup)
        surplus.push_back(entry);
    for (NodeStackItemComponent* entry : surplus)
        discardChild(entry);
}

void NodeStackItemComponent::updatePreview()
{
    // The preview exists only while the entry is open and the toggle is on; closing the entry
    // destroys the preview but keeps previewExpanded, so reopening brings it back.
    const bool wanted = previewExpanded && expanded;
    if (wanted && preview == nullptr)
    {
        preview = std::make_unique<NodePreviewComponent>(data->item(), true);
        addAndMakeVisible(*preview);
    }
    else if (!wanted && preview != nullptr)
    {
        removeChildComponent(preview.get());
        preview.reset();
    }
}

// --- Reactions -----------------------------------------------------------------------------------

void NodeStackItemComponent::refresh()
{
    if (parent == nullptr)
    {
        if (container != nullptr)
            container->rebuild();
        return;
    }
    // The parent's synchronisation deletes this entry; only locals are used after it.
    stale = true;
    NodeStackItemComponent* owner = parent;
    owner->syncChildren();
    relayoutStack(owner);
}

// Brings the children into step after a change in the pins. Given a pin, its entries are marked
// stale first, since syncChildren would otherwise keep them for having the same pin; given null,
// only additions, removals and moves take effect.
void NodeStackItemComponent::rebuildChildren(NodePin* pin)
{
    if (pin != nullptr)
        for (NodeStackItemComponent* child : children)
            if (child->data->pin() == pin)
                child->stale = true;
    // An entry never opened has no children to keep in step; it builds them when it opens.
    if (contentsBuilt)
        syncChildren();
    relayoutStack(this);
}

// Updates the row data first, then copies its texts into the labels that exist; no label is added
// or removed. The texts are set without notification, because a notification would arrive in
// labelTextChanged and count as a rename by the user.
void NodeStackItemComponent::refreshTexts()
{
    data->updateTexts();
    if (pinLabel != nullptr)
        pinLabel->setText(data->title() + (nameLabel != nullptr ? ": " : ""), juce::dontSendNotification);
    if (nameLabel != nullptr)
        nameLabel->setText(data->itemName(), juce::dontSendNotification);
    setTooltip(data->description());
}

void NodeStackItemComponent::repaintIcon()
{
    if (data->iconId() != 0 && data->item() != nullptr)
        iconImage = data->item()->icon();
    repaint(0, 0, headerHeight, headerHeight);
}

// Closes everything below the root, while the root itself stays open. The remembered state of the
// items is left alone, so an entry built anew later follows what toggleExpanded stored.
void NodeStackItemComponent::collapseAll()
{
    if (!data->isExpandable())
        return;
    for (NodeStackItemComponent* child : children)
        child->collapseAll();
    for (auto& [name, group] : groupHeaders)
        group->setExpanded(false);
    // Nested entries only lay out themselves; the root, reached last, lays out the stack once for
    // all of them.
    if (parent != nullptr)
    {
        expanded = false;
        updatePreview();
        layout(getWidth());
    }
    else
        relayoutStack(this);
}

void NodeStackItemComponent::expandAll()
{
    // Entries that repeat an ancestor are left closed, which ends the recursion in a cyclic graph.
    // A root has no ancestors, so the test is skipped for it.
    if (!data->isExpandable() || (parent != nullptr && repeatsAncestor()))
        return;
    expanded = true;
    if (!contentsBuilt)
        buildContents();
    for (NodeStackItemComponent* child : children)
        child->expandAll();
    for (auto& [name, group] : groupHeaders)
        group->setExpanded(true);
    updatePreview();
    if (parent != nullptr)
        layout(getWidth());
    else
        relayoutStack(this);
}

// --- Layout --------------------------------------------------------------------------------------

void NodeStackItemComponent::setWidth(int width)
{
    // Only a change of width leads to a layout. When the contents changed at the same width,
    // relayoutStack has to be used.
    if (width != getWidth())
        layout(width);
}

// Works from the inside outwards: each parent places its children by their present heights, so the
// changed entry must have its new size before its ancestors are laid out. The container comes
// last, when the root's height is final.
void NodeStackItemComponent::relayoutStack(NodeStackItemComponent* entry)
{
    NodeStackItemComponent* root = entry;
    for (NodeStackItemComponent* e = entry; e != nullptr; e = e->parent)
    {
        e->layout(e->getWidth());
        root = e;
    }
    if (root != nullptr && root->container != nullptr)
        root->container->resized();
}

void NodeStackItemComponent::layout(int width)
{
    const int x0 = level > 0 ? entryNestedHeaderLeft : entryRootHeaderLeft;
    // A closed entry with a compact editor shows that editor in place of the whole header; every
    // other entry shows the header.
    if (expanded || compactEditor == nullptr)
    {
        layoutHeader(width, x0);
        header->setVisible(true);
        if (compactEditor != nullptr)
            compactEditor->setVisible(false);
    }
    else
    {
        compactEditor->setBounds(x0, entryControlTop, width - x0 - 4, entryButtonSize);
        header->setVisible(false);
        compactEditor->setVisible(true);
    }
    int y = headerHeight;
    if (preview != nullptr)
    {
        preview->setBounds(entryContentLeft, headerHeight, width - 17, preview->getHeight());
        y = preview->getHeight() + 26;
    }
    // All bars are hidden first and layoutContents shows those in use, so a group that lost its
    // pins leaves no bar behind.
    for (auto& [name, group] : groupHeaders)
        group->setVisible(false);
    if (expanded)
        y = layoutContents(width, y);
    else
    {
        if (editor != nullptr)
            editor->setVisible(false);
        // Hidden and not deleted, so reopening the entry finds its children as they were.
        for (NodeStackItemComponent* child : children)
            child->setVisible(false);
    }
    setSize(width, y);
    // Must follow setSize, because the outlines are computed from the component's present width
    // and height.
    updateShapes();
}

void NodeStackItemComponent::layoutHeader(int width, int x0)
{
    header->setBounds(x0, 0, width - x0, headerHeight);
    // The controls are placed from the right, with w as the left edge of what is taken. A nested
    // entry 400 wide starts with 359; one button goes to 339, the type box to 229, and the labels
    // share the 229 pixels before it.
    int w = width - x0;
    // Buttons the entry lacks take no space.
    if (previewToggle != nullptr)
    {
        previewToggle->setVisible(expanded);
        if (expanded)
        {
            w -= entryButtonPitch;
            previewToggle->setBounds(w, entryControlTop, entryButtonSize, entryButtonSize);
        }
    }
    if (logToggle != nullptr)
    {
        w -= entryButtonPitch;
        logToggle->setBounds(w, entryControlTop, entryButtonSize, entryButtonSize);
    }
    if (headerButton != nullptr)
    {
        headerButton->setVisible(expanded);
        if (expanded)
        {
            w -= entryButtonPitch;
            headerButton->setBounds(w, entryControlTop, entryButtonSize, entryButtonSize);
        }
    }
    w -= entryTypeBoxSpace;
    typeBox->setBounds(w, entryControlTop, entryTypeBoxWidth, entryButtonSize);
    int pinWidth = 0;
    if (pinLabel != nullptr)
    {
        const auto natural = [](juce::Label& label) {
            return double(label.getLookAndFeel().getLabelFont(label).getStringWidthFloat(label.getText()));
        };
        // Both natural text widths go into the split, so the pin's title and the item's name share
        // the space; without a name label the second width is 0.
        pinWidth = nodeStackLayout::pinLabelWidth(natural(*pinLabel), nameLabel != nullptr ? natural(*nameLabel) : 0.0, w);
        pinLabel->setBounds(0, entryControlTop, pinWidth, entryButtonSize);
    }
    if (nameLabel != nullptr)
        nameLabel->setBounds(pinWidth, entryControlTop, w - pinWidth, entryButtonSize);
}

// Places the editor and then the visible children below y, and returns the y where the entry ends,
// which becomes its height.
int NodeStackItemComponent::layoutContents(int width, int y)
{
    if (editor != nullptr)
    {
        editor->setVisible(true);
        if (ItemSubComponent* values = valueEditor())
            values->setWidth(width - 17);
        else
            editor->setSize(width - 17, editor->getHeight());
        editor->setTopLeftPosition(entryContentLeft, y + 4);
        // 4 of the 7 pixels lie above the editor and 3 below it; an entry without children gets
        // one more at its end.
        y += editor->getHeight() + 7 + (children.empty() ? 1 : 0);
    }
    if (children.empty())
        return y;
    y += entryChildSpacing;
    juce::String currentGroup;
    bool visible = true;
    const int childWidth = width - 30;
    for (NodeStackItemComponent* child : children)
    {
        const juce::String& group = child->data->groupName();
        // A bar appears where the group name changes along the pins, so pins of one group are
        // expected side by side. Ungrouped pins at the start match the empty initial name and get
        // no band.
        if (group != currentGroup)
        {
            currentGroup = group;
            visible = true;
            if (group.isNotEmpty())
            {
                auto& bar = groupHeaders[group];
                // Bars are created on first use and kept by name, so a group stays open or closed
                // across layouts.
                if (bar == nullptr)
                    bar = std::make_unique<PinGroupHeader>(*this, group);
                addAndMakeVisible(*bar);
                bar->setBounds(entryChildLeft, y, childWidth, entryGroupHeaderHeight);
                visible = bar->isGroupExpanded();
            }
            // Leaving a named group for ungrouped pins leaves an empty band.
            y += entryGroupHeaderHeight;
        }
        child->setVisible(visible);
        // Children of a closed group take no height, and their own layout waits until the group
        // opens.
        if (!visible)
            continue;
        // A child that already has the right width keeps its layout. This relies on a child whose
        // contents changed having been laid out before its parent, as relayoutStack does.
        if (child->getWidth() != childWidth)
            child->layout(childWidth);
        child->setTopLeftPosition(entryChildLeft, y);
        y += child->getHeight() + entryChildSpacing;
    }
    return y;
}

// Rebuilds the outlines of the tab and the body. The coordinates end in .5 so that a line one
// pixel wide fills whole pixels instead of blurring over two. An open entry has a tab with rounded
// right corners, a closed one a tab with a straight right edge.
void NodeStackItemComponent::updateShapes()
{
    tabShape.clear();
    tabShape.startNewSubPath(6.5f, 0.5f);
    if (expanded)
    {
        tabShape.lineTo(17.5f, 0.5f);
        entryCorner(tabShape, {17.5f, 0.5f}, {23.5f, 0.5f}, {23.5f, 6.5f});
        tabShape.lineTo(23.5f, 15.5f);
        entryCorner(tabShape, {23.5f, 15.5f}, {23.5f, 21.5f}, {17.5f, 21.5f});
    }
    else
    {
        tabShape.lineTo(22.5f, 0.5f);
        tabShape.lineTo(22.5f, 21.5f);
    }
    tabShape.lineTo(6.5f, 21.5f);
    entryCorner(tabShape, {6.5f, 21.5f}, {0.5f, 21.5f}, {0.5f, 15.5f});
    tabShape.lineTo(0.5f, 6.5f);
    entryCorner(tabShape, {0.5f, 6.5f}, {0.5f, 0.5f}, {6.5f, 0.5f});
    tabShape.closeSubPath();

    const float w = float(getWidth());
    const float h = float(getHeight());
    // The radii shrink with the entry so that opposite corners cannot overlap: 6 pixels normally,
    // but 4 across when the entry is only 15 wide.
    const float r = std::min((w - 7.0f) / 2.0f, 6.0f);
    const float q = std::min(h / 2.0f, 6.0f);
    const float right = w - 0.5f;
    const float bottom = h - 0.5f;
    bodyShape.clear();
    bodyShape.startNewSubPath(7.5f, 0.5f);
    bodyShape.lineTo(right - r, 0.5f);
    entryCorner(bodyShape, {right - r, 0.5f}, {right, 0.5f}, {right, 0.5f + q});
    bodyShape.lineTo(right, bottom - q);
    entryCorner(bodyShape, {right, bottom - q}, {right, bottom}, {right - r, bottom});
    bodyShape.lineTo(7.5f, bottom);
    bodyShape.closeSubPath();
}

// --- Painting and input --------------------------------------------------------------------------

bool NodeStackItemComponent::hitTest(int x, int y)
{
    // Below the header, the strip at the left lets clicks through to the parent entry.
    return y < headerHeight || x > 7;
}

void NodeStackItemComponent::paint(juce::Graphics& g)
{
    // Each level is drawn lighter until the fifth: t is 0.08 at the root and stays at 0.4 from
    // level 4 on. The top edge is another 0.1 lighter than the lower part.
    const float t = 0.08f * float(std::min(level + 1, 5));
    g.setGradientFill(juce::ColourGradient(entryBodyBase.interpolatedWith(entryHighlight, 0.1f + t), 0.5f, 0.5f,
                                           entryBodyBase.interpolatedWith(entryHighlight, t), 0.5f, 11.5f, false));
    g.fillPath(bodyShape);
    g.setColour(entryOutline);
    g.strokePath(bodyShape, juce::PathStrokeType(1.0f));

    const juce::Colour tab = data->colour().withAlpha(1.0f).withMultipliedSaturation(0.6f);
    g.setGradientFill(juce::ColourGradient(tab.darker(0.25f), 0.5f, 0.5f, tab.darker(0.75f), 0.5f, 11.5f, false));
    g.fillPath(tabShape);
    g.setColour(entryOutline);
    g.strokePath(tabShape, juce::PathStrokeType(1.0f));

    if (iconImage.isValid())
        g.drawImageWithin(iconImage, 1, 0, 22, 22,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

    if (level > 0 && data->isExpandable())
    {
        g.setColour(entryTriangle);
        g.fillPath(nodeStackLayout::disclosureTriangle({27.5f, 7.0f, 9.0f, 9.0f}, expanded));
    }
}

void NodeStackItemComponent::mouseDown(const juce::MouseEvent& event)
{
    if (!acceptsInput())
        return;
    if (ItemEditorComponent::isPopupClick(event))
    {
        showContextMenu();
        return;
    }
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    // The clickable area covers the tab and the triangle, whose right edge lies at 36.5. Root
    // entries have no triangle and cannot be closed here.
    if (data->isExpandable() && level > 0 && at.x >= 0 && at.x < 37 && at.y <= 21)
        toggleExpanded();
}

void NodeStackItemComponent::toggleExpanded()
{
    expanded = !expanded;
    // Runs before the layout, which counts the preview's height as soon as the preview exists.
    updatePreview();
    // Stored in the item, so an entry created later for the same item opens or closes the same
    // way. An empty pin has nowhere to keep the state.
    if (NodeItem* shown = data->item())
        shown->setCollapseState(expanded ? 2 : 1);
    if (expanded && !contentsBuilt)
        buildContents();
    relayoutStack(this);
    repaint();
}

void NodeStackItemComponent::fillContextMenu(juce::PopupMenu& menu) const
{
    NodeItem* shown = data->item();
    NodePin* shownPin = data->pin();
    const RootNodeGraph* root = nullptr;
    if (shown != nullptr)
    {
        addItemMenuEntries(menu);
        root = shown->rootGraph();
    }
    else
    {
        addPinMenuEntries(menu, shownPin);
        // An empty pin belongs to the graph of its node; a pin without a node has no root and gets
        // no "Show in" entries.
        root = shownPin != nullptr && shownPin->node() != nullptr ? shownPin->node()->rootGraph() : nullptr;
    }
    ProjectManager* projects = ProjectManager::instance();
    const Project* project = projects != nullptr ? projects->project.get() : nullptr;
    // The "Show in" entries are offered only for items of the current project's scene, not for
    // those in other root graphs.
    if (root != nullptr && project != nullptr && root == project->sceneGraph.get())
    {
        menu.addSeparator();
        menu.addItem(ITEM_MENU_SHOW_IN_OUTLINER, "Show in Outliner");
        menu.addItem(ITEM_MENU_SHOW_IN_GRAPH_EDITOR, "Show in Graph Editor");
        menu.addItem(ITEM_MENU_SHOW_IN_LUA_API_BROWSER, "Show in Lua API browser");
    }
}

void NodeStackItemComponent::performContextMenuChoice(int id)
{
    // The command may delete this entry with its item: only locals are used.
    NodeItem* shown = data->item();
    NodePin* shownPin = data->pin();
    // The item commands are asked first; only an id they do not handle goes on to the "Show in"
    // commands.
    if (!performItemMenuEntry(id, shown, shownPin))
        performShowInEntry(id, shown, shownPin);
}

void NodeStackItemComponent::showContextMenu()
{
    juce::PopupMenu menu;
    fillContextMenu(menu);
    juce::Component::SafePointer<NodeStackItemComponent> self(this);
    // Messages keep running while the menu is open, so the entry can be replaced or deleted before
    // show returns. The pointer therefore has to be tested before acceptsInput, which is a call on
    // this entry. A result of 0 means the menu was dismissed.
    const int chosen = menu.show();
    // An entry replaced while its menu was open leaves the choice undone.
    if (self != nullptr && chosen != 0 && acceptsInput())
        performContextMenuChoice(chosen);
}

void NodeStackItemComponent::buttonClicked(juce::Button* button)
{
    if (!acceptsInput())
        return;
    if (button == logToggle.get())
    {
        if (ItemSubComponent* values = valueEditor())
        {
            values->toggleLogarithmic();
            // The button has already flipped itself on the click; the state is read back from the
            // editor, so the button shows what the editor really uses.
            logToggle->setToggleState(values->isLogarithmic(), juce::dontSendNotification);
        }
    }
    else if (button == previewToggle.get())
    {
        // A click has toggled the button before this call, so its state is the wanted one. It is
        // also stored for the item, where the constructor of a later entry finds it.
        previewExpanded = previewToggle->getToggleState();
        updatePreview();
        if (PreviewSettingsMap* previews = PreviewSettingsMap::instance())
            previews->setExpanded(data->item(), previewExpanded);
        relayoutStack(this);
        previewToggle->setToggleState(previewExpanded, juce::dontSendNotification);
    }
    else if (button == headerButton.get())
    {
        // The click can change which pins the row lists, as with a graph that switches between
        // inputs and outputs. The tooltip and the children are therefore read again afterwards,
        // and the layout follows once the children are settled.
        data->headerButtonClicked();
        headerButton->setTooltip(data->headerButtonTooltip());
        syncChildren();
        relayoutStack(this);
    }
}

void NodeStackItemComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != typeBox.get())
        return;
    const int id = typeBox->getSelectedId();
    // A callback without a new choice ends here, so that choosing the current type does not
    // replace the node by a new one.
    if (id == lastSelectedId)
        return;
    if (!acceptsInput())
    {
        typeBox->setSelectedId(lastSelectedId, juce::dontSendNotification);
        return;
    }
    // A choice that changes the node system replaces this entry (and may release the row data
    // with it) before it returns.
    juce::Component::SafePointer<NodeStackItemComponent> self(this);
    // A second reference keeps the row data alive until typeSelected returns, even if the entry
    // and its own reference are gone by then.
    const RefPtr<NodeStackData> row = data;
    const bool done = row->typeSelected(id);
    // A choice that did nothing, such as an id no creator has, puts the box back to the former
    // type. After a successful one the box is left alone, since the entry is on its way out.
    if (!done && self != nullptr)
        typeBox->setSelectedId(lastSelectedId, juce::dontSendNotification);
}

void NodeStackItemComponent::labelTextChanged(juce::Label* label)
{
    if (label != nameLabel.get())
        return;
    if (!acceptsInput())
    {
        // The label already shows the typed text, so a refused edit has to put the stored name
        // back.
        nameLabel->setText(data->itemName(), juce::dontSendNotification);
        return;
    }
    const RefPtr<NodeStackData> row = data;
    // The string returned by getText lives until the end of this statement, so the pointer holds
    // for the duration of the call; row does the same for the data if the rename replaces the
    // entry.
    row->rename(label->getText().toRawUTF8());
}
