/*
 * Two buttons step the node's A_PIN_COUNT up or down by one, each click as its own ItemEdit; the
 * count is read from the attribute at the click, so the editor keeps no copy that could go stale.
 */
#include "ui/inspector/GeometryGroupComponent.h"

#include <limits>

#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "ui/inspector/ItemEdit.h"

GeometryGroupComponent::GeometryGroupComponent(Node* node) : ItemSubComponent(node)
{
    add = std::make_unique<juce::TextButton>("Add input", "Adds a new geometry input to the end");
    add->setBounds(0, 0, 77, 16);
    add->addListener(this);
    addAndMakeVisible(*add);
    remove = std::make_unique<juce::TextButton>("Remove input", "Remove last geometry input");
    remove->setBounds(80, 0, 77, 16);
    remove->addListener(this);
    addAndMakeVisible(*remove);
}

GeometryGroupComponent::~GeometryGroupComponent()
{
    remove.reset();
    add.reset();
}

void GeometryGroupComponent::buttonClicked(juce::Button* button)
{
    const int32_t count = item().attributes().valueById(A_PIN_COUNT).getInt();
    // At the largest int32_t the click does nothing, because count + 1 would overflow.
    if (button == add.get() && count < std::numeric_limits<int32_t>::max())
        ItemEdit(item()).setInt(A_PIN_COUNT, count + 1).finish();
    // Never below no inputs, and a refused removal records nothing.
    else if (button == remove.get() && count >= 1)
        ItemEdit(item()).setInt(A_PIN_COUNT, count - 1).finish();
}
