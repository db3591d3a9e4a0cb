/*
 * Checks graph editing, evaluation order and clearing on small live graphs that hang below the
 * fixture's root. Each test builds its items with the linker and node helpers, wires pins with
 * connectTo, acts on a graph and then compares lists, evaluation counts or recorded events.
 * Observers registered through changes() supply the event order, and some of them create or
 * destroy items while clear is still running. The second fixture covers how one value node merges
 * the enum descriptions of the pins it feeds.
 */
#include "nodes/LiveGraphTestSupport.h"

namespace liveGraphTest
{
namespace
{

class NodeGraphTest : public LiveGraphTest
{
protected:
    // Keeps the order of the list it is given, so comparing the result checks the order of the
    // nodes as well as which ones are present.
    static std::vector<std::string> names(const std::vector<Node*>& nodes)
    {
        std::vector<std::string> out;
        for (const Node* item : nodes)
            out.push_back(item->name());
        return out;
    }
};

// Inserting b at x 10, a at 0 and c at 10 gives a, c, b, because c goes in front of its equal b.
// Moving a to x 5 keeps it first, so no event is due; moving it to 20 puts it behind both.
TEST_F(NodeGraphTest, LinkersAreKeptInXOrder)
{
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    linker(*sub, false, PT_FLOAT, 10, "b");
    Node* a = linker(*sub, false, PT_FLOAT, 0, "a");
    linker(*sub, false, PT_FLOAT, 10, "c");
    EXPECT_EQ(names(sub->inputLinkers()), (std::vector<std::string>{"a", "c", "b"}))
        << "a new linker goes before linkers of equal x";

    RecordingObserver observer;
    // Registered only after the three insertions, so the events seen later come from the moves
    // alone.
    changes().observe(sub, &observer, LINKER_ORDER_CHANGED, nullptr);
    a->setPosition({5, 3});
    EXPECT_TRUE(observer.events.empty());
    a->setPosition({20, 0});
    EXPECT_EQ(names(sub->inputLinkers()), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(observer.events, std::vector<std::string>{"LINKER_ORDER_CHANGED a"});
    // The value stored for an owned linker is its place in the linker list, and it has to follow a
    // move: a is now third, at index 2.
    EXPECT_EQ(sub->ownedItems().at(a), 2u);
    changes().stopObserving(&observer);

    // Copies keep the list order whatever their positions.
    NodeItem* copy = root->copyItem(sub, 0, nullptr, false);
    // Checked before the cast below, which would otherwise go on to use a null copy.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(names(static_cast<NodeGraph*>(copy)->inputLinkers()), (std::vector<std::string>{"c", "b", "a"}));
}

// The chain is value to in to inner to out, with value outside the copied graph. The copy is
// followed backwards from its output linker: each step must land on a copied item, and the walk
// ends at the copied input linker, whose own pin is empty.
TEST_F(NodeGraphTest, CopyingAGraphKeepsItsInnerConnections)
{
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0, "in");
    Node* out = linker(*sub, true, PT_FLOAT, 10, "out");
    TestNode* inner = node(*sub, TV_MIXER, "inner");
    inner->pin(P_AMOUNT).connectTo(in, 0);
    out->pin(P_INPUT).connectTo(inner, 0);
    TestNode* value = node(*root, TV_FLOAT, "value");
    in->pin(P_INPUT).connectTo(value, 0);

    auto* copy = static_cast<NodeGraph*>(root->copyItem(sub, 2, nullptr, false));
    Node* copiedOut = copy->findFirstOutputNode(PT_FLOAT);
    ASSERT_NE(copiedOut, nullptr);
    Node* copiedInner = copiedOut->pin(P_INPUT).connectedItem();
    ASSERT_NE(copiedInner, nullptr);
    // Without this check, a copied linker that still read the source graph's inner node would pass
    // the null check above.
    EXPECT_NE(copiedInner, inner);
    EXPECT_EQ(copiedInner->pin(P_AMOUNT).connectedItem(), copy->inputLinkers().front());
    EXPECT_EQ(copy->inputLinkers().front()->pin(P_INPUT).connectedItem(), nullptr)
        << "what the source read from outside is not reproduced";
}

// Several readers share one feeding node, so its destruction has to work through a destination
// list that shrinks as the pins let go.
TEST_F(NodeGraphTest, DestroyingAFeedingNodeLeavesItsReadersUnconnected)
{
    TestNode* value = node(*root, TV_FLOAT, "value");
    std::vector<TestNode*> readers;
    for (const char* name : {"r1", "r2", "r3"})
    {
        readers.push_back(node(*root, TV_MIXER, name));
        readers.back()->pin(P_AMOUNT).connectTo(value, 0);
    }
    root->destroyItem(value, false);
    for (TestNode* reader : readers)
    {
        EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), nullptr);
        // The count covers the reader's whole life, so a value of 1 also shows that creating it
        // and connecting it with mode 0 evaluated nothing.
        EXPECT_EQ(reader->evaluations, 1) << "marked changed and re-evaluated";
    }
    root->clear(false);
    EXPECT_TRUE(root->ownedItems().empty());
}

// Fixes the order of the notifications: the node's own ITEM_DELETE is sent before that of the item
// its pin owns. A fresh mixer already has such an item in P_AMOUNT, which is why nothing is
// created for it here.
TEST_F(NodeGraphTest, DeletingANodeDeletesTheItemsItsPinsOwnFirst)
{
    TestNode* mixer = node(*root, TV_MIXER, "mixer");
    NodeItem* owned = mixer->pin(P_AMOUNT).ownedItem();
    owned->setName("owned");
    RecordingObserver observer;
    changes().observe(mixer, &observer, ITEM_DELETE, nullptr);
    changes().observe(owned, &observer, ITEM_DELETE, nullptr);
    root->destroyItem(mixer, false);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"ITEM_DELETE mixer", "ITEM_DELETE owned"}));
}

// Three float nodes and one graph carry names that differ at most in case. The type search finds
// first, the lower-case one and deep, while the name search is case-sensitive and gives first, sub
// and deep.
TEST_F(NodeGraphTest, FindersWalkInCreationOrder)
{
    TestNode* first = node(*root, TV_FLOAT, "Same");
    node(*root, TV_FLOAT, "same");
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "Same", false, {0, 0});
    TestNode* deep = node(*sub, TV_FLOAT, "Same");
    EXPECT_EQ(root->findFirstNode(TV_FLOAT), first);
    std::vector<Node*> found;
    // The last argument makes the search enter sub; deep comes last because it was created last.
    root->findNodes(TV_FLOAT, found, true);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(found.back(), deep);
    std::vector<NodeItem*> named;
    root->findItemsByName("Same", named, true);
    EXPECT_EQ(named, (std::vector<NodeItem*>{first, sub, deep}));
    EXPECT_EQ(root->findFirstGraph(GT_STANDARD), sub);

    // The map's keys name the required types and its values are filled in by the call. With
    // TV_FLOAT as the only key and no graph types, just the first float node survives of the three
    // items root owned.
    std::map<NodeType, Node*> keepNodes{{TV_FLOAT, nullptr}};
    std::map<NodeGraphType, NodeGraph*> keepGraphs;
    root->keepRequiredItems(keepNodes, keepGraphs);
    EXPECT_EQ(keepNodes[TV_FLOAT], first);
    EXPECT_EQ(root->ownedItems().size(), 1u);
}

// The reader depends on value only through sub. The linkers in and out are not joined inside sub,
// yet value belongs to the tree, since a graph counts as reading whatever its input linkers read.
// The linkers themselves and the node created inside P_TEXTURE do not appear.
TEST_F(NodeGraphTest, ItemTreeSkipsInternalValuesAndStandsGraphsForTheirOutputs)
{
    TestNode* value = node(*root, TV_FLOAT, "value");
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    Node* out = linker(*sub, true, PT_FLOAT, 1);
    in->pin(P_INPUT).connectTo(value, 0);
    TestNode* reader = node(*root, TV_MIXER, "reader");
    reader->pin(P_TEXTURE).createNode(TV_RGB, 0, "", false, true, {0, 0});
    reader->pin(P_AMOUNT).connectTo(out, 0);
    std::set<NodeItem*, ItemIdLess> tree;
    NodeGraph::collectItemTree(reader, tree);
    EXPECT_EQ(tree, (std::set<NodeItem*, ItemIdLess>{value, sub, reader}));

    NodeGraph::Levels levels;
    root->evaluationLevels(levels);
    // The three levels are value, then sub, then reader, as each one needs the level before it.
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels.back(), std::vector<NodeItem*>{reader});

    // The one-list order is the levels one after the other, each in its own order.
    TestNode* second = node(*root, TV_MIXER, "second");
    second->pin(P_AMOUNT).connectTo(value, 0);
    // Connecting the texture pin to a node in root adds another item to be ordered, so root now
    // owns five: value, sub, reader, second and late.
    reader->pin(P_TEXTURE).connectTo(node(*root, TV_RGB, "late"), 0);
    root->evaluationLevels(levels);
    std::vector<NodeItem*> flattened;
    for (const std::vector<NodeItem*>& level : levels)
        flattened.insert(flattened.end(), level.begin(), level.end());
    std::vector<NodeItem*> order;
    root->evaluationOrder(order);
    EXPECT_EQ(order, flattened);
    EXPECT_EQ(order.size(), root->ownedItems().size());
    // Runs again with the filled vector; appending would give ten entries instead of five.
    root->evaluationOrder(order);
    EXPECT_EQ(order, flattened) << "the list is replaced, not extended";
}

// Counts the update calls, which lets a test tell an evaluation that flushes from one that does
// not.
class CountingFlushes : public UpdateObserver
{
public:
    int updates = 0;
    void update() override { ++updates; }
};

// Mode 1 leaves the untouched reader at zero evaluations. Modes 2 and 4 each evaluate it once
// after a noted pin change, and the single update at the end belongs to mode 4.
TEST_F(NodeGraphTest, EvaluateItemsByMode)
{
    TestNode* reader = node(*root, TV_MIXER, "reader");
    CountingFlushes flushes;
    changes().addUpdateObserver(&flushes);
    root->evaluateItems(1, nullptr);
    EXPECT_EQ(reader->evaluations, 0);
    reader->notePinChanged();
    root->evaluateItems(2, nullptr);
    EXPECT_EQ(reader->evaluations, 1);
    // The evaluation before used up the first change, so a new one has to be noted for the count
    // to rise again.
    reader->notePinChanged();
    root->evaluateItems(4, nullptr);
    EXPECT_EQ(reader->evaluations, 2);
    EXPECT_EQ(flushes.updates, 1);
    changes().removeUpdateObserver(&flushes);
}

// Hands every event of the items it observes to a function of the test.
class ClearTimeObserver : public NodeItemObserver
{
public:
    // Must be set before the first event arrives, as calling an empty std::function throws.
    std::function<void(const ChangeEvent&)> onEvent;
    void notify(const ChangeEvent& event, void*) override { onEvent(event); }
};

// The observer may create three items. Deleting a makes "made 2", deleting b makes "made 1" and
// deleting "made 2" makes "made 0"; after that the budget is spent. Clear therefore has to come
// back for items that did not exist when it started.
TEST_F(NodeGraphTest, ClearAlsoDestroysTheItemsThatDeletionObserversCreate)
{
    NodesTestLog log;
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    ClearTimeObserver observer;
    std::vector<std::string> deleted;
    int creationsLeft = 3;
    observer.onEvent = [&](const ChangeEvent& event) {
        deleted.push_back(event.item->name());
        // Ends the chain of creations, so that this clear finishes by running out of items and not
        // by giving up.
        if (creationsLeft == 0)
            return;
        --creationsLeft;
        // With 2 and 0 left a linker is made, with 1 left a float node, so the linker list has to
        // be emptied along with the owned items.
        const NodeType type = creationsLeft % 2 == 0 ? linkerType(false, PT_FLOAT) : TV_FLOAT;
        Node* made = sub->createNode(type, 0, "made " + std::to_string(creationsLeft), false, false, {0, 0});
        // Each new item is observed too; otherwise its deletion would neither be recorded nor
        // create the next one.
        changes().observe(made, &observer, ITEM_DELETE, nullptr);
    };
    for (const char* name : {"a", "b"})
        changes().observe(node(*sub, TV_FLOAT, name), &observer, ITEM_DELETE, nullptr);
    sub->clear(false);
    EXPECT_TRUE(sub->ownedItems().empty());
    EXPECT_TRUE(sub->inputLinkers().empty());
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "b", "made 2", "made 1", "made 0"}));
    EXPECT_FALSE(NodesTestLog::contains("kept creating"));
}

// Here every deletion makes a new linker without limit, so clear has to give up, log it and return
// with exactly one item left.
TEST_F(NodeGraphTest, ClearStopsAnObserverThatCreatesOnEveryDeletion)
{
    NodesTestLog log;
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    ClearTimeObserver observer;
    observer.onEvent = [&](const ChangeEvent&) {
        Node* made = sub->createNode(linkerType(false, PT_FLOAT), 0, "again", false, false, {0, 0});
        changes().observe(made, &observer, ITEM_DELETE, nullptr);
    };
    changes().observe(node(*sub, TV_FLOAT, "first"), &observer, ITEM_DELETE, nullptr);
    sub->clear(false);
    EXPECT_TRUE(NodesTestLog::contains("observers kept creating items"));
    // What the last round created stays owned and listed, not dropped.
    ASSERT_EQ(sub->ownedItems().size(), 1u);
    NodeItem* left = sub->ownedItems().begin()->first;
    EXPECT_EQ(left->owner(), static_cast<NodeItemOwner*>(sub));
    EXPECT_EQ(sub->inputLinkers(), std::vector<Node*>{static_cast<Node*>(left)});
    // Needed before the second clear: with the observer still registered, deleting the leftover
    // linker would create another one.
    changes().stopObserving(&observer);
    sub->clear(false);
    EXPECT_TRUE(sub->ownedItems().empty());
    EXPECT_TRUE(sub->inputLinkers().empty());
}

// Deleting a destroys b from inside the notification, while clear still has b ahead of it. The
// name b must be recorded once only.
TEST_F(NodeGraphTest, AnItemThatADeletionObserverDestroysIsNotDestroyedAgainByClear)
{
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    TestNode* a = node(*sub, TV_FLOAT, "a");
    TestNode* b = node(*sub, TV_FLOAT, "b");
    ClearTimeObserver observer;
    std::vector<std::string> deleted;
    observer.onEvent = [&](const ChangeEvent& event) {
        deleted.push_back(event.item->name());
        // Reacts to a alone, since the nested deletion of b reports to this same observer.
        if (event.item == a)
            sub->destroyItem(b, false);
    };
    changes().observe(a, &observer, ITEM_DELETE, nullptr);
    changes().observe(b, &observer, ITEM_DELETE, nullptr);
    sub->clear(false);
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(sub->ownedItems().empty());
}

// The number 4242 matches no registered type. Both calls must return null, log the number and
// leave nothing behind in root.
TEST_F(NodeGraphTest, UnknownTypesAreReported)
{
    NodesTestLog log;
    EXPECT_EQ(root->createNode(NodeType(4242), 0, "", false, true, {0, 0}), nullptr);
    EXPECT_EQ(root->createGraph(NodeGraphType(4242), 0, "", false, {0, 0}), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Node type 4242 is unknown"));
    EXPECT_TRUE(NodesTestLog::contains("Graph type 4242 is unknown"));
    EXPECT_TRUE(root->ownedItems().empty());
}
} // namespace
} // namespace liveGraphTest

namespace liveGraphTest
{
namespace
{
class CombinedRangesTest : public LiveGraphTest
{
};

// The value node reaches direct by itself and inner by way of the input linker in, so the merge
// has to look through linkers to find all the pins.
TEST_F(CombinedRangesTest, AValueNodeFeedingSeveralPinsMergesTheirDescriptions)
{
    // One value node read by a mixer directly and by another through a sub-graph input.
    TestNode* value = node(*root, TV_ENUM, "value");
    TestNode* direct = node(*root, TV_MIXER, "direct");
    direct->pin(P_SIZE).connectTo(value, 0);
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_ENUM, 0);
    in->pin(P_INPUT).connectTo(value, 0);
    TestNode* inner = node(*sub, TV_MIXER, "inner");
    inner->pin(P_SIZE).connectTo(in, 0);

    EnumPinInfo merged;
    ItemObservationList observations;
    value->combinedEnumInfo(merged, observations);
    EXPECT_EQ(merged.count, 3u);
    EXPECT_EQ(merged.valueIndex.count(9), 1u);
    // The list names what has to be watched to know when the merged result is out of date. The
    // linker in carries DESTINATION_ADDED as well, because a new reader behind it would add
    // another description.
    const ItemObservationList expected{{value, DESTINATION_ADDED},
                                       {direct, ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED},
                                       {in, ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED | DESTINATION_ADDED},
                                       {inner, ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED}};
    using ObservationSet = std::set<std::pair<NodeItem*, int>>;
    // Compared as sets because the order of the readers is left open; only the first place, held
    // by value, is fixed.
    EXPECT_EQ(ObservationSet(observations.begin(), observations.end()),
              ObservationSet(expected.begin(), expected.end()));
    EXPECT_EQ(observations.front(), expected.front());
}
} // namespace
} // namespace liveGraphTest
