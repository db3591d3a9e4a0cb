#pragma once
// The box of a node item in the graph editor. Its size is also the measure by which the node
// system lays out graphs and places the linkers of a new group, so it needs no window.

#include <string>

#include "base/ApiRecords.h"

class NodeItem;

class NodeItemComponent
{
public:
    // 200 x 25 for annotations; else 25 high and wide enough for the pins, the outputs and the
    // name in the interface font.
    static Zizuza::Vec2<float> preferredSize(const NodeItem* item);
    // The width of a text in the interface font (13 point, plain).
    static float nameWidth(const std::string& text);
};
