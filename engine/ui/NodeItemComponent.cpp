/*
 * Computes the size of an item's box, taking the largest of a minimum width and the widths that
 * its pins, outputs and name ask for.
 */
#include "ui/NodeItemComponent.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"

#include <juce_graphics/juce_graphics.h>

float NodeItemComponent::nameWidth(const std::string& text)
{
    // The font engine measures from the font files alone; no display or window is involved.
    static const juce::Font interfaceFont(13.0f);
    return interfaceFont.getStringWidthFloat(utf8ToJuceString(text.c_str()));
}

Zizuza::Vec2<float> NodeItemComponent::preferredSize(const NodeItem* item)
{
    if (item == nullptr)
        return Zizuza::Vec2<float>{75.0f, 25.0f};
    if (item->isNode() && static_cast<const Node*>(item)->type() == NT_ANNOTATION)
        return Zizuza::Vec2<float>{200.0f, 25.0f};
    float inputs = 0.0f;
    // A node counts a fixed 40 for its outputs; its inputs take 20 per pin plus 20, so five pins
    // ask for 120.
    float outputs = 40.0f;
    if (item->isNode())
        inputs = 20.0f * float(static_cast<const Node*>(item)->pinCount()) + 20.0f;
    else
    {
        // The cast is unchecked: an item that is not a node must be a graph.
        const NodeGraph& graph = static_cast<const NodeGraph&>(*item);
        inputs = 20.0f * float(graph.inputLinkers().size()) + 20.0f;
        outputs = 20.0f * float(graph.outputLinkers().size()) + 20.0f;
    }
    const float textWidth = nameWidth(item->name());
    // Names wider than 269 stop widening the box; 269 + 47 is 316, so the width has no jump there.
    const float nameSpace = textWidth > 269.0f ? 316.0f : textWidth + 47.0f;
    return Zizuza::Vec2<float>{std::max({75.0f, inputs, outputs, nameSpace}), 25.0f};
}
