/*
 * Runs drag sources through item creation directly, without a mouse or a drag, and checks the
 * graph afterwards. A small source makes either a node or a graph with one output linker, which is
 * enough to steer whether the result fits a float pin. The cases cover a source that makes
 * nothing, plain creation, replacement with several readers, and refusals that must leave the
 * graph as it was.
 */
#include "ui/grapheditor/NodeDragSource.h"

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodePin.h"
#include "nodes/UndoManager.h"

namespace nodeDragSourceTest
{
using namespace liveGraphTest;

// Makes a node of one type, or a graph with one output linker of one pin type.
class TypeSource : public NodeDragSource
{
public:
    NodeType type = TV_FLOAT;
    bool graph = false;
    NodePinType graphOutput = PT_FLOAT;
    int made = 0;

    NodeItem* makeItem(NodeItemOwner* owner, Vec2f position) override
    {
        ++made;
        if (!graph)
            return owner->createNode(type, 0, "made", false, true, position);
        NodeGraph* sub = owner->createGraph(GT_STANDARD, 0, "made graph", false, position);
        // The linker is what a replaced node's readers connect to; its pin type decides whether
        // the graph fits.
        sub->createNode(linkerType(true, graphOutput), 0, "out", false, false, {0, 0});
        return sub;
    }
};

class NodeDragSourceTest : public LiveGraphTest
{
protected:
    void SetUp() override
    {
        LiveGraphTest::SetUp();
        // Starts with an empty history, so canUndo() speaks only of what the test did.
        UndoManager::reset();
    }
    void TearDown() override
    {
        UndoManager::shutdown();
        LiveGraphTest::TearDown();
    }
};

TEST_F(NodeDragSourceTest, DescriptionsAndTheBaseSourceThatMakesNothing)
{
    juce::DragAndDropTarget::SourceDetails node(juce::var("Node"), nullptr, {});
    juce::DragAndDropTarget::SourceDetails graph(juce::var("NodeGraph"), nullptr, {});
    // One letter more than "Node": the text must match as a whole, not by its beginning.
    juce::DragAndDropTarget::SourceDetails other(juce::var("Nodes"), nullptr, {});
    EXPECT_TRUE(isNodeDragDescription(node));
    EXPECT_TRUE(isNodeDragDescription(graph));
    EXPECT_FALSE(isNodeDragDescription(other));

    NodeDragSource plain;
    EXPECT_TRUE(plain.isValid());
    const size_t before = root->ownedItems().size();
    EXPECT_EQ(plain.createItemIn(root.get(), {5, 6}), nullptr);
    EXPECT_EQ(root->ownedItems().size(), before);
    EXPECT_FALSE(UndoManager::canUndo()) << "the empty transaction is discarded";
    EXPECT_EQ(NodeDragSource::current(), nullptr);
}

TEST_F(NodeDragSourceTest, CreateInAGraphOnlyCreatesAtTheDropPointAsOneUndoStep)
{
    TypeSource source;
    // Nothing is replaced on this path, so the given point is kept as the position.
    NodeItem* made = source.createItemIn(root.get(), {40, 70});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->owner(), root.get());
    EXPECT_EQ(made->position(), (Vec2f{40, 70}));
    ASSERT_TRUE(UndoManager::canUndo());
    UndoManager::undo();
    EXPECT_TRUE(root->ownedItems().empty());
}

TEST_F(NodeDragSourceTest, AReplacedNodesThreeReadersAllReadTheNewNode)
{
    TestNode* old = node(*root, TV_FLOAT, "old", {10, 20});
    TestNode* a = node(*root, TV_MIXER, "a");
    TestNode* b = node(*root, TV_MIXER, "b");
    a->pin(P_AMOUNT).connectTo(old, 0);
    b->pin(P_AMOUNT).connectTo(old, 0);
    TestNode* inspected = node(*root, TV_MIXER, "inspected");
    inspected->pin(P_AMOUNT).connectTo(old, 0);
    // Kept as a number because the replacement destroys the node.
    const int32_t oldId = old->id();

    TypeSource source;
    // Only the inspected pin is passed. The other two readers are found through the node that this
    // pin reads, and the point {0, 0} gives way to the replaced node's position.
    NodeItem* made = NodeDragSource::createItem(source, root.get(), old, &inspected->pin(P_AMOUNT), {0, 0});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->position(), (Vec2f{10, 20})) << "the new node takes the replaced one's place";
    for (TestNode* reader : {a, b, inspected})
        EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), made) << reader->name();
    for (const auto& entry : root->ownedItems())
        EXPECT_NE(entry.first->id(), oldId) << "the replaced node is gone";
}

// Each case replaces a float node that feeds a mixer's amount pin. A refusal is found only after
// the new item was made, so the source's item has to be destroyed again while the old node and its
// connection stay.
TEST_F(NodeDragSourceTest, AGraphWithoutAFittingOutputOrARefusedNodeCreatesNothing)
{
    struct Case
    {
        bool graph;
        NodeType type;
        NodePinType output;
        bool fits;
    };
    const Case cases[] = {
        {true, TV_FLOAT, PT_TEXTURE, false}, // no output linker of the pin's float type
        {true, TV_FLOAT, PT_FLOAT, true},
        {false, TV_BOOL, PT_FLOAT, false}, // a bool node does not feed a float pin
        {false, TV_FLOAT, PT_FLOAT, true},
    };
    for (const Case& c : cases)
    {
        // Every case starts from an empty graph, so the counts do not carry over.
        root->clear(false);
        TestNode* old = node(*root, TV_FLOAT, "old");
        TestNode* reader = node(*root, TV_MIXER, "reader");
        reader->pin(P_AMOUNT).connectTo(old, 0);
        TypeSource source;
        source.graph = c.graph;
        source.type = c.type;
        source.graphOutput = c.output;
        const size_t before = root->ownedItems().size();
        NodeItem* made = NodeDragSource::createItem(source, root.get(), old, &reader->pin(P_AMOUNT), {0, 0});
        EXPECT_EQ(made != nullptr, c.fits) << c.graph << " " << c.output;
        if (c.fits)
        {
            Node* read = reader->pin(P_AMOUNT).connectedItem();
            ASSERT_NE(read, nullptr);
            // A new node is read directly, but of a new graph the pin reads the output linker
            // inside it, whose owner is the made graph.
            EXPECT_TRUE(read == made || read->ownerItem() == made);
        }
        else
        {
            EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), old) << "the pin is left as it was";
            // Two items before, three while the refused one exists, and two again once it is
            // destroyed.
            EXPECT_EQ(root->ownedItems().size(), before);
        }
    }
}
} // namespace nodeDragSourceTest
