/*
 * Builds a popup menu in which toggles, preview wires and pin highlights follow one list of
 * candidates, the inputs that can take the source's output. The constructor fills that list, makes
 * the toggles in the same order and has layOut put everything into one custom menu item. Clicks on
 * the selecting buttons reach setSelected through the toggles' own notifications, while Connect
 * sets a flag and closes the menu. run collects the result once show() has returned, and the
 * destructor takes the previews and highlights off the panel.
 */
#include "ui/inspector/MultiConnectPopupMenu.h"

#include <algorithm>
#include <cmath>

#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "ui/grapheditor/ConnectorComponent.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/grapheditor/PinComponent.h"

namespace multiConnectPopupMenuDetail
{
// Must not be 0, which JUCE returns for a menu closed without a choice.
constexpr int menuResultId = 1000;
constexpr int toggleWidth = 100;
constexpr int toggleHeight = 20;
// Leaves 5 pixels between toggles 20 high.
constexpr int toggleStep = 25;
constexpr int columnGap = 10;
constexpr int buttonHeight = 18;

// Null when the pin has no output item or the item is not a node; the cast relies on that check.
Node* sourceNode(const PinComponent& source)
{
    NodeItem* item = source.getOutputItem();
    return item != nullptr && item->isNode() ? static_cast<Node*>(item) : nullptr;
}

bool takes(const PinComponent& input, Node* source)
{
    return input.getPin() != nullptr && input.getPin()->canConnectTo(source, true);
}

bool hasNoInputNode(const NodePin* pin)
{
    return pin->ownedItem() == nullptr && pin->connectedItem() == nullptr;
}
} // namespace multiConnectPopupMenuDetail

using namespace multiConnectPopupMenuDetail;

bool canMultiConnect(PinComponent& source, NodeItemComponent& target)
{
    // The source's own box is refused, as its output would feed the node itself.
    if (target.getPinComponents().size() < 2 || source.getOwnerComponent() == &target)
        return false;
    Node* node = sourceNode(source);
    int compatible = 0;
    for (PinComponent* input : target.getPinComponents())
        if (takes(*input, node) && ++compatible >= 2)
            return true;
    return false;
}

// Borrows the vector and its toggles: the vector must be complete here and outlive the group,
// since resized() reads it again whenever the size changes.
ToggleGroup::ToggleGroup(std::vector<juce::ToggleButton*>* shown) : buttons(shown)
{
    for (juce::ToggleButton* button : *buttons)
        addAndMakeVisible(button);
    resized();
}

void ToggleGroup::resized()
{
    if (buttons->empty())
    {
        setSize(10, 0);
        return;
    }
    // 100 toggles make ten columns of 10, while 101 make five columns of 20 and a sixth with one
    // toggle.
    const size_t columnLength = buttons->size() > 100 ? 20 : 10;
    int x = 0;
    int y = 0;
    int widest = 0;
    int tallest = 0;
    for (size_t i = 0; i < buttons->size(); ++i)
    {
        // The next column starts to the right of the widest toggle in the one just filled.
        if (i > 0 && i % columnLength == 0)
        {
            x += widest + columnGap;
            widest = 0;
            y = 0;
        }
        juce::ToggleButton& button = *(*buttons)[i];
        button.setBounds(x, y, toggleWidth, toggleHeight);
        // Fitting can widen a toggle beyond the limit, so it is cut back to 100; a narrower one
        // keeps its fitted width, and its column may be narrower too.
        button.changeWidthToFitText();
        if (button.getWidth() > toggleWidth)
            button.setSize(toggleWidth, toggleHeight);
        widest = std::max(widest, button.getWidth());
        y += toggleStep;
        tallest = std::max(tallest, y);
    }
    // Called from inside setSize too: only a change of size sets it again.
    if (getWidth() != x + widest + columnGap || getHeight() != tallest)
        setSize(x + widest + columnGap, tallest);
}

// The previews and highlights appear during construction, before the menu is shown. The panel and
// the target's pin components must outlive the menu, because the destructor uses them again.
MultiConnectPopupMenu::MultiConnectPopupMenu(NodeGraphEditorPanel& owner, PinComponent& source,
                                             NodeItemComponent& target)
    : panel(&owner)
{
    allButton.setTooltip("Select all input pins");
    noneButton.setTooltip("Clear selection");
    emptyButton.setTooltip("Select all input pins without a connected node");
    connectButton.setTooltip("Make connections");
    cancelButton.setTooltip("Close without making connections");

    Node* node = sourceNode(source);
    for (PinComponent* input : target.getPinComponents())
    {
        if (!takes(*input, node))
            continue;
        auto preview = std::make_unique<ConnectorComponent>(owner, input->getColour());
        preview->setBothEnds(source.getPosition());
        preview->setEndPoint(input->getPosition());
        preview->setPendingStyle(true, false);
        input->setHighlighted(true);
        // The panel's list holds a bare pointer and the candidate owns the connector, so the entry
        // must leave the list before the connector is destroyed.
        owner.getPreviewConnectors().push_back(preview.get());
        candidates.push_back({std::move(preview), input, node, true});
    }
    owner.repaint();

    // toggles[i] belongs to candidates[i]; buttonClicked relies on the matching order.
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        auto* toggle = new juce::ToggleButton(juce::String::fromUTF8(candidates[i].target->getPin()->label()));
        toggle->setToggleState(true, juce::dontSendNotification);
        toggle->addListener(this);
        toggles.push_back(toggle);
        toggleIndex[toggle] = i;
    }

    // Made only now because the group lays out the toggles in its constructor.
    group = new ToggleGroup(&toggles);
    content.addAndMakeVisible(group);
    for (juce::Component* widget : std::initializer_list<juce::Component*>{&selectLabel, &allButton, &noneButton,
                                                                           &emptyButton, &connectButton, &cancelButton})
        content.addAndMakeVisible(widget);
    for (juce::Button* button : {&allButton, &noneButton, &emptyButton, &connectButton, &cancelButton})
        button->addListener(this);
    layOut();
}

// Stacks the toggles, a row with the label and the selecting buttons, and a row with Connect and
// Cancel. The group's height places both rows, so the group must have its size already.
void MultiConnectPopupMenu::layOut()
{
    const int gh = group->getHeight();
    group->setTopLeftPosition(0, 0);
    const int f = juce::roundToInt(
        std::ceil(selectLabel.getLookAndFeel().getLabelFont(selectLabel).getStringWidthFloat(selectLabel.getText())));
    selectLabel.setBounds(0, gh, f, buttonHeight);
    selectLabel.setBorderSize(juce::BorderSize<int>(0));
    allButton.changeWidthToFitText(buttonHeight);
    noneButton.changeWidthToFitText(buttonHeight);
    emptyButton.changeWidthToFitText(buttonHeight);
    const int wAll = allButton.getWidth();
    const int wNone = noneButton.getWidth();
    allButton.setTopLeftPosition(f, gh);
    noneButton.setTopLeftPosition(f + wAll + 8, gh);
    emptyButton.setTopLeftPosition(f + wAll + wNone + 16, gh);
    // As wide as the wider of the toggles and the button row. Connect and Cancel share that width
    // with 8 pixels between them, each at most 120: for l = 200, m is 96, and they span 0 to 96
    // and 104 to 200.
    const int l = std::max(group->getWidth(), f + wAll + wNone + 16 + emptyButton.getWidth());
    const int m = std::min((l - 8) / 2, 120);
    connectButton.setBounds(l / 2 - m - 4, gh + 26, m, 20);
    cancelButton.setBounds(l / 2 + 4, gh + 26, m, 20);
    content.setSize(l, gh + 46);
    addSectionHeader("Multi connect");
    // The last argument keeps a click on the content from choosing the item and closing the menu.
    addCustomItem(menuResultId, content, l, gh + 46, false);
}

// JUCE parents don't own the children added to them, so the group and the toggles are deleted
// here; a deleted component takes itself off its parent.
MultiConnectPopupMenu::~MultiConnectPopupMenu()
{
    delete group;
    for (juce::ToggleButton* toggle : toggles)
        delete toggle;
    toggles.clear();
    std::vector<ConnectorComponent*>& previews = panel->getPreviewConnectors();
    // The preview of a deselected candidate is no longer in the list, and removing it again
    // changes nothing.
    for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate)
    {
        candidate->target->setHighlighted(false);
        previews.erase(std::remove(previews.begin(), previews.end(), candidate->preview.get()), previews.end());
        candidate->preview.reset();
    }
    panel->repaint();
}

void MultiConnectPopupMenu::run(std::vector<std::pair<NodePin*, NodeItem*>>& connections)
{
    connections.clear();
    // Blocks until the menu closes, so connectChosen is final when it is read.
    show();
    chosenConnections(connections);
}

// Appends without clearing; run empties the vector first.
void MultiConnectPopupMenu::chosenConnections(std::vector<std::pair<NodePin*, NodeItem*>>& connections) const
{
    if (!connectChosen)
        return;
    for (const Candidate& candidate : candidates)
        if (candidate.selected)
            connections.emplace_back(candidate.target->getPin(), candidate.source);
}

// Expects a real change of state: a second call with on set would list the preview twice, so
// buttonClicked compares first.
void MultiConnectPopupMenu::setSelected(size_t index, bool on)
{
    Candidate& candidate = candidates[index];
    std::vector<ConnectorComponent*>& previews = panel->getPreviewConnectors();
    candidate.selected = on;
    if (on)
    {
        previews.push_back(candidate.preview.get());
        candidate.target->setHighlighted(true);
        candidate.target->repaint();
        candidate.preview->repaint();
    }
    else
    {
        previews.erase(std::remove(previews.begin(), previews.end(), candidate.preview.get()), previews.end());
        candidate.target->setHighlighted(false);
        panel->repaint();
    }
}

void MultiConnectPopupMenu::buttonClicked(juce::Button* button)
{
    if (button == &allButton || button == &noneButton || button == &emptyButton)
    {
        for (size_t i = 0; i < toggles.size(); ++i)
        {
            // "None" meets neither condition, so it turns every toggle off.
            const bool on = button == &allButton ||
                            (button == &emptyButton && hasNoInputNode(candidates[i].target->getPin()));
            // The synchronous notification enters buttonClicked again with the toggle itself, and
            // that call updates its candidate, preview and highlight.
            toggles[i]->setToggleState(on, juce::sendNotificationSync);
        }
        return;
    }
    if (button == &connectButton)
    {
        connectChosen = true;
        juce::PopupMenu::dismissAllActiveMenus();
        return;
    }
    if (button == &cancelButton)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        return;
    }
    const auto found = toggleIndex.find(static_cast<juce::ToggleButton*>(button));
    if (found != toggleIndex.end())
    {
        const bool on = button->getToggleState();
        // A toggle set to the state it has sends nothing; one set on twice keeps one preview.
        if (on != candidates[found->second].selected)
            setSelected(found->second, on);
    }
}
