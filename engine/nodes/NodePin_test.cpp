/*
 * Runs pins inside a live graph: which items they accept, what connecting does to the item a pin
 * owns, and how a node tracks the pins it feeds. Tests build small graphs below root with the
 * fixture's node and linker helpers, then act through connectTo, createNode, createGraph or
 * copyItem. Outcomes are read back from both ends, the pin's connected and owned items and the
 * source's destinations. Refusals are also checked for leaving the former state in place.
 */
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NullObjects.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace liveGraphTest
{
namespace
{

class NodePinTest : public LiveGraphTest
{
};

TEST_F(NodePinTest, ConnectionRulesFollowScopesTypesAndCycles)
{
    // a -> b -> c: b reads a, c reads b; sub is a graph inside root with an input and an output.
    TestNode* a = node(*root, TV_MIXER, "a");
    TestNode* b = node(*root, TV_MIXER, "b");
    TestNode* c = node(*root, TV_MIXER, "c");
    b->pin(P_AMOUNT).connectTo(a, 0);
    c->pin(P_AMOUNT).connectTo(b, 0);
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    // The second argument chooses the direction: false makes an input linker, whose pin reads from
    // the graph around sub, and true an output linker, whose pin reads from inside sub.
    Node* in = linker(*sub, false, PT_FLOAT, 0, "in");
    Node* out = linker(*sub, true, PT_FLOAT, 10, "out");
    TestNode* inner = node(*sub, TV_MIXER, "inner");
    TestNode* stranger = node(*root, TV_BOOL, "stranger");

    struct Case
    {
        // Two answers are expected per case. False with the cycle check and true without it means
        // that the cycle is the only obstacle; false twice means that scope, type or an existing
        // connection already rules the item out.
        const char* what;
        NodePin* pin;
        Node* item;
        bool withCycleCheck;
        bool withoutCycleCheck;
    };
    // Every case is judged against the graph built above, because the loop only asks and never
    // connects. That is why a may read out here while in may read a: taken together, the two would
    // close a cycle.
    const Case cases[] = {
        {"null is always accepted", &a->pin(P_AMOUNT), nullptr, true, true},
        {"a reading c closes a cycle", &a->pin(P_AMOUNT), c, false, true},
        {"a node cannot feed itself", &a->pin(P_AMOUNT), a, false, true},
        {"the connected node again", &c->pin(P_AMOUNT), b, false, false},
        {"another pin type", &a->pin(P_AMOUNT), stranger, false, false},
        {"a node of another graph", &a->pin(P_AMOUNT), inner, false, false},
        {"an output linker of a sub-graph in the pin's graph", &a->pin(P_AMOUNT), out, true, true},
        {"an input linker's pin reads the owner graph", &in->pin(P_INPUT), a, true, true},
        {"an input linker's pin never reads inside its graph", &in->pin(P_INPUT), inner, false, false},
        {"an input linker may not read its own graph's output", &in->pin(P_INPUT), out, false, false},
        {"inside the graph, items read the input linker", &inner->pin(P_AMOUNT), in, true, true},
        {"the null pin refuses everything", &NullNodePin::instance(), a, false, false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.pin->canConnectTo(test.item, true), test.withCycleCheck) << test.what;
        EXPECT_EQ(test.pin->canConnectTo(test.item, false), test.withoutCycleCheck) << test.what;
    }
}

TEST_F(NodePinTest, ASubGraphIsABlockForTheCycleTest)
{
    // x feeds the sub-graph's input; nothing inside links input to output, yet reading the
    // output back into x counts as a cycle.
    TestNode* x = node(*root, TV_MIXER, "x");
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    Node* out = linker(*sub, true, PT_FLOAT, 10);
    in->pin(P_INPUT).connectTo(x, 0);
    // Asking again without the cycle check gives true, so neither the type nor the scope of out
    // causes this refusal.
    EXPECT_FALSE(x->pin(P_AMOUNT).canConnectTo(out, true));
    EXPECT_TRUE(x->pin(P_AMOUNT).canConnectTo(out, false));
}

TEST_F(NodePinTest, RefusedConnectionReportsAndChangesNothing)
{
    NodesTestLog log;
    TestNode* a = node(*root, TV_MIXER, "a");
    TestNode* b = node(*root, TV_BOOL, "b");
    // Taken before the refused call, so that the last check notices a pin that let go of its item
    // before finding the new one unacceptable.
    Node* before = a->pin(P_AMOUNT).connectedItem();
    a->pin(P_AMOUNT).connectTo(b, 4);
    EXPECT_TRUE(NodesTestLog::contains("Can't connect node 'b'"));
    EXPECT_TRUE(NodesTestLog::contains("static pin 'amount'"));
    EXPECT_EQ(a->pin(P_AMOUNT).connectedItem(), before);
}

TEST_F(NodePinTest, ConnectingOverAnOwnedValueNodeDeletesItBeforeTheConnectionEvent)
{
    TestNode* consumer = node(*root, TV_MIXER, "consumer");
    TestNode* source = node(*root, TV_FLOAT, "source");
    NodeItem* owned = consumer->pin(P_AMOUNT).ownedItem();
    ASSERT_NE(owned, nullptr);
    // The recorded events carry item names, so the value node needs one that can be recognised in
    // the expected list.
    owned->setName("owned value");
    RecordingObserver observer;
    // One observer watches all three items, so their events land in a single list and their
    // relative order can be compared.
    for (NodeItem* item : {static_cast<NodeItem*>(consumer), static_cast<NodeItem*>(source), owned})
        changes().observe(item, &observer, 0x1FF, nullptr);

    consumer->pin(P_AMOUNT).connectTo(source, 0);
    // The old value node goes first, then the consumer reports its new connection, and only then
    // does the source learn of its new reader.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"ITEM_DELETE owned value", "CONNECTION_CHANGED consumer",
                                                         "DESTINATION_ADDED source"}));
    EXPECT_EQ(consumer->pin(P_AMOUNT).ownedItem(), nullptr);
    EXPECT_EQ(consumer->pin(P_AMOUNT).connectedItem(), source);
    EXPECT_EQ(source->destinations().count(&consumer->pin(P_AMOUNT)), 1u);

    observer.events.clear();
    // Disconnecting is reported for the consumer alone; the source loses its destination without
    // an event in the list.
    consumer->pin(P_AMOUNT).connectTo(nullptr, 0);
    EXPECT_EQ(observer.events, std::vector<std::string>{"CONNECTION_CHANGED consumer"});
    EXPECT_TRUE(source->destinations().empty());
    observer.events.clear();
    // The pin is already unconnected, so nothing changes and no event may be sent.
    consumer->pin(P_AMOUNT).connectTo(nullptr, 0);
    EXPECT_TRUE(observer.events.empty());
    // The observer is a local that dies before the fixture does, so it must be unregistered, or
    // later changes could be sent to a dead object.
    changes().stopObserving(&observer);
}

// A node keeps the pins it feeds in pin order (node id, then pin serial) whether it holds them in
// place (two or fewer) or in a tree (more): as pins connect and leave in mixed orders, its
// destinations read as an ordered set of them would, copies too.
TEST_F(NodePinTest, DestinationsStayInPinOrderAsPinsConnectAndLeave)
{
    TestNode* source = node(*root, TV_FLOAT, "source");
    std::vector<NodePin*> pins;
    for (int i = 0; i < 6; ++i)
        pins.push_back(&node(*root, TV_MIXER, "reader " + std::to_string(i))->pin(P_AMOUNT));
    // The numbers are indexes into pins. In the last case the third connection takes the set past
    // two pins, and the first departure, from the middle, brings it back to two. Each case
    // disconnects every pin it connected, since the next one starts with an empty model.
    const struct
    {
        const char* what;
        std::vector<int> connect;
        std::vector<int> leave;
    } cases[] = {
        {"in creation order", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"backwards", {5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}},
        {"mixed, up to two", {1, 0}, {0, 1}},
        {"mixed, through the tree and back", {3, 0, 5, 1, 4, 2}, {4, 0, 2, 5, 3, 1}},
        {"three, the middle one leaving first", {2, 0, 1}, {1, 2, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The model sorts with the same PinOrder as the real set is expected to follow, so the two
        // sequences can be compared element by element.
        std::set<NodePin*, PinOrder> model;
        const auto expectModel = [&](const char* step) {
            SCOPED_TRACE(step);
            // A new copy is taken at each step, so copying is tested at every size the set passes
            // through and not just at the end.
            const Node::DestinationSet copy = source->destinations();
            for (const Node::DestinationSet* pinsRead : {&source->destinations(), &copy})
            {
                EXPECT_EQ(std::vector<NodePin*>(pinsRead->begin(), pinsRead->end()),
                          std::vector<NodePin*>(model.begin(), model.end()));
                EXPECT_EQ(pinsRead->size(), model.size());
                EXPECT_EQ(pinsRead->empty(), model.empty());
                // Pins that are not connected are looked up too and must give a count of 0.
                for (NodePin* pin : pins)
                    EXPECT_EQ(pinsRead->count(pin), model.count(pin));
            }
        };
        for (int i : c.connect)
        {
            pins[size_t(i)]->connectTo(source, 0);
            model.insert(pins[size_t(i)]);
            expectModel("connected");
        }
        for (int i : c.leave)
        {
            pins[size_t(i)]->connectTo(nullptr, 0);
            model.erase(pins[size_t(i)]);
            expectModel("left");
        }
    }
}

// A node that feeds more pins than a chunk of its set holds: pins connected in any order (in
// creation order, backwards, scattered) and leaving in any order keep the set in pin order, as
// a std::set of them is, through chunks that fill, split and empty.
TEST_F(NodePinTest, ManyDestinationsStayInPinOrder)
{
    TestNode* source = node(*root, TV_FLOAT, "source");
    constexpr int count = 3000;
    std::vector<NodePin*> pins;
    for (int i = 0; i < count; ++i)
        pins.push_back(&node(*root, TV_MIXER, "reader " + std::to_string(i))->pin(P_AMOUNT));
    // The generator has a fixed seed, so a failure comes back in the same order on the next run
    // with the same standard library.
    std::vector<int> shuffled(count);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const auto scattered = [&shuffled](int step) { return shuffled[size_t(step)]; };
    // Both functions turn a step number into an index into pins. The scattered case leaves in
    // reverse, so the pin connected last goes first, while the final case fills the set in order
    // and empties it at random places.
    const struct
    {
        const char* what;
        std::function<int(int)> connect;
        std::function<int(int)> leave;
    } cases[] = {
        {"in creation order", [](int step) { return step; }, [](int step) { return step; }},
        {"backwards", [](int step) { return count - 1 - step; }, [](int step) { return count - 1 - step; }},
        {"scattered", scattered, [&](int step) { return scattered(count - 1 - step); }},
        {"in order, leaving scattered", [](int step) { return step; }, scattered},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::set<NodePin*, PinOrder> model;
        // ASSERT leaves only this lambda, at the first mismatch. That avoids thousands of failure
        // lines for one broken set, but the loops that call it carry on.
        const auto expectModel = [&] {
            const Node::DestinationSet copy = source->destinations();
            for (const Node::DestinationSet* pinsRead : {&source->destinations(), &copy})
            {
                ASSERT_EQ(std::vector<NodePin*>(pinsRead->begin(), pinsRead->end()),
                          std::vector<NodePin*>(model.begin(), model.end()));
                ASSERT_EQ(pinsRead->size(), model.size());
                for (NodePin* pin : pins)
                    ASSERT_EQ(pinsRead->count(pin), model.count(pin));
            }
        };
        for (int step = 0; step < count; ++step)
        {
            NodePin* pin = pins[size_t(c.connect(step))];
            pin->connectTo(source, 0);
            model.insert(pin);
            // A check walks all 3000 pins, so it runs after every 500th step: 499, 999 and so on
            // up to 2999.
            if (step % 500 == 499)
                expectModel();
        }
        expectModel();
        for (int step = 0; step < count; ++step)
        {
            NodePin* pin = pins[size_t(c.leave(step))];
            pin->connectTo(nullptr, 0);
            model.erase(pin);
            // The last four steps, 2996 to 2999, are checked one by one, which covers the set with
            // 3, 2, 1 and 0 pins left.
            if (step % 500 == 499 || count - step <= 4)
                expectModel();
        }
        EXPECT_TRUE(source->destinations().empty());
    }
}

TEST_F(NodePinTest, ConnectToEvaluatesTheNodeOnlyFromModeThree)
{
    TestNode* consumer = node(*root, TV_MIXER, "consumer");
    TestNode* source = node(*root, TV_FLOAT, "source");
    // Mode 0 connects the source and mode 2 disconnects it again, so both calls really change the
    // connection and still must not evaluate the consumer.
    for (int mode : {0, 2})
    {
        consumer->pin(P_AMOUNT).connectTo(mode == 0 ? source : nullptr, mode);
        EXPECT_EQ(consumer->evaluations, 0) << mode;
    }
    // Connecting to what is already connected changes nothing but still evaluates.
    consumer->pin(P_AMOUNT).connectTo(nullptr, 3);
    EXPECT_EQ(consumer->evaluations, 1);
}

TEST_F(NodePinTest, OwnedGraphSurvivesSwitchingBetweenItsOutputs)
{
    TestNode* consumer = node(*root, TV_MIXER, "consumer");
    // The pin owns the new graph but is connected to nothing, because the graph has no output
    // linker yet that could be read.
    NodeGraph* owned = consumer->pin(P_AMOUNT).createGraph(GT_STANDARD, 0, "owned", false, {0, 0});
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(consumer->pin(P_AMOUNT).connectedItem(), nullptr);
    Node* first = linker(*owned, true, PT_FLOAT, 0);
    Node* second = linker(*owned, true, PT_FLOAT, 10);
    consumer->pin(P_AMOUNT).connectTo(first, 0);
    // Both linkers lie inside the owned graph. If this counted as connecting over the owned item,
    // as with an owned value node, the graph would be deleted together with the linker being
    // connected.
    consumer->pin(P_AMOUNT).connectTo(second, 0);
    EXPECT_EQ(consumer->pin(P_AMOUNT).ownedItem(), owned);
    EXPECT_EQ(consumer->pin(P_AMOUNT).connectedItem(), second);
    EXPECT_TRUE(first->destinations().empty());
}

TEST_F(NodePinTest, CreateNodeRefusesLinkersAndOtherTypes)
{
    NodesTestLog log;
    TestNode* consumer = node(*root, TV_MIXER, "consumer");
    NodeItem* before = consumer->pin(P_AMOUNT).ownedItem();
    // One type for each ground of refusal: a linker of the right pin type, a normal node of
    // another pin type, and a number that is no known type. The owned item must survive each
    // attempt.
    for (NodeType type : {linkerType(false, PT_FLOAT), TV_BOOL, NodeType(12345)})
    {
        EXPECT_EQ(consumer->pin(P_AMOUNT).createNode(type, 0, "", false, true, {0, 0}), nullptr);
        EXPECT_EQ(consumer->pin(P_AMOUNT).ownedItem(), before);
    }
    EXPECT_TRUE(NodesTestLog::contains("is either unknown, a linker or incompatible to static pin 'amount'"));
}

TEST_F(NodePinTest, CopyingTheOwnedItemIntoItsOwnPinIsRefused)
{
    NodesTestLog log;
    TestNode* consumer = node(*root, TV_MIXER, "consumer");
    NodeItem* owned = consumer->pin(P_AMOUNT).ownedItem();
    EXPECT_EQ(consumer->pin(P_AMOUNT).copyItem(owned, 0, nullptr, false), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Tried to copy node"));
    EXPECT_EQ(consumer->pin(P_AMOUNT).ownedItem(), owned);
}

TEST_F(NodePinTest, CopyingAnItemFromInsideTheOwnedItemIsRefused)
{
    // The owned item would be destroyed before the copy is read: refused before anything changes.
    NodesTestLog log;
    TestNode* consumer = node(*root, TV_MIXER, "consumer");
    NodePin& pin = consumer->pin(P_AMOUNT);

    NodeGraph* ownedGraph = pin.createGraph(GT_STANDARD, 0, "owned graph", false, {0, 0});
    ASSERT_NE(ownedGraph, nullptr);
    // The source lies two graphs deep, so looking only at its direct owner would miss that it
    // belongs to the owned graph.
    NodeGraph* inner = ownedGraph->createGraph(GT_STANDARD, 0, "inner", false, {0, 0});
    TestNode* deepValue = node(*inner, TV_FLOAT, "deep value");
    ASSERT_EQ(pin.copyItem(deepValue, 0, nullptr, false), nullptr);
    EXPECT_EQ(pin.ownedItem(), ownedGraph);
    EXPECT_EQ(ownedGraph->ownedItems().count(inner), 1u);
    EXPECT_EQ(inner->ownedItems().count(deepValue), 1u);

    // Creating a node in the pin replaces the owned graph, so ownedGraph, inner and deepValue must
    // not be used from here on.
    TestNode* ownedMixer = node(pin, TV_MIXER, "owned mixer");
    ASSERT_EQ(pin.ownedItem(), ownedMixer);
    // This time the path to the owned item runs through a pin instead of a graph: the value
    // belongs to a pin of ownedMixer, which the outer pin owns.
    NodeItem* valueOfOwnedMixer = ownedMixer->pin(P_AMOUNT).ownedItem();
    ASSERT_NE(valueOfOwnedMixer, nullptr);
    EXPECT_EQ(pin.copyItem(valueOfOwnedMixer, 0, nullptr, false), nullptr);
    EXPECT_EQ(pin.ownedItem(), ownedMixer);
    EXPECT_EQ(pin.connectedItem(), ownedMixer);
    EXPECT_EQ(ownedMixer->pin(P_AMOUNT).ownedItem(), valueOfOwnedMixer);
    EXPECT_TRUE(NodesTestLog::contains("lies inside the item the pin owns"));

    // A source outside the owned item is still copied over it.
    TestNode* outside = node(*root, TV_FLOAT, "outside");
    // The copy takes the place of ownedMixer, so the pointers to that node and its value are no
    // longer valid afterwards.
    NodeItem* copy = pin.copyItem(outside, 0, nullptr, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "outside");
    EXPECT_EQ(pin.ownedItem(), copy);
}

TEST_F(NodePinTest, AMovedPinKeepsItsLabelFromTheNode)
{
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0, "Roughness");
    NodePin& original = in->pin(P_INPUT);
    // std::move is only a cast, so reading the info from original in the same call is fine. After
    // this line original has been moved from and is not used again.
    const NodePin moved(original.info(), std::move(original));
    EXPECT_STREQ(moved.label(), "Roughness");
    in->setName("Gloss");
    // The rename comes after the move, so the label has to be looked up through the node when
    // asked for; a text stored at construction would still read "Roughness".
    EXPECT_STREQ(moved.label(), "Gloss");
}

TEST_F(NodePinTest, InputNodeFollowsLinkersToTheFirstOtherNode)
{
    // root value -> sub input linker -> (inside) output linker of an inner graph chain.
    TestNode* value = node(*root, TV_FLOAT, "value");
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    Node* out = linker(*sub, true, PT_FLOAT, 10);
    TestNode* consumer = node(*root, TV_MIXER, "consumer");
    consumer->pin(P_AMOUNT).connectTo(out, 0);
    // The output linker's own pin reads nothing yet, so the walk ends without reaching a node that
    // is not a linker.
    EXPECT_EQ(consumer->pin(P_AMOUNT).inputNode(), nullptr);
    out->pin(P_INPUT).connectTo(in, 0);
    in->pin(P_INPUT).connectTo(value, 0);
    // The walk goes from consumer to out, on to in, and ends at value. The null answer given
    // earlier must not stick once links further up have been made.
    EXPECT_EQ(consumer->pin(P_AMOUNT).inputNode(), value);
}

TEST_F(NodePinTest, RenamingALinkerRenamesTheInputItStandsFor)
{
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    // Without a name of its own, the float input linker gets the label "Float in"; a name set
    // later takes its place.
    EXPECT_STREQ(in->pin(P_INPUT).label(), "Float in");
    in->setName("Roughness");
    EXPECT_STREQ(in->pin(P_INPUT).label(), "Roughness");
}
} // namespace
} // namespace liveGraphTest
