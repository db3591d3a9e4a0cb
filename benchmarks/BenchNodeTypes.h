#pragma once
// Node types of a benchmark's own (benchmarks are programs apart from the tests): boxes of float
// pins in [0, 1] whose default values are pinless value nodes of one colour attribute. A
// NodeInfo registers its type while it lives.

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "nodes/AttributeInfo.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"

namespace benchNodes
{
class BenchNode : public Node
{
public:
    using Node::Node;

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool, bool configure,
                        Vec2f position)
    {
        return new BenchNode(info, owner, name, configure, position);
    }
};

struct PinName
{
    PinId id;
    const char* name;
};

struct FloatBoxTypes
{
    std::vector<AttributeInfo> value{AttributeInfo::makeFloat3(A_VALUE, "", {0.5f, 0.5f, 0.5f})};
    std::vector<NodePinInfo> pins;
    std::unique_ptr<NodeInfo> valueInfo;
    std::unique_ptr<NodeInfo> boxInfo;

    FloatBoxTypes(NodeType valueType, NodeType boxType, const char* boxName, std::initializer_list<PinName> boxPins)
    {
        FloatRangeInfo range;
        range.setScalar(0, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.01f);
        for (const PinName& pin : boxPins)
            pins.push_back(NodePinInfo::makeFloatPin(pin.id, pin.name, "", valueType, range));
        valueInfo = std::make_unique<NodeInfo>(valueType, PT_FLOAT, "", "Value", 0, 4, &BenchNode::create, nullptr, 0,
                                               value.data(), uint32_t(value.size()));
        boxInfo = std::make_unique<NodeInfo>(boxType, PT_FLOAT, "", boxName, 0, 8, &BenchNode::create, pins.data(),
                                             uint32_t(pins.size()), value.data(), uint32_t(value.size()));
    }
};
} // namespace benchNodes
