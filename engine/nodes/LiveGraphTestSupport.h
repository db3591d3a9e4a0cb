#pragma once
// Test helpers for the live graph: a few small node types registered from test code (value
// nodes of several pin types and a consumer with typed pins), the engine services that events
// need (the change manager and a stand-in for the project layer's link), and an observer that
// records the events it is sent.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/EnumPinInfo.h"
#include "nodes/LinkerNode.h"
#include "nodes/Node.h"
#include "nodes/NodeBoxMeasure.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NodesTestSupport.h"
#include "nodes/TestNodeTypeIds.h"

namespace liveGraphTest
{
constexpr NodeType TV_FLOAT = NodeType(testNodeTypeIds::TEST_FLOAT);
constexpr NodeType TV_RGB = NodeType(testNodeTypeIds::TEST_RGB);
constexpr NodeType TV_GREY = NodeType(testNodeTypeIds::TEST_GREY);
constexpr NodeType TV_ENUM = NodeType(testNodeTypeIds::TEST_ENUM);
constexpr NodeType TV_BOOL = NodeType(testNodeTypeIds::TEST_BOOL);
constexpr NodeType TV_INT = NodeType(testNodeTypeIds::TEST_INT);
constexpr NodeType TV_STRING = NodeType(testNodeTypeIds::TEST_STRING);
constexpr NodeType TV_MIXER = NodeType(testNodeTypeIds::TEST_MIXER);
constexpr NodeType TV_PASSIVE = NodeType(testNodeTypeIds::TEST_PASSIVE);

// Counts its evaluations; every test type is this class.
class TestNode : public Node
{
public:
    int evaluations = 0;
    // Runs inside each evaluation, for tests of what an evaluation may do.
    std::function<void(TestNode&)> duringEvaluation;

    TestNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins, Vec2f position)
        : Node(info, owner, name, configurePins, position)
    {
    }

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                        bool configurePins, Vec2f position)
    {
        return new TestNode(info, owner, name, configurePins, position);
    }

    bool onEvaluate() override
    {
        ++evaluations;
        if (duringEvaluation)
            duringEvaluation(*this);
        return true;
    }
};

inline const EnumEntry* testEnumEntries()
{
    static const EnumEntry entries[] = {{1, "one"}, {4, "four"}, {9, "nine"}};
    return entries;
}

struct TestTypes
{
    std::vector<AttributeInfo> floatValue{AttributeInfo::makeFloat3(A_VALUE, "", {0.25f, 0.25f, 0.25f})};
    std::vector<AttributeInfo> greyValue{AttributeInfo::makeFloat(A_VALUE, "", 0.5f)};
    std::vector<AttributeInfo> intValue{AttributeInfo::makeInt3(A_VALUE, "", {0, 0, 0})};
    std::vector<AttributeInfo> boolValue{AttributeInfo::makeBool(A_VALUE, "", false)};
    std::vector<AttributeInfo> stringValue{AttributeInfo::makeString(A_VALUE, "", "")};
    std::vector<NodePinInfo> mixerPins;
    std::vector<std::unique_ptr<NodeInfo>> infos;

    TestTypes()
    {
        FloatRangeInfo amount;
        amount.setVec3(0, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f);
        IntRangeInfo power;
        power.setVec3(2, 2, 2, 0, 10, 0, 0, 10);
        mixerPins.push_back(NodePinInfo::makeFloatPin(P_AMOUNT, "Amount", "", TV_FLOAT, amount));
        mixerPins.push_back(NodePinInfo::makeTexturePin(P_TEXTURE, "Texture", "", false, TexturePinDefault(0.2f, 0.3f, 0.4f)));
        mixerPins.push_back(
            NodePinInfo::makeEnumPin(P_SIZE, "Size", "", TV_ENUM, EnumPinInfo(testEnumEntries(), 3, 4)));
        mixerPins.push_back(NodePinInfo::makeBoolPin(P_ENABLED, "Enabled", "", NT_UNKNOWN, true));
        mixerPins.push_back(NodePinInfo::makeIntPin(P_POWER, "Power", "", NT_UNKNOWN, power));
        mixerPins.push_back(NodePinInfo(P_INPUT, PT_STRING, "Text", "", NT_UNKNOWN));
        add(TV_FLOAT, PT_FLOAT, "Float value", 4, nullptr, 0, floatValue);
        add(TV_RGB, PT_TEXTURE, "RGB value", 4, nullptr, 0, floatValue);
        add(TV_GREY, PT_TEXTURE, "Grey value", 4, nullptr, 0, greyValue);
        add(TV_ENUM, PT_ENUM, "Enum value", 4, nullptr, 0, intValue);
        add(TV_BOOL, PT_BOOL, "Bool value", 4, nullptr, 0, boolValue);
        add(TV_INT, PT_INT, "Int value", 4, nullptr, 0, intValue);
        add(TV_STRING, PT_STRING, "String value", 4, nullptr, 0, stringValue);
        add(TV_MIXER, PT_FLOAT, "Mixer", 8, mixerPins.data(), uint32_t(mixerPins.size()), floatValue);
        add(TV_PASSIVE, PT_FLOAT, "Passive", 0, mixerPins.data(), uint32_t(mixerPins.size()), floatValue);
    }

    void add(NodeType type, NodePinType outType, const char* name, uint32_t flags, const NodePinInfo* pins,
             uint32_t pinCount, const std::vector<AttributeInfo>& attributes)
    {
        infos.push_back(std::make_unique<NodeInfo>(type, outType, "", name, 0, flags, &TestNode::create, pins, pinCount,
                                                   attributes.data(), uint32_t(attributes.size())));
    }
};

inline void registerTestTypes()
{
    static const TestTypes types;
}

// Stands in for the project layer, which the node system's events need to be delivered at all;
// counts the targets it is told of (counting allocates nothing).
class TestProjectLink : public ProjectLink
{
public:
    int changes = 0;
    void itemChanged(NodeItem*) override { ++changes; }
};

// The services an edit reaches: change manager and project link. A graph of the current version
// to build in.
class LiveGraphTest : public ::testing::Test
{
protected:
    std::unique_ptr<NodeGraph> root;
    TestProjectLink projectLink;

    void SetUp() override
    {
        registerTestTypes();
        ChangeManager::createInstance();
        ChangeManager::setProjectLink(&projectLink);
        root = std::make_unique<NodeGraph>(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "root",
                                           int32_t(currentEngineVersion));
    }

    void TearDown() override
    {
        root.reset();
        ChangeManager::removeProjectLink(&projectLink);
        ChangeManager::deleteInstance();
    }

    static ChangeManager& changes() { return *ChangeManager::instance(); }

    TestNode* node(NodeItemOwner& owner, NodeType type, const std::string& name = "", Vec2f at = {0, 0},
                   bool configure = true)
    {
        return static_cast<TestNode*>(owner.createNode(type, 0, name, false, configure, at));
    }

    Node* linker(NodeGraph& graph, bool output, NodePinType type, float x, const std::string& name = "")
    {
        return graph.createNode(linkerType(output, type), 0, name, false, false, {x, 0});
    }

    // Two sub-graphs "first" and "second" of owner whose inputs read each other's outputs and
    // whose outputs read their own inputs (in1 <- out2, out2 <- in2, in2 <- out1, out1 <- in1):
    // a loop made of float linkers only, closed past the connection check as a scene reader can.
    struct LinkerLoop
    {
        Node* in1;
        Node* out1;
        Node* in2;
        Node* out2;
    };
    LinkerLoop linkerLoop(NodeGraph& owner)
    {
        NodeGraph* first = owner.createGraph(GT_STANDARD, 0, "first", false, {0, 0});
        NodeGraph* second = owner.createGraph(GT_STANDARD, 0, "second", false, {0, 0});
        const LinkerLoop loop{linker(*first, false, PT_FLOAT, 0), linker(*first, true, PT_FLOAT, 1),
                              linker(*second, false, PT_FLOAT, 0), linker(*second, true, PT_FLOAT, 1)};
        loop.out1->pin(P_INPUT).connectTo(loop.in1, 0);
        loop.out2->pin(P_INPUT).connectTo(loop.in2, 0);
        loop.in2->pin(P_INPUT).connectTo(loop.out1, 0);
        loop.in1->pin(P_INPUT).connectTo(loop.out2, 0);
        return loop;
    }
};

// Boxes as wide as their names make them, as the graph editor's are, so that a layout that mixes
// up the sizes of different items shows it. Registered for the life of the holder.
class ScopedNameWideBoxes
{
public:
    ScopedNameWideBoxes() { setNodeBoxMeasure(&measure); }
    ~ScopedNameWideBoxes() { setNodeBoxMeasure(nullptr); }
    ScopedNameWideBoxes(const ScopedNameWideBoxes&) = delete;
    ScopedNameWideBoxes& operator=(const ScopedNameWideBoxes&) = delete;

    static Vec2f measure(const NodeItem* item)
    {
        return item ? Vec2f{60.0f + 9.0f * float(item->name().size()), 25.0f} : defaultNodeBoxSize;
    }
};

// Records every event of the items it observes as "TYPE item-name".
class RecordingObserver : public NodeItemObserver
{
public:
    std::vector<std::string> events;

    void notify(const ChangeEvent& event, void*) override
    {
        events.push_back(changeEventTypeName(event.type) + " " + (event.item ? event.item->name() : "-"));
    }
};
} // namespace liveGraphTest
