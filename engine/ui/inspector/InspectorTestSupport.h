#pragma once
// Test support for the node inspector: the application started, a few node types of the tests'
// own (a consumer with grouped value pins, a holder of dynamic pins, a value probe without
// creator), the current project's scene to build in, an inspector pane on it, and an undo clock
// that tests move themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/TestNodeTypeIds.h"
#include "nodes/UndoActions.h"
#include "nodes/UndoManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "ui/inspector/NodeStackComponent.h"
#include "ui/inspector/NodeStackContainerComponent.h"
#include "ui/inspector/NodeStackData.h"
#include "ui/inspector/NodeStackItemComponent.h"

namespace inspectorTest
{
constexpr NodeType IN_CONSUMER = NodeType(testNodeTypeIds::INSPECTOR_CONSUMER);
constexpr NodeType IN_PIN_HOLDER = NodeType(testNodeTypeIds::INSPECTOR_PIN_HOLDER);
constexpr NodeType IN_PROBE = NodeType(testNodeTypeIds::INSPECTOR_PROBE);
constexpr NodeType IN_VALUE_KINDS = NodeType(testNodeTypeIds::INSPECTOR_VALUE_KINDS);

// The value kinds' enum lists -2, 0, 1 and 5, whose label opens two sub-menus.
inline constexpr EnumEntry valueKindsEnum[] = {{-2, "Minus two"}, {0, "Zero"}, {1, "One"}, {5, "Deep|Deeper|Five"}};

class InspectorNode : public Node
{
public:
    using Node::Node;

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool, bool configurePins,
                        Vec2f position)
    {
        return new InspectorNode(info, owner, name, configurePins, position);
    }
};

// The consumer's pins, in order: "Amount" (a float vector 0..100 with the aspect lock and the
// logarithmic toggle), "Power" (int 0..10), "Size" and "Width" (floats of the group "Shape"),
// "Brightness" (a float after the group) and "Texture" (no default node). Entries of these values
// have one-line editors, so they stay closed until opened; a text's entry has none.
struct InspectorTypes
{
    std::vector<AttributeInfo> value{AttributeInfo::makeFloat3(A_VALUE, "", {0.5f, 0.5f, 0.5f})};
    std::vector<NodePinInfo> consumerPins;
    NodePinInfo dynamicFloat;
    NodePinInfo dynamicText{NodePinInfo::makeStringPin(P_UNKNOWN, "Text", "", NT_STRING, StringPinSettings())};
    std::vector<NodePinInfo> valueKindsPins;
    std::unique_ptr<NodeInfo> consumer;
    std::unique_ptr<NodeInfo> holder;
    std::unique_ptr<NodeInfo> probe;
    std::unique_ptr<NodeInfo> valueKinds;

    InspectorTypes() : dynamicFloat(floatPin(P_UNKNOWN, "Value", ""))
    {
        FloatRangeInfo amount;
        amount.setVec3(RANGE_LOGARITHMIC_ALLOWED | RANGE_ASPECT_LOCK, 1.0f, 1.0f, 1.0f, 0.0f, 100.0f, 0.0f, 10.0f);
        IntRangeInfo power;
        power.setScalar(2, 0, 10, 0, 0, 10);
        consumerPins.push_back(NodePinInfo::makeFloatPin(P_AMOUNT, "Amount", "How much", NT_FLOAT, amount));
        consumerPins.push_back(NodePinInfo::makeIntPin(P_POWER, "Power", "", NT_INT, power));
        consumerPins.push_back(floatPin(P_SIZE, "Size", "Shape"));
        consumerPins.push_back(floatPin(P_WIDTH, "Width", "Shape"));
        consumerPins.push_back(floatPin(P_BRIGHTNESS, "Brightness", ""));
        consumerPins.push_back(
            NodePinInfo::makeTexturePin(P_TEXTURE, "Texture", "", false, TexturePinDefault(0.2f, 0.3f, 0.4f)));
        const uint32_t internal = NodeInfo::INTERNAL | NodeInfo::EVALUATES_PINS;
        consumer = std::make_unique<NodeInfo>(IN_CONSUMER, PT_FLOAT, "|Inspector tests|Consumer", "Consumer", 0,
                                              internal, &InspectorNode::create, consumerPins.data(),
                                              uint32_t(consumerPins.size()), value.data(), uint32_t(value.size()));
        holder = std::make_unique<NodeInfo>(IN_PIN_HOLDER, PT_FLOAT, "|Inspector tests|Holder", "Holder", 0, internal,
                                            &InspectorNode::create, nullptr, 0, value.data(), uint32_t(value.size()));
        probe = std::make_unique<NodeInfo>(IN_PROBE, PT_FLOAT, "|Inspector tests|Probe", "Probe", 0,
                                           NodeInfo::INTERNAL, &InspectorNode::create, nullptr, 0, value.data(),
                                           uint32_t(value.size()));
        addValueKindsPins();
        valueKinds = std::make_unique<NodeInfo>(IN_VALUE_KINDS, PT_FLOAT, "|Inspector tests|Value kinds", "Value kinds",
                                                0, internal, &InspectorNode::create, valueKindsPins.data(),
                                                uint32_t(valueKindsPins.size()), value.data(), uint32_t(value.size()));
    }

    // "Enabled" (bool), "Model" (the enum above), "Details" (multi-line text), "Target" (a line
    // of text), "Mesh" (a file of "*.obj"), "Placement" (a spatial transform), "UV" (a 2D
    // transform), "Opacity" (a float texture 0..1), "Colour" (an RGB texture), "Resolution"
    // (an image resolution).
    void addValueKindsPins()
    {
        StringPinSettings multiLine, oneLine, mesh;
        FilePinInfo::set(multiLine, "", FilePinInfo::MULTI_LINE);
        FilePinInfo::set(oneLine, "", 0);
        FilePinInfo::setFilePattern(mesh, "", 0, "*.obj");
        IntRangeInfo resolution;
        resolution.setVec2(640, 480, 1, 16384, 0, 1, 4096);
        valueKindsPins = {
            NodePinInfo::makeBoolPin(P_ENABLED, "Enabled", "", NT_BOOL, true),
            NodePinInfo::makeEnumPin(P_MODEL, "Model", "", NT_ENUM,
                                     EnumPinInfo(valueKindsEnum, uint32_t(std::size(valueKindsEnum)), 0)),
            NodePinInfo::makeStringPin(P_DETAILS, "Details", "", NT_STRING, multiLine),
            NodePinInfo::makeStringPin(P_TARGET, "Target", "", NT_STRING, oneLine),
            NodePinInfo::makeStringPin(P_MESH, "Mesh", "", NT_FILE, mesh),
            NodePinInfo::makeTransformPin(P_ROTATION, "Placement", "", NT_TRANSFORM_VALUE, ValueRangeDefaults(3)),
            NodePinInfo::makeTransformPin(P_SCALE, "UV", "", NT_TRANSFORM_VALUE, ValueRangeDefaults(2)),
            NodePinInfo::makeTexturePin(P_OPACITY, "Opacity", "", true, TexturePinDefault(true, 0.5f)),
            NodePinInfo::makeTexturePin(P_DIFFUSE, "Colour", "", true, TexturePinDefault(0.8f, 0.2f, 0.1f)),
            NodePinInfo::makeIntPin(P_RESOLUTION, "Resolution", "", NT_IMAGE_RESOLUTION, resolution),
        };
    }

    static NodePinInfo floatPin(PinId id, const char* label, const char* group)
    {
        FloatRangeInfo range;
        range.setScalar(0, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.01f);
        return NodePinInfo::makeFloatPin(id, label, "", NT_FLOAT, range, 0, NodePinInfo::allVersionsEnd, group);
    }
};

inline const InspectorTypes& inspectorTypes()
{
    static const InspectorTypes types;
    return types;
}

// A mouse event of the main mouse source at the point of the component, as the toolkit would hand
// it to the component's handlers.
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<int> at,
                                     juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                     juce::Point<int> pressedAt = {-1, -1})
{
    const juce::Point<float> position = at.toFloat();
    const juce::Point<float> down = pressedAt.x < 0 ? position : pressedAt.toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, down, now, 1,
                            position != down);
}

// The undo manager's merge windows on a clock the test moves.
class TestUndoClock
{
public:
    TestUndoClock() { UndoManager::setClock(&read); }
    ~TestUndoClock() { UndoManager::setClock(nullptr); }
    TestUndoClock(const TestUndoClock&) = delete;
    TestUndoClock& operator=(const TestUndoClock&) = delete;

    void advance(int64_t milliseconds) { now() += milliseconds; }

private:
    static int64_t& now()
    {
        static int64_t value = 1000000;
        return value;
    }
    static int64_t read() { return now(); }
};

// Undo steps: each begins with the entry that opened its transaction.
inline size_t undoSteps()
{
    size_t steps = 0;
    for (const UndoAction* entry : UndoManager::undoEntries())
        steps += entry->beginsTransaction ? 1 : 0;
    return steps;
}

// The child entry of the pin, or null.
inline NodeStackItemComponent* childFor(const NodeStackItemComponent& entry, const NodePin* pin)
{
    for (NodeStackItemComponent* child : entry.childEntries())
        if (child->rowData().pin() == pin)
            return child;
    return nullptr;
}

class InspectorTest : public appTest::StartedAppTest
{
protected:
    std::unique_ptr<NodeStackComponent> pane;

    void SetUp() override
    {
        StartedAppTest::SetUp();
        inspectorTypes();
        UndoManager::reset();
    }

    void TearDown() override
    {
        pane.reset();
        StartedAppTest::TearDown();
    }

    static ChangeManager& changes() { return *ChangeManager::instance(); }
    static RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    static Node* add(NodeItemOwner& owner, NodeType type, const std::string& name = "")
    {
        return owner.createNode(type, 0, name, false, true, {0.0f, 0.0f});
    }

    // A holder node with the count of dynamic pins (float ones unless told), each with its value
    // node.
    static Node* holderWithPins(int count, const NodePinInfo& pinInfo = inspectorTypes().dynamicFloat)
    {
        Node* holder = add(scene(), IN_PIN_HOLDER, "holder");
        for (int i = 0; i < count; ++i)
            holder->addDynamicPin(pinInfo, "Value " + std::to_string(i + 1), true, false);
        return holder;
    }

    // A click on the entry's tab and triangle, which opens or closes it and stores that in its
    // item.
    static void clickTriangle(NodeStackItemComponent& entry)
    {
        entry.mouseDown(mouseEventAt(entry, {30, 10}));
    }

    // The entry, opened by a click on its triangle when it was closed.
    static NodeStackItemComponent* opened(NodeStackItemComponent* entry)
    {
        if (entry != nullptr && !entry->isExpanded())
            clickTriangle(*entry);
        return entry;
    }

    // A node of the test type with one pin of every value kind, and the value node behind one.
    static Node* valueKindsNode() { return add(scene(), IN_VALUE_KINDS, "kinds"); }
    static Node* valueOf(Node& node, PinId pin) { return node.pin(pin).inputNode(); }

    // Writes an attribute as another view would, and evaluates the item with the flush.
    template <typename Write>
    static void storeAttribute(NodeItem* item, AttributeId id, Write write)
    {
        AttributeValue& stored = item->attributes().valueById(id);
        write(stored);
        item->attributes().noteWrite(stored);
        item->evaluate(true);
    }



    NodeStackComponent& showPane(int width = 420, int height = 700)
    {
        pane = std::make_unique<NodeStackComponent>();
        pane->setSize(width, height);
        return *pane;
    }

    NodeStackContainerComponent& stack() const { return pane->stack(); }
    NodeStackItemComponent* root() const { return stack().rootEntry(); }

    static void select(const std::vector<NodeItem*>& items, const std::vector<NodePin*>& pins = {})
    {
        changes().setSelection(items, pins, false, false);
    }

};
} // namespace inspectorTest
