// The node types of ApiTestTypes.h. No tests here: the registration is the only part of the
// interface's tests that reaches into the node system.
#include "api/ApiTestTypes.h"

#include <memory>
#include <vector>

#include "nodes/AttributeInfo.h"
#include "nodes/EnumPinInfo.h"
#include "nodes/PinValueRange.h"
#include "nodes/ValueRangeDefaults.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/TestNodeTypeIds.h"

namespace apiTestTypes
{
class CountingNode : public Node
{
public:
    int evaluations = 0;

    CountingNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                 Vec2f position)
        : Node(info, owner, name, configurePins, position)
    {
    }

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                        bool configurePins, Vec2f position)
    {
        return new CountingNode(info, owner, name, configurePins, position);
    }

    bool onEvaluate() override
    {
        ++evaluations;
        return true;
    }
};

AttributeInfo arrayOf(AttributeId id, AttributeType type)
{
    return AttributeInfo(id, type, true, "");
}

struct Types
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
        AttributeInfo(A_FILENAME, AT_FILENAME, false, ""),
        AttributeInfo::makeString(A_BACKGROUND_IMAGE_PATH, "", "sky"),
    };
    std::vector<AttributeInfo> mesh{
        arrayOf(A_CAN_WRAP_Y, AT_BOOL),
        arrayOf(A_VERTICES_PER_POLY, AT_INT),
        arrayOf(A_POLY_VERTEX_INDICES, AT_INT),
        arrayOf(A_IMAGE_PAN_MOD_KEY, AT_INT2),
        arrayOf(A_IMAGE_PAN_INVERT_FLAG, AT_INT3),
        arrayOf(A_ALLOW_STATISTICS_COLLECTION, AT_INT4),
        arrayOf(A_HAIR_THICKNESS, AT_FLOAT),
        arrayOf(A_HAIR_UVS, AT_FLOAT2),
        arrayOf(A_VERTICES, AT_FLOAT3),
        arrayOf(A_NORMALS, AT_FLOAT3),
        arrayOf(A_HAIR_VERTEX_SPEED, AT_FLOAT4),
        arrayOf(A_TRANSFORMS, AT_MATRIX),
        arrayOf(A_MATERIAL_NAMES, AT_STRING),
        arrayOf(A_OBJECT_NAMES, AT_STRING),
        arrayOf(A_ACTIVE_RENDER_DEVICES_LIST, AT_FILENAME),
        arrayOf(A_BUFFER, AT_BYTE),
        AttributeInfo::makeBool(A_CONSTANT_TOPOLOGY, "", false),
        AttributeInfo::makeBool(A_RELOAD, "", false),
        AttributeInfo(A_FILENAME, AT_FILENAME, false, ""),
    };
    std::vector<AttributeInfo> consumerValues{AttributeInfo::makeFloat(A_VALUE, "", 0.0f),
                                              AttributeInfo::makeFloat(A_COLOR, "", 0.0f)};
    std::vector<NodePinInfo> consumerPins{NodePinInfo(P_AMOUNT, PT_FLOAT, "Amount", "", NT_UNKNOWN),
                                          NodePinInfo(P_INPUT, PT_FLOAT, "Input", "", NT_UNKNOWN)};
    const EnumEntry borderModes[3] = {{0, "zero"}, {2, "two"}, {5, "five"}};
    std::vector<NodePinInfo> valuePins{
        NodePinInfo::makeBoolPin(P_INVERT, "Invert", "", NT_BOOL, true),
        NodePinInfo::makeFloatPin(P_AMOUNT, "Amount", "", NT_FLOAT,
                                  FloatRangeInfo().setScalar(0, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.01f)),
        NodePinInfo::makeFloatPin(P_POSITION, "Position", "", NT_FLOAT,
                                  FloatRangeInfo().setVec3(0, 0.1f, 0.2f, 0.3f, 0.0f, 1.0f, 0.0f, 1.0f)),
        NodePinInfo::makeIntPin(P_OCTAVES, "Octaves", "", NT_INT, IntRangeInfo().setScalar(5, 1, 16, 0, 1, 16)),
        NodePinInfo::makeIntPin(P_RESOLUTION, "Resolution", "", NT_INT,
                                IntRangeInfo().setVec2(640, 480, 1, 4096, 0, 1, 4096)),
        NodePinInfo::makeIntPin(P_SIZE, "Size", "", NT_INT, IntRangeInfo().setVec3(1, 2, 3, 0, 100, 0, 0, 100)),
        NodePinInfo::makeEnumPin(P_BORDER_MODE, "Border mode", "", NT_ENUM, EnumPinInfo(borderModes, 3, 0)),
        NodePinInfo::makeTransformPin(P_TRANSFORM, "Transform", "", NT_TRANSFORM_VALUE, ValueRangeDefaults(3)),
        NodePinInfo::makeStringPin(P_INPUT, "Text", "", NT_STRING, StringPinSettings{"default"}),
        NodePinInfo::makeTexturePin(P_TEXTURE, "Texture", "", true, TexturePinDefault(false, 0.7f)),
    };
    std::vector<AttributeInfo> noAttributes;
    std::vector<std::unique_ptr<NodeInfo>> infos;

    Types()
    {
        add(testNodeTypeIds::API_VALUES, "Values", nullptr, 0, values);
        add(testNodeTypeIds::API_MESH, "Mesh", nullptr, 0, mesh);
        add(testNodeTypeIds::API_CONSUMER, "Consumer", consumerPins.data(), uint32_t(consumerPins.size()),
            consumerValues);
        add(testNodeTypeIds::API_PIN_VALUES, "Pin values", valuePins.data(), uint32_t(valuePins.size()), noAttributes);
    }

    void add(int type, const char* name, const NodePinInfo* pins, uint32_t pinCount,
             const std::vector<AttributeInfo>& attributes)
    {
        infos.push_back(std::make_unique<NodeInfo>(NodeType(type), PT_FLOAT, "", name, 0, 0, &CountingNode::create,
                                                   pins, pinCount, attributes.data(), uint32_t(attributes.size())));
    }
};

NodeType registered(int type)
{
    static const Types types;
    return NodeType(type);
}

Zizuza::NodeType valuesType()
{
    return registered(testNodeTypeIds::API_VALUES);
}

Zizuza::NodeType meshType()
{
    return registered(testNodeTypeIds::API_MESH);
}

Zizuza::NodeType pinValuesType()
{
    return registered(testNodeTypeIds::API_PIN_VALUES);
}

Zizuza::NodeType consumerType()
{
    return registered(testNodeTypeIds::API_CONSUMER);
}

int evaluationCount(const Zizuza::ApiItem* item)
{
    const auto* node = dynamic_cast<const CountingNode*>(reinterpret_cast<const NodeItem*>(item));
    return node ? node->evaluations : -1;
}
} // namespace apiTestTypes
