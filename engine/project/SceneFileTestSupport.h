#pragma once
// Test helpers of the scene file tests: a node type with a value of every attribute type, arrays
// and a packaged file name, a consumer with two float pins and a dynamic pin, a rich scene built
// from them, and the scene text of a graph.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/LinkerNode.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/RegularAnimator.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/TestNodeTypeIds.h"
#include "project/RvsWriter.h"

namespace sceneFileTest
{
constexpr NodeType SF_VALUES = NodeType(testNodeTypeIds::SCENE_FILE_VALUES);
constexpr NodeType SF_CONSUMER = NodeType(testNodeTypeIds::SCENE_FILE_CONSUMER);
// Few attributes, for golden texts that stay readable.
constexpr NodeType SF_SMALL = NodeType(testNodeTypeIds::SCENE_FILE_SMALL);
// A graph type that is not inspectable.
constexpr NodeGraphType SF_CLOSED_GRAPH = NodeGraphType(testGraphTypeIds::SCENE_FILE_CLOSED);

class SceneFileNode : public Node
{
public:
    SceneFileNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                  Vec2f position)
        : Node(info, owner, name, configurePins, position)
    {
    }

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool, bool configurePins,
                        Vec2f position)
    {
        return new SceneFileNode(info, owner, name, configurePins, position);
    }

    // Float inputs of any name.
    NodePin* createDynamicPin(NodePinType type, const std::string& name) override
    {
        static const NodePinInfo floatInput(P_UNKNOWN, PT_FLOAT, "Extra", "", NT_UNKNOWN);
        return type == PT_FLOAT ? addDynamicPin(floatInput, name, false, false) : nullptr;
    }
};

inline AttributeInfo arrayOf(AttributeId id, AttributeType type)
{
    return AttributeInfo(id, type, true, "");
}

struct SceneFileTypes
{
    std::vector<AttributeInfo> values{
        AttributeInfo::makeBool(A_CAN_WRAP_X, "", false),
        AttributeInfo::makeInt(A_PIN_COUNT, "", 0),
        AttributeInfo::makeInt2(A_SIZE, "", {0, 0}),
        AttributeInfo::makeInt3(A_CAM_PAN_MOD_KEY, "", {0, 0, 0}),
        AttributeInfo::makeInt4(A_CAM_ROT_MOD_KEY, "", {0, 0, 0, 0}),
        AttributeInfo::makeFloat(A_VALUE, "", 0.5f),
        AttributeInfo::makeFloat2(A_ASPECT_RATIO, "", {0.0f, 0.0f}),
        AttributeInfo::makeFloat3(A_COLOR, "", {0.1f, 0.2f, 0.3f}),
        AttributeInfo::makeFloat4(A_CAM_ZOOM_MOD_KEY, "", {0.0f, 0.0f, 0.0f, 0.0f}),
        AttributeInfo(A_TRANSFORM, AT_MATRIX, false, ""),
        AttributeInfo(A_TYPE, AT_BYTE, false, ""),
        AttributeInfo::makeString(A_BACKGROUND_IMAGE_PATH, "", ""),
        arrayOf(A_VERTICES_PER_POLY, AT_INT),
        arrayOf(A_VERTICES, AT_FLOAT3),
        arrayOf(A_TRANSFORMS, AT_MATRIX),
        arrayOf(A_MATERIAL_NAMES, AT_STRING),
        AttributeInfo::makeFilename(A_PACKAGE, "", AttributeId(0)),
        AttributeInfo::makeFilename(A_FILENAME, "", A_PACKAGE),
    };
    std::vector<AttributeInfo> consumerValues{AttributeInfo::makeFloat(A_VALUE, "", 0.0f)};
    std::vector<AttributeInfo> smallValues{AttributeInfo::makeFloat(A_VALUE, "", 0.0f),
                                           AttributeInfo::makeString(A_BACKGROUND_IMAGE_PATH, "", ""),
                                           arrayOf(A_VERTICES_PER_POLY, AT_INT), arrayOf(A_MATERIAL_NAMES, AT_STRING)};
    std::vector<NodePinInfo> consumerPins{NodePinInfo(P_AMOUNT, PT_FLOAT, "Amount", "", NT_UNKNOWN),
                                          NodePinInfo(P_INPUT, PT_FLOAT, "Input", "", NT_UNKNOWN)};
    std::vector<std::unique_ptr<NodeInfo>> infos;
    NodeGraphInfo closedGraph{SF_CLOSED_GRAPH, PT_UNKNOWN, "", "Closed", 0, NodeGraphInfo::NOT_INSPECTABLE,
                              &createStandardNodeGraph, nullptr, 0};

    SceneFileTypes()
    {
        add(SF_VALUES, "Values", nullptr, 0, values);
        add(SF_CONSUMER, "Consumer", consumerPins.data(), uint32_t(consumerPins.size()), consumerValues);
        add(SF_SMALL, "Small", consumerPins.data(), uint32_t(consumerPins.size()), smallValues);
    }

    void add(NodeType type, const char* name, const NodePinInfo* pins, uint32_t pinCount,
             const std::vector<AttributeInfo>& attributes)
    {
        infos.push_back(std::make_unique<NodeInfo>(type, PT_FLOAT, "", name, 0, 0, &SceneFileNode::create, pins,
                                                   pinCount, attributes.data(), uint32_t(attributes.size())));
    }
};

inline void registerSceneFileTypes()
{
    static const SceneFileTypes types;
}

inline Node* createNode(NodeItemOwner& owner, NodeType type, const std::string& name, Vec2f at = {0, 0})
{
    return owner.createNode(type, 0, name, false, false, at);
}

inline std::string sceneText(NodeGraph& graph, const FileName& baseDirectory = FileName(), bool relative = false)
{
    std::ostringstream out;
    const RvsWriter writer(graph, out, baseDirectory, relative, nullptr, nullptr);
    return out.str();
}

// A scene with every kind of content the format carries: values of all types, shared and empty
// arrays, a shared animator, pins owning nodes and graphs, a connection to a node written later,
// a dynamic pin, collapse states, client texts and texts that need escaping.
inline void buildRichScene(RootNodeGraph& root)
{
    registerSceneFileTypes();
    Node* consumer = createNode(root, SF_CONSUMER, "consumer <&'\">", {1.5f, -2.25f});
    consumer->setCollapseState(5);
    consumer->setPinGroupState("Base", 2);
    consumer->setPinGroupState("Group \"one\" & <two>", 1);
    consumer->setPluginDataStr("client 'text'");
    Node* values = createNode(root, SF_VALUES, "values", {0.1f, 100000.0f});
    AttributeContainer& attributes = values->attributes();
    attributes.valueById(A_CAN_WRAP_X).setBool(true);
    attributes.valueById(A_PIN_COUNT).setInt(-7);
    attributes.valueById(A_SIZE).setInt2({1920, -1080});
    attributes.valueById(A_CAM_PAN_MOD_KEY).setInt3({1, 2, 3});
    attributes.valueById(A_CAM_ROT_MOD_KEY).setInt4({-1, 0, 1, 2147483647});
    attributes.valueById(A_ASPECT_RATIO).setFloat2({0.1f, 1e-7f});
    attributes.valueById(A_COLOR).setFloat3({1.0f / 3.0f, 1234567.0f, -0.0001f});
    attributes.valueById(A_CAM_ZOOM_MOD_KEY).setFloat4({1e30f, -2.5f, 0.0f, 16777217.0f});
    Zizuza::Matrix<float> matrix;
    for (int row = 0; row < 3; ++row)
        matrix.m[row] = {float(row) + 0.1f, float(row) * 2.0f, -float(row), 1.0f / float(row + 7)};
    attributes.valueById(A_TRANSFORM).setMatrix(matrix);
    attributes.valueById(A_TYPE).setByte(200);
    attributes.valueById(A_BACKGROUND_IMAGE_PATH).setString("line one\nline \"two\" & <three>");
    const int polys[] = {3, 4, 5};
    attributes.valueById(A_VERTICES_PER_POLY).setIntArray(new ConstRefArray<int>(polys, 3));
    const Zizuza::Vec3<float> points[] = {{0.1f, 0.2f, 0.3f}, {-1.0f, 2.0f, 1e-9f}};
    attributes.valueById(A_VERTICES).setFloat3Array(new ConstRefArray<Zizuza::Vec3<float>>(points, 2));
    const char* names[] = {"plain", "with \"quote\"", ""};
    attributes.valueById(A_MATERIAL_NAMES).setStringArray(copyStringArray(names, 3));

    // Shares its arrays with the first value node; its transforms array stays empty like the
    // first one's.
    Node* sharing = createNode(root, SF_VALUES, "sharing", {3, 4});
    sharing->setAttrValue(A_VERTICES, attributes.valueById(A_VERTICES), 0);
    sharing->setAttrValue(A_MATERIAL_NAMES, attributes.valueById(A_MATERIAL_NAMES), 0);

    RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0.0f, 0.25f}, 1.0f));
    animator->setValues(RefPtr<ConstRefArray<float>>(new ConstRefArray<float>(std::vector<float>{1, 2, 3, 4}.data(), 4)));
    values->setAnimator(A_VALUE, animator.get(), 0);
    sharing->setAnimator(A_VALUE, animator.get(), 0);

    // A node owned by a pin, and a connection to a node written after the consumer.
    Node* owned = createNode(consumer->pin(P_AMOUNT), SF_VALUES, "");
    owned->attributes().valueById(A_VALUE).setFloat(0.75f);
    Node* later = createNode(root, SF_VALUES, "later", {7, 8});
    consumer->pin(P_INPUT).connectTo(later, 0);
    consumer->createDynamicPin(PT_FLOAT, "extra");

    // A sub-graph with linkers, and a graph owned by a pin that feeds it through its output.
    NodeGraph* sub = root.createGraph(GT_STANDARD, 0, "sub 'graph'", false, {-5, 6});
    sub->setCollapseState(2);
    Node* input = createNode(*sub, linkerType(false, PT_FLOAT), "in", {0, 0});
    Node* output = createNode(*sub, linkerType(true, PT_FLOAT), "out", {10, 0});
    output->pin(P_INPUT).connectTo(input, 0);
    Node* second = createNode(root, SF_CONSUMER, "second", {20, 20});
    NodeGraph* pinGraph = second->pin(P_AMOUNT).createGraph(GT_STANDARD, 0, "", false, {0, 0});
    Node* pinOutput = createNode(*pinGraph, linkerType(true, PT_FLOAT), "result", {4, 0});
    createNode(pinOutput->pin(P_INPUT), SF_VALUES, "");
    second->pin(P_AMOUNT).connectTo(pinOutput, 0);
}

// xmllint's verdict on the text; skipped where the tool is missing.
inline bool xmllintAccepts(const std::string& text, const std::string& folder)
{
    const std::string path = folder + "/lint.rvs";
    std::ofstream(path, std::ios::binary) << text;
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

inline bool hasXmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}
} // namespace sceneFileTest
