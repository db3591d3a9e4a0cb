/*
 * Builds small node graphs, asks NodeStackData::create for the row behind a pin or an item, and
 * checks what the row shows and what its type selector and header button do. The rows are made
 * without an owning entry, so the checks read the row, the graph and the undo history rather than
 * components. A row picks its kind when it is created, so the tests ask for a new one after the
 * pin's content changed. Two pieces of state outlive a row and tie the steps of a test together:
 * the view mode stored in a graph and the undo history, which makes the order of the steps matter.
 */
#include "ui/inspector/NodeStackData.h"

#include <gtest/gtest.h>

#include "nodes/LinkerNode.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "ui/inspector/NsGraphData.h"
#include "ui/inspector/NsNodeData.h"
#include "ui/inspector/NsPinData.h"

namespace nodeStackDataTest
{
using namespace inspectorTest;

class NodeStackDataTest : public InspectorTest
{
protected:
    // The owner is null and the level is fixed at 1, so the row stands alone. Each call creates a
    // new row from the present state of the pin; a row used as a temporary is released at the end
    // of its statement.
    static RefPtr<NodeStackData> rowFor(NodePin* pin, NodeItem* item = nullptr)
    {
        return NodeStackData::create(nullptr, pin, item, 1);
    }

    // The selector's entries as "id text", in order.
    static std::vector<std::string> entries(juce::ComboBox& box)
    {
        // The order of the box is kept, so back() is the entry added last, such as "98 Delete
        // node", which is where the tests look for the row's own choice.
        std::vector<std::string> out;
        for (int i = 0; i < box.getNumItems(); ++i)
            out.push_back(std::to_string(box.getItemId(i)) + " " + box.getItemText(i).toStdString());
        return out;
    }

    static Node* linker(NodeGraph& graph, bool output, NodePinType type, float x, const std::string& name)
    {
        return graph.createNode(linkerType(output, type), 0, name, false, false, {x, 0.0f});
    }
};

TEST_F(NodeStackDataTest, TheRowFollowsWhatThePinLeadsTo)
{
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    NodePin& amount = consumer->pin(P_AMOUNT);
    NodePin& power = consumer->pin(P_POWER);
    NodePin& texture = consumer->pin(P_TEXTURE);
    Node* shared = add(scene(), NT_INT, "shared int");
    // A connection, unlike the value node that amount owns: the row shows the node too, but
    // isOwnedByPin is false and the node's name appears beside the pin's title.
    power.connectTo(shared, 0);
    Node* holder = holderWithPins(1);
    NodePin* dynamic = holder->pinByIndex(0);
    NodeGraph* graph = scene().createGraph(GT_STANDARD, 0, "sub", false, {0, 0});

    struct Case
    {
        const char* what;
        NodePin* pin;
        NodeItem* item;
        const char* kind;
        NodeItem* shown;
        bool ownedByPin;
        std::string title, itemName, description;
    };
    // The item name separates the owned cases: a static pin names the value it owns itself, so the
    // name stays empty, while a dynamic pin's row also carries the name of its node. With neither
    // pin nor item the row is a node row on the null node, not a null pointer; only the empty pin
    // has no item.
    const Case cases[] = {
        {"owned value", &amount, nullptr, "node", amount.ownedItem(), true, "Amount", "", "How much"},
        {"connected node", &power, nullptr, "node", shared, false, "Power", "shared int", ""},
        {"owned by a dynamic pin", dynamic, nullptr, "node", dynamic->ownedItem(), true, "Value 1",
         dynamic->ownedItem()->name(), ""},
        {"empty pin", &texture, nullptr, "pin", nullptr, false, "Texture", "", ""},
        {"node alone", nullptr, consumer, "node", consumer, false, "", "consumer", "consumer"},
        {"graph alone", nullptr, graph, "graph", graph, false, "", "sub", "sub"},
        {"nothing", nullptr, nullptr, "node", &nullNode(), false, "", "", ""},
    };
    for (const Case& test : cases)
    {
        const RefPtr<NodeStackData> row = rowFor(test.pin, test.item);
        // Anything that is neither a node row nor a graph row counts as "pin", so the last name is
        // reached by exclusion and not by a cast of its own.
        const char* kind = dynamic_cast<NsNodeData*>(row.get())    ? "node"
                           : dynamic_cast<NsGraphData*>(row.get()) ? "graph"
                                                                   : "pin";
        EXPECT_STREQ(kind, test.kind) << test.what;
        EXPECT_EQ(row->item(), test.shown) << test.what;
        EXPECT_EQ(row->pin(), test.pin) << test.what;
        EXPECT_EQ(row->isOwnedByPin(), test.ownedByPin) << test.what;
        EXPECT_EQ(row->title().toStdString(), test.title) << test.what;
        EXPECT_EQ(row->itemName().toStdString(), test.itemName) << test.what;
        EXPECT_EQ(row->description().toStdString(), test.description) << test.what;
    }
    // A pin's entry takes the colour of its pin type; a node alone its own.
    EXPECT_EQ(rowFor(&amount)->colour(), amount.info().colourObject());
    EXPECT_EQ(rowFor(nullptr, consumer)->colour(), juce::Colour(consumer->colour()));
    // The icon comes from the type of the node behind the pin, although the colour of the same row
    // comes from the pin.
    EXPECT_EQ(rowFor(&amount)->iconId(), asNode(amount.ownedItem()).info().iconId);
    EXPECT_EQ(rowFor(nullptr, graph)->iconId(), 0) << "only scripted graphs show an icon";
    EXPECT_FALSE(rowFor(&texture)->isExpandable());
    EXPECT_EQ(rowFor(&consumer->pin(P_SIZE))->groupName(), "Shape");
}

TEST_F(NodeStackDataTest, AGraphReadThroughOneOutputListsOnlyThatOutput)
{
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    NodeGraph* outputsOnly = scene().createGraph(GT_STANDARD, 0, "outputs", false, {0, 0});
    Node* first = linker(*outputsOnly, true, PT_FLOAT, 0, "first");
    Node* second = linker(*outputsOnly, true, PT_FLOAT, 1, "second");
    // The pin reads the second output linker inside the graph. The row then stands for the graph
    // that holds the linker, and remembers which output was read.
    consumer->pin(P_AMOUNT).connectTo(second, 0);

    const RefPtr<NodeStackData> read = rowFor(&consumer->pin(P_AMOUNT));
    ASSERT_NE(dynamic_cast<NsGraphData*>(read.get()), nullptr);
    EXPECT_EQ(read->item(), outputsOnly);
    EXPECT_EQ(outputsOnly->inspectorViewMode, 2) << "a graph with outputs only opens on them";
    // Read through the pin, the graph lists the second output alone; the row made below for the
    // graph itself lists both.
    EXPECT_EQ(read->childPins(), (std::vector<NodePin*>{second->pinByIndex(0)}));

    const RefPtr<NodeStackData> alone = rowFor(nullptr, outputsOnly);
    EXPECT_EQ(alone->childPins(), (std::vector<NodePin*>{first->pinByIndex(0), second->pinByIndex(0)}));
    std::unique_ptr<MiniIconButton> button = alone->createHeaderButton();
    ASSERT_NE(button, nullptr);
    // The tooltip names the view a click leads to, not the one shown: in mode 2 (outputs) it
    // offers the inputs, in mode 1 the outputs.
    EXPECT_EQ(button->getTooltip(), "Switch to Inputs");
    EXPECT_TRUE(button->getToggleState());
    // The click changes the mode in the graph, and the row reads it from there: the same row
    // object then reports the other tooltip and an empty pin list.
    alone->headerButtonClicked();
    EXPECT_EQ(outputsOnly->inspectorViewMode, 1);
    EXPECT_EQ(alone->headerButtonTooltip(), "Switch to Outputs");
    EXPECT_TRUE(alone->childPins().empty()) << "the graph has no inputs";

    // With neither inputs nor outputs a graph lists its (absent) inputs.
    NodeGraph* empty = scene().createGraph(GT_STANDARD, 0, "empty", false, {0, 0});
    // The returned row is dropped at once; creating it is what sets the graph's view mode.
    rowFor(nullptr, empty);
    EXPECT_EQ(empty->inspectorViewMode, 1);
}

TEST_F(NodeStackDataTest, TheTypeSelectorListsTheCreatorsAndTheRowsOwnChoices)
{
    const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
    // Selector ids are 100 plus the creator's index, so a creator with index 7 would be entry 107.
    // The index is looked up because it depends on what is registered.
    const int floatValueId = NodeStackData::FIRST_CREATOR_ID + int(registry.creatorsForPinType(PT_FLOAT).at("Float value").creatorIndex);
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    Node* probe = add(scene(), IN_PROBE, "probe");
    // The probe is connected and not owned, so its selector must end with "Disconnect" instead of
    // the delete entry.
    consumer->pin(P_BRIGHTNESS).connectTo(probe, 0);

    std::unique_ptr<juce::ComboBox> owned = rowFor(&consumer->pin(P_AMOUNT))->createTypeComboBox();
    EXPECT_EQ(owned->getName(), "Node Type");
    EXPECT_EQ(owned->getSelectedId(), floatValueId);
    EXPECT_EQ(entries(*owned).back(), "98 Delete node");

    // A type without creator shows where it stands in the catalogue.
    std::unique_ptr<juce::ComboBox> internal = rowFor(&consumer->pin(P_BRIGHTNESS))->createTypeComboBox();
    EXPECT_EQ(internal->getSelectedId(), NodeStackData::CURRENT_TYPE_ID);
    EXPECT_EQ(internal->getText(), "|Inspector tests|Probe");
    EXPECT_EQ(entries(*internal).back(), "96 Disconnect");

    // An empty pin without default type: the creators only, nothing selected.
    std::unique_ptr<juce::ComboBox> empty = rowFor(&consumer->pin(P_TEXTURE))->createTypeComboBox();
    EXPECT_EQ(empty->getSelectedId(), 0);
    EXPECT_EQ(empty->getTextWhenNothingSelected(), "No node");
    // The count equals the number of creators exactly, which proves that no "Default setting" or
    // current-type entry was added.
    EXPECT_EQ(empty->getNumItems(), int(registry.creatorsForPinType(PT_TEXTURE).size()));
    consumer->pin(P_AMOUNT).connectTo(nullptr, 0);
    // With the owned value gone the amount pin is empty as well, but unlike the texture pin it has
    // a default type, and that adds entry 97.
    consumer->pin(P_AMOUNT).destroyItem(consumer->pin(P_AMOUNT).ownedItem(), false);
    EXPECT_EQ(entries(*rowFor(&consumer->pin(P_AMOUNT))->createTypeComboBox()).back(), "97 Default setting");
}

TEST_F(NodeStackDataTest, DeletingTheNodeIsOneUndoStepAndARefusedChoiceChangesNothing)
{
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    NodePin& amount = consumer->pin(P_AMOUNT);
    // This reference belongs to the node that the deletion below removes, so it is used only
    // before that; later values are read through the pin.
    AttributeValue& value = amount.ownedItem()->attributes().valueById(A_VALUE);
    // Values set by hand, so that reading y as 4 after the undo proves that the edited node came
    // back and not a fresh default one.
    value.setFloat3({3.0f, 4.0f, 5.0f});

    const RefPtr<NodeStackData> row = rowFor(&amount);
    ASSERT_TRUE(row->typeSelected(NodeStackData::DELETE_ITEM_ID));
    EXPECT_EQ(amount.ownedItem(), nullptr);
    ASSERT_TRUE(UndoManager::undo());
    ASSERT_NE(amount.inputNode(), nullptr);
    EXPECT_EQ(amount.readFloat3().y, 4.0f);
    EXPECT_FALSE(UndoManager::canUndo()) << "the deletion was one step";

    const RefPtr<NodeStackData> restored = rowFor(&amount);
    Node* before = amount.inputNode();
    // Id 100100 stands for creator index 100000, which no creator has: the choice returns false,
    // logs one line and leaves the node in place.
    EXPECT_FALSE(restored->typeSelected(NodeStackData::FIRST_CREATOR_ID + 100000));
    EXPECT_EQ(appTest::countLinesContaining("Unknown creator index 100000"), 1);
    EXPECT_EQ(amount.inputNode(), before);
    EXPECT_FALSE(UndoManager::canUndo()) << "an empty transaction is dropped";

    // An empty pin's "Default setting" makes the pin's default node.
    ASSERT_TRUE(restored->typeSelected(NodeStackData::DELETE_ITEM_ID));
    // A new row is needed here: the earlier one was made for the node that has just been deleted,
    // and "Default setting" is a choice of the empty pin's row.
    EXPECT_TRUE(rowFor(&amount)->typeSelected(NodeStackData::DEFAULT_SETTING_ID));
    ASSERT_NE(amount.ownedItem(), nullptr);
    EXPECT_EQ(asNode(amount.ownedItem()).type(), NT_FLOAT);
}

TEST_F(NodeStackDataTest, AValueNodeAloneWorksWithinEveryPinItFeeds)
{
    Node* first = add(scene(), IN_CONSUMER, "first");
    Node* second = add(scene(), IN_CONSUMER, "second");
    Node* value = add(scene(), NT_FLOAT, "value");
    first->pin(P_SIZE).connectTo(value, 0);
    second->pin(P_AMOUNT).connectTo(value, 0);
    const RefPtr<NodeStackData> alone = rowFor(nullptr, value);
    // The cast holds because a row made for a node alone is an NsNodeData. The range is a
    // reference into that row, so the row must stay alive while it is read.
    const FloatRangeInfo& merged = static_cast<NsNodeData&>(*alone).mergedFloatRange();
    EXPECT_EQ(merged.components[0].minimum, 0.0f);
    EXPECT_EQ(merged.components[0].maximum, 1.0f) << "the narrower range of the two pins";
}
} // namespace nodeStackDataTest
