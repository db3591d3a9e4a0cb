/*
 * Draws one input or output pin of a node box in the graph editor and keeps an input's look in
 * step with whether the pin owns a value item. An input is always in one of two watch states, on
 * its node for an added item or on its own item for deletion, and notify() moves it from one to
 * the other and repaints. Outputs observe nothing. The position is kept in graph units; painting
 * and bounds convert it through the panel's view transform.
 */
#include "ui/grapheditor/PinComponent.h"

#include <cmath>

#include "base/Utf8Text.h"
#include "nodes/ChangeManager.h"
#include "nodes/ColorRGBA.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/NodeItemComponent.h"

const char* pinComponentTypeName(int type)
{
    static const char* const names[] = {"INPUT_PIN", "OUTPUT_PIN", "INPUT_LINKER", "OUTPUT_LINKER"};
    // The enum starts at 1, so type 3 reads names[2], "INPUT_LINKER"; the range test keeps 0 and 5
    // out of the array.
    return type >= INPUT_PIN && type <= OUTPUT_LINKER ? names[type - 1] : "INVALID_TYPE";
}

juce::Colour pinTypeJuceColour(NodePinType type)
{
    return pinTypeColour(type).toJuceColour();
}

// The pin must not be null, since its node is asked for the type before the body runs. outputItem
// stays null: one of the two pointers is set, and the other methods tell inputs from outputs by
// it.
PinComponent::PinComponent(NodeGraphEditorPanel& panel, NodeItemComponent& ownerBox, NodePin* shown)
    : NGEComponent(panel), type(shown->node()->isInputLinker() ? INPUT_LINKER : INPUT_PIN), owner(&ownerBox),
      pin(shown)
{
    setTooltip(getName());
    observeValueState();
}

PinComponent::PinComponent(NodeGraphEditorPanel& panel, NodeItemComponent& ownerBox, NodeItem* item)
    : NGEComponent(panel), type(item->isOutputLinker() ? OUTPUT_LINKER : OUTPUT_PIN), owner(&ownerBox),
      outputItem(item)
{
    setTooltip(getName());
}

PinComponent::~PinComponent()
{
    if (ChangeManager* changes = ChangeManager::instance(); changes != nullptr && pin != nullptr)
        changes->stopObserving(this);
}

bool PinComponent::holdsOwnValue() const
{
    return pin != nullptr && pin->ownedItem() != nullptr;
}

void PinComponent::observeValueState()
{
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return;
    // Dropping the old registration first leaves one watch at a time.
    changes->stopObserving(this);
    if (holdsOwnValue())
        changes->observe(pin->ownedItem(), this, ITEM_DELETE, nullptr);
    else
        changes->observe(pin->node(), this, ITEM_ADDED, nullptr);
}

void PinComponent::notify(const ChangeEvent& event, void*)
{
    if (event.type == ITEM_ADDED)
    {
        // The watch covers the whole node, so an item added to another owner is ignored and the
        // watch stays.
        if (event.owner != static_cast<NodeItemOwner*>(pin))
            return;
        if (ChangeManager* changes = ChangeManager::instance())
        {
            changes->stopObserving(this);
            changes->observe(event.item, this, ITEM_DELETE, nullptr);
        }
        // The graph input now takes its value from inside the pin: the outer wire goes.
        if (type == INPUT_LINKER)
            panel->removeConnectorsOfPin(*this);
        repaint();
        return;
    }
    if (ChangeManager* changes = ChangeManager::instance())
    {
        changes->stopObserving(this);
        // Goes straight back to waiting for an addition without asking holdsOwnValue(), so it
        // doesn't matter whether the pin still refers to the item being deleted.
        changes->observe(pin->node(), this, ITEM_ADDED, nullptr);
    }
    repaint();
}

NodeItem* PinComponent::getNode() const
{
    return outputItem != nullptr ? outputItem : pin->node();
}

juce::String PinComponent::getName() const
{
    return pin != nullptr ? utf8ToJuceString(pin->name()) : utf8ToJuceString(outputItem->name().c_str());
}

juce::Colour PinComponent::getColour() const
{
    if (pin != nullptr)
        return pinTypeJuceColour(pin->type());
    // The cast to Node is valid only after isNode(); other items get the colour of the unknown
    // type.
    return outputItem->isNode() ? pinTypeJuceColour(static_cast<Node*>(outputItem)->outType())
                                : pinTypeJuceColour(PT_UNKNOWN);
}

bool PinComponent::hitTest(float x, float y)
{
    return std::abs(x - position.x) < 8.0f && std::abs(y - position.y) < 8.0f;
}

juce::Rectangle<int> PinComponent::getBounds()
{
    const juce::Point<float> centre = position.transformedBy(panel->getViewTransform());
    // Rounds outwards to whole pixels: a centre at x 100.3 gives 84 to 117.
    const int left = int(std::floor(centre.x - 16.0f));
    const int top = int(std::floor(centre.y - 16.0f));
    return juce::Rectangle<int>::leftTopRightBottom(left, top, int(std::ceil(centre.x + 16.0f)),
                                                    int(std::ceil(centre.y + 16.0f)));
}

void PinComponent::paint(juce::Graphics& g)
{
    // Taken anew at each paint, so a renamed pin gets its new tooltip.
    setTooltip(getName());
    const float z = panel->getZoom();
    const juce::Point<float> centre = position.transformedBy(panel->getViewTransform());
    const juce::Colour colour = getColour();
    if (holdsOwnValue())
    {
        const float r = 4.5f * z;
        g.setColour(colour);
        g.fillEllipse(centre.x - r, centre.y - r, 2 * r, 2 * r);
    }
    else
    {
        // Half of the 1.5 stroke lies outside the radius, so the ring reaches 4.5, as far as the
        // dot.
        const float r = 3.75f * z;
        g.setColour(juce::Colour(0x40000000));
        g.fillEllipse(centre.x - r, centre.y - r, 2 * r, 2 * r);
        g.setColour(colour);
        g.drawEllipse(centre.x - r, centre.y - r, 2 * r, 2 * r, 1.5f * z);
    }
    if (highlighted)
    {
        const float side = 16.0f * z;
        g.setColour(colour);
        g.drawRect(juce::Rectangle<float>(centre.x - side / 2, centre.y - side / 2, side, side), 3.0f * z);
    }
}
