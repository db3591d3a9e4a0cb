#pragma once
// Combines any number of geometry inputs into one; A_PIN_COUNT says how many.

#include "nodes/Node.h"

class GeometryGroupNode : public Node
{
public:
    // More inputs than this are refused: the count comes from clients and scene files, and each
    // pin costs memory.
    static constexpr int32_t maxPins = 65536;

    GeometryGroupNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                      Vec2f position);

    // Adds or removes inputs until there are A_PIN_COUNT; removed inputs take their items along.
    bool onEvaluate() override;
    // Geometry pins only, named "Input " and their number whatever name is asked for.
    NodePin* createDynamicPin(NodePinType type, const std::string& name) override;
};

// The menu's group: created (or replacing an item) with two inputs.
NodeItem* createGeometryGroup(NodeItem* toReplace, NodeItemOwner* owner, bool flush, const std::string& name,
                              bool extra, Zizuza::Vec2<float> position);
