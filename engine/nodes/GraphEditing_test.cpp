/*
 * Builds small node graphs under the fixture's root and runs the graph editing calls on them:
 * copying, grouping, ungrouping, recentring, replacing and sorting of connections. A test sets up
 * its items first, makes the edit, then reads pins, linkers, names or places back to see what was
 * kept, moved or dropped. Copies are new objects, so they are found by type, by name, by place in
 * a list or through a copy map. After grouping or ungrouping, the pointers to the items that were
 * moved are not used again, while readers left outside are still checked through theirs.
 */
#include "nodes/GraphEditing.h"

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NullObjects.h"

namespace graphEditingTest
{
using namespace liveGraphTest;

class GraphEditingTest : public LiveGraphTest
{
protected:
    NodeGraph* subGraph(NodeGraph& owner, const std::string& name, Vec2f at)
    {
        return owner.createGraph(GT_STANDARD, 0, name, false, at);
    }

    // The search stays at the graph's own level: the grouping test counts two mixers in root while
    // the new group inside root holds two more.
    static std::vector<Node*> nodesOfType(const NodeGraph& graph, NodeType type)
    {
        std::vector<Node*> out;
        graph.findNodes(type, out, false);
        return out;
    }
};

TEST_F(GraphEditingTest, CopyFromKeepsInnerConnectionsAndLinkerOrder)
{
    NodeGraph* source = subGraph(*root, "source", {0, 0});
    Node* in1 = linker(*source, false, PT_FLOAT, 10, "first");
    Node* in2 = linker(*source, false, PT_FLOAT, 20, "second");
    Node* out = linker(*source, true, PT_FLOAT, 0, "result");
    TestNode* mixer = node(*source, TV_MIXER, "mix");
    // Reading the second linker rather than the first makes the order matter: a copy that swapped
    // the two linkers, or wired the mixer to whichever comes first, would fail the checks below.
    mixer->pin(P_AMOUNT).connectTo(in2, 0);
    out->pin(P_INPUT).connectTo(mixer, 0);
    NodeGraph* inner = subGraph(*source, "inner", {5, 5});
    Node* innerOut = linker(*inner, true, PT_TEXTURE, 0);
    innerOut->pin(P_INPUT).connectTo(node(*inner, TV_RGB), 0);
    // The texture comes through an output linker one level down, so the copy has to map a source
    // that lies inside the nested graph onto the copy of that linker.
    mixer->pin(P_TEXTURE).connectTo(innerOut, 0);
    in1->pin(P_INPUT).connectTo(node(*root, TV_FLOAT, "outside"), 0);

    NodeGraph* target = subGraph(*root, "target", {0, 0});
    GraphEditing::copyFrom(*target, source, nullptr, true, 2, nullptr, false);

    // The size has to be asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(target->inputLinkers().size(), 2u);
    EXPECT_EQ(target->inputLinkers()[0]->name(), "first");
    EXPECT_EQ(target->inputLinkers()[1]->name(), "second");
    Node* mixerCopy = nodesOfType(*target, TV_MIXER).at(0);
    EXPECT_EQ(mixerCopy->pin(P_AMOUNT).connectedItem(), target->inputLinkers()[1]);
    EXPECT_EQ(target->outputLinkers().at(0)->pin(P_INPUT).connectedItem(), mixerCopy);
    NodeGraph* innerCopy = target->findFirstGraph(GT_STANDARD);
    ASSERT_NE(innerCopy, nullptr);
    EXPECT_EQ(mixerCopy->pin(P_TEXTURE).connectedItem(), innerCopy->outputLinkers().at(0));
    // The input linker's own input reads from outside the copied graph: not reproduced.
    EXPECT_EQ(target->inputLinkers()[0]->pin(P_INPUT).connectedItem(), nullptr);
    // The target itself owns five items: three linkers, the mixer and the inner graph. The linker
    // and the RGB node inside the inner graph do not count towards the selection.
    EXPECT_EQ(changes().selectedItemCount(), target->ownedItems().size());
}

TEST_F(GraphEditingTest, CopyFromConnectsTheCopiesOfNamedPins)
{
    NodeGraph* source = subGraph(*root, "source", {0, 0});
    TestNode* reader = node(*source, TV_MIXER, "reader");
    NodeGraph* target = subGraph(*root, "target", {0, 0});
    TestNode* pasteSource = node(*target, TV_RGB, "texture");
    // The key is the item to read from and the value is a pin of the original reader. The
    // connection is made on the copy of that pin, so the key can already live in the target.
    GraphEditing::ItemPinMap pinConnections{{pasteSource, &reader->pin(P_TEXTURE)}};
    // A null entry asks for the copy of that item; the call replaces the null with the pointer to
    // the copy.
    ItemCopyMap copyMap{{reader, nullptr}};
    GraphEditing::copyFrom(*target, source, &pinConnections, false, 0, &copyMap, false);
    ASSERT_NE(copyMap[reader], nullptr);
    EXPECT_EQ(static_cast<Node*>(copyMap[reader])->pin(P_TEXTURE).connectedItem(), pasteSource);
    // The original pin only names which pin is meant and must stay unconnected.
    EXPECT_EQ(reader->pin(P_TEXTURE).connectedItem(), nullptr);
}

TEST_F(GraphEditingTest, CopiedItemsRecordOrDropConnectionsToUncopiedSources)
{
    TestNode* outside = node(*root, TV_FLOAT, "outside");
    TestNode* reader = node(*root, TV_MIXER, "reader");
    reader->pin(P_AMOUNT).connectTo(outside, 0);
    NodeGraph* target = subGraph(*root, "target", {0, 0});

    // With no map for outside sources the copy's pin ends up without a connection, although the
    // source still exists in root.
    GraphEditing::copyItems(*target, {reader}, nullptr, 0, nullptr, false);
    EXPECT_EQ(nodesOfType(*target, TV_MIXER).at(0)->pin(P_AMOUNT).connectedItem(), nullptr);

    GraphEditing::ItemPinMap outsideMap;
    // The target already holds the mixer from the first call, so the second copy is identified
    // through the copy map; a search by type would find two.
    ItemCopyMap copyMap{{reader, nullptr}};
    GraphEditing::copyItems(*target, {reader}, &outsideMap, 0, &copyMap, false);
    ASSERT_EQ(outsideMap.size(), 1u);
    Node* copy = static_cast<Node*>(copyMap[reader]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(outsideMap.begin()->first, outside);
    // The recorded pin is the one on the copy, not the reader's own, so a caller can connect it
    // later without touching the original.
    EXPECT_EQ(outsideMap.begin()->second, &copy->pin(P_AMOUNT));
    EXPECT_TRUE(copy->pin(P_AMOUNT).isChanged());
}

TEST_F(GraphEditingTest, GroupingMakesOneLinkerPerSourceAndPerExposedItem)
{
    // Both grouped mixers read this one node, which must give a single input linker. Its x of 300
    // puts it to the right of the other outside source.
    TestNode* textureB = node(*root, TV_RGB, "b", {300, 0});
    TestNode* left = node(*root, TV_MIXER, "left", {0, 100});
    TestNode* right = node(*root, TV_MIXER, "right", {100, 300});
    left->pin(P_TEXTURE).connectTo(textureB, 0);
    right->pin(P_TEXTURE).connectTo(textureB, 0);
    // This connection runs between two grouped items, so it must stay inside the group and get no
    // linker.
    right->pin(P_AMOUNT).connectTo(left, 0);
    // The value is owned by the pin instead of being connected to it. It has to travel with the
    // copy of its node and must not be exposed as an input.
    left->pin(P_POWER).createNode(TV_INT, 0, "", false, true, {0, 0});
    TestNode* readerOne = node(*root, TV_MIXER, "readerOne", {0, 600});
    TestNode* readerTwo = node(*root, TV_MIXER, "readerTwo", {0, 700});
    readerOne->pin(P_AMOUNT).connectTo(right, 0);
    readerTwo->pin(P_AMOUNT).connectTo(right, 0);
    // Made and connected last but placed furthest left, at x = -50 against 300, so its linker
    // comes first only if the linkers are ordered by place and not by creation.
    TestNode* lateSource = node(*root, TV_FLOAT, "late", {-50, 0});
    left->pin(P_AMOUNT).connectTo(lateSource, 0);

    // The items are passed in the reverse of their creation order, and the result must not depend
    // on that.
    NodeGraph* group = GraphEditing::groupItems(*root, {right, left}, false);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name(), "Node graph");
    // Inputs ordered by the x of their outside sources, one per source.
    ASSERT_EQ(group->inputLinkers().size(), 2u);
    EXPECT_EQ(group->inputLinkers()[0]->pin(P_INPUT).connectedItem(), lateSource);
    EXPECT_EQ(group->inputLinkers()[1]->pin(P_INPUT).connectedItem(), textureB);
    // The linker takes its name from the pin that reads the source, not from the source, which is
    // called "late".
    EXPECT_EQ(group->inputLinkers()[0]->name(), "Amount");
    EXPECT_EQ(group->inputLinkers()[1]->type(), linkerType(false, PT_TEXTURE));
    // One output for the item read by two outside pins.
    ASSERT_EQ(group->outputLinkers().size(), 1u);
    Node* output = group->outputLinkers()[0];
    EXPECT_EQ(readerOne->pin(P_AMOUNT).connectedItem(), output);
    EXPECT_EQ(readerTwo->pin(P_AMOUNT).connectedItem(), output);
    // An output linker is named after the item it exposes, so the group now holds two items called
    // "right": the mixer's copy and this linker.
    EXPECT_EQ(output->name(), "right");

    std::vector<NodeItem*> found;
    group->findItemsByName("right", found, false);
    // Linkers are filtered out because the output linker shares the mixer's name; what remains
    // must be the mixer's copy alone.
    found.erase(std::remove_if(found.begin(), found.end(), [](NodeItem* item) { return item->isLinker(); }),
                found.end());
    ASSERT_EQ(found.size(), 1u);
    Node* leftCopy = nullptr;
    std::vector<NodeItem*> lefts;
    group->findItemsByName("left", lefts, false);
    leftCopy = static_cast<Node*>(lefts.at(0));
    EXPECT_EQ(static_cast<Node*>(found[0])->pin(P_AMOUNT).connectedItem(), leftCopy);
    EXPECT_NE(leftCopy->pin(P_POWER).ownedItem(), nullptr);
    // Rows: inputs 100 above the grouped items, outputs 100 below them, 150 apart.
    const float top = std::min(leftCopy->position().y, found[0]->position().y);
    const float bottom = std::max(leftCopy->position().y, found[0]->position().y);
    EXPECT_FLOAT_EQ(group->inputLinkers()[0]->position().y, top - 100);
    EXPECT_FLOAT_EQ(group->inputLinkers()[1]->position().x - group->inputLinkers()[0]->position().x, 150);
    EXPECT_FLOAT_EQ(output->position().y, bottom + 100);
    // The grouped items are gone from the owner.
    EXPECT_TRUE(nodesOfType(*root, TV_MIXER).size() == 2u);
    // With nothing to group no graph is made and the result is null.
    EXPECT_EQ(GraphEditing::groupItems(*root, {}, false), nullptr);
    // The same goes for a list that holds nothing but an input linker owned by another graph.
    EXPECT_EQ(GraphEditing::groupItems(*root, {group->inputLinkers()[0]}, false), nullptr);
}

TEST_F(GraphEditingTest, GroupingAnItemReadThroughASubGraphOutput)
{
    NodeGraph* sub = subGraph(*root, "sub", {0, 0});
    Node* subOut = linker(*sub, true, PT_FLOAT, 0, "value");
    subOut->pin(P_INPUT).connectTo(node(*sub, TV_FLOAT), 0);
    TestNode* reader = node(*root, TV_MIXER, "reader", {0, 200});
    // The reader is connected to the linker inside the sub-graph, not to the sub-graph item.
    // Grouping has to recognise that this link leaves the grouped item all the same.
    reader->pin(P_AMOUNT).connectTo(subOut, 0);

    NodeGraph* group = GraphEditing::groupItems(*root, {sub}, false);
    ASSERT_NE(group, nullptr);
    NodeGraph* subCopy = group->findFirstGraph(GT_STANDARD);
    ASSERT_NE(subCopy, nullptr);
    Node* output = group->outputLinkers().at(0);
    // The chain becomes reader, the group's output linker, the copied sub-graph's output linker.
    // The group's linker must point at the copy, since the original sub-graph has been replaced.
    EXPECT_EQ(output->pin(P_INPUT).connectedItem(), subCopy->outputLinkers().at(0));
    EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), output);
}

TEST_F(GraphEditingTest, UngroupingRestoresConnectionsAndCopiesInternalValues)
{
    TestNode* source = node(*root, TV_FLOAT, "source");
    // This place is where the contents should end up around, as the position checks at the end
    // show.
    NodeGraph* sub = subGraph(*root, "sub", {1000, 500});
    Node* fromOutside = linker(*sub, false, PT_FLOAT, 0, "in");
    fromOutside->pin(P_INPUT).connectTo(source, 0);
    Node* withValue = linker(*sub, false, PT_FLOAT, 10, "value");
    // This linker has no outside source but a value owned by its input pin. Ungrouping removes the
    // linker, so the value has to move to whoever read it.
    withValue->pin(P_INPUT).createNode(TV_FLOAT, 0, "", false, true, {0, 0});
    TestNode* first = node(*sub, TV_MIXER, "first", {0, 0});
    TestNode* second = node(*sub, TV_MIXER, "second", {20, 40});
    first->pin(P_AMOUNT).connectTo(fromOutside, 0);
    second->pin(P_AMOUNT).connectTo(withValue, 0);
    Node* result = linker(*sub, true, PT_FLOAT, 0, "result");
    result->pin(P_INPUT).connectTo(first, 0);
    // Nothing feeds this output, so its reader has nothing to be reconnected to and must end up
    // unconnected.
    Node* empty = linker(*sub, true, PT_FLOAT, 10, "empty");
    TestNode* readsResult = node(*root, TV_MIXER, "readsResult");
    TestNode* readsEmpty = node(*root, TV_MIXER, "readsEmpty");
    readsResult->pin(P_AMOUNT).connectTo(result, 0);
    readsEmpty->pin(P_AMOUNT).connectTo(empty, 0);
    // A second reader of the linker with the value; with one reader alone the test could not tell
    // a copied value from a shared one.
    TestNode* thirdReader = node(*sub, TV_MIXER, "third", {40, 0});
    thirdReader->pin(P_AMOUNT).connectTo(withValue, 0);

    std::vector<NodeItem*> moved;
    GraphEditing::ungroup(*root, sub, true, false, &moved);
    // The three mixers are reported; the four linkers dissolve into direct connections or values
    // and are not.
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_EQ(root->findFirstGraph(GT_STANDARD), nullptr);
    std::vector<NodeItem*> firsts, seconds, thirds;
    root->findItemsByName("first", firsts, false);
    root->findItemsByName("second", seconds, false);
    root->findItemsByName("third", thirds, false);
    Node& firstCopy = static_cast<Node&>(*firsts.at(0));
    Node& secondCopy = static_cast<Node&>(*seconds.at(0));
    Node& thirdCopy = static_cast<Node&>(*thirds.at(0));
    // The linker between the two is gone, and the copy reads the outside source directly.
    EXPECT_EQ(firstCopy.pin(P_AMOUNT).connectedItem(), source);
    // Each reader of the internal value gets a copy of its own.
    NodeItem* secondValue = secondCopy.pin(P_AMOUNT).ownedItem();
    NodeItem* thirdValue = thirdCopy.pin(P_AMOUNT).ownedItem();
    ASSERT_NE(secondValue, nullptr);
    ASSERT_NE(thirdValue, nullptr);
    EXPECT_NE(secondValue, thirdValue);
    EXPECT_EQ(readsResult->pin(P_AMOUNT).connectedItem(), &firstCopy);
    EXPECT_EQ(readsEmpty->pin(P_AMOUNT).connectedItem(), nullptr);
    // The items keep their layout around the sub-graph's place: mean (20, 40/3) moved onto it.
    EXPECT_FLOAT_EQ(firstCopy.position().x, 1000 - 20);
    // The mixers lie at (0, 0), (20, 40) and (40, 0), so the second one starts 40 - 13.33 = 26.67
    // below the mean and lands at y = 526.67.
    EXPECT_FLOAT_EQ(secondCopy.position().y, 500 + 40 - 40.0f / 3.0f);
    EXPECT_TRUE(changes().isSelected(&firstCopy));
}

// A mixer whose dynamic pins read an outside source and hold a value of their own, and an
// outside reader of the mixer through a dynamic pin of its own.
TEST_F(GraphEditingTest, DynamicPinsAndTheirConnectionsSurviveCopyPasteGroupAndUngroup)
{
    TestNode* source = node(*root, TV_FLOAT, "source");
    TestNode* host = node(*root, TV_MIXER, "host", {0, 100});
    const NodePinInfo& floatInfo = host->pin(P_AMOUNT).info();
    // The pins are added in the order "linked", "valued"; expectPins relies on that order when it
    // reads index 0 and index 1.
    host->addDynamicPin(floatInfo, "linked", false, false)->connectTo(source, 0);
    host->addDynamicPin(floatInfo, "valued", true, false)->writeFloat(0.75f, 0);
    TestNode* reader = node(*root, TV_MIXER, "reader", {0, 200});
    NodePin* fromHost = reader->addDynamicPin(floatInfo, "fromHost", false, false);
    fromHost->connectTo(host, 0);
    // Returns null unless exactly one item other than a linker has the name. Grouping names an
    // output linker after the item it exposes, so without the filter "host" would match twice in
    // the group.
    const auto named = [](const NodeGraph& graph, const char* name) {
        std::vector<NodeItem*> found;
        graph.findItemsByName(name, found, false);
        found.erase(std::remove_if(found.begin(), found.end(), [](NodeItem* item) { return item->isLinker(); }),
                    found.end());
        return found.size() == 1 ? static_cast<Node*>(found[0]) : nullptr;
    };
    // A fatal assertion in here leaves the lambda but not the test, so later steps still run after
    // a failure.
    const auto expectPins = [](const Node* copy, const Node* linkedTo) {
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->dynamicPinList().size(), 2u);
        EXPECT_EQ(copy->dynamicPinList()[0]->connectedItem(), linkedTo);
        EXPECT_STREQ(copy->dynamicPinList()[1]->name(), "valued");
        EXPECT_FLOAT_EQ(copy->dynamicPinList()[1]->readFloat(), 0.75f);
    };

    NodeGraph* copied = subGraph(*root, "copied", {0, 0});
    // Source, host and reader are copied together, which makes both connections internal: the
    // copies must point at each other and not back at the originals.
    GraphEditing::copyItems(*copied, {source, host, reader}, nullptr, 0, nullptr, false);
    expectPins(named(*copied, "host"), named(*copied, "source"));
    EXPECT_EQ(named(*copied, "reader")->pinByName("fromHost")->connectedItem(), named(*copied, "host"));

    NodeGraph* pasted = subGraph(*root, "pasted", {0, 0});
    // Pasting takes the previous copy as its source, so pins that were themselves produced by
    // copying are copied once more.
    GraphEditing::copyFrom(*pasted, copied, nullptr, false, 0, nullptr, false);
    expectPins(named(*pasted, "host"), named(*pasted, "source"));
    EXPECT_EQ(named(*pasted, "reader")->pinByName("fromHost")->connectedItem(), named(*pasted, "host"));

    // Host is grouped alone, so its source and its reader both stay outside and each connection
    // needs a linker.
    NodeGraph* group = GraphEditing::groupItems(*root, {host}, false);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->inputLinkers().size(), 1u);
    ASSERT_EQ(group->outputLinkers().size(), 1u);
    EXPECT_EQ(group->inputLinkers()[0]->pin(P_INPUT).connectedItem(), source);
    expectPins(named(*group, "host"), group->inputLinkers()[0]);
    // The reader was not copied. Its existing dynamic pin is redirected to the group's output.
    EXPECT_EQ(fromHost->connectedItem(), group->outputLinkers()[0]);

    std::vector<NodeItem*> moved;
    GraphEditing::ungroup(*root, group, false, false, &moved);
    ASSERT_EQ(moved.size(), 1u);
    expectPins(static_cast<Node*>(moved[0]), source);
    // After ungrouping, host is a new object; the reader's pin must follow it, and the linker in
    // between must be gone.
    EXPECT_EQ(fromHost->connectedItem(), moved[0]);
}

TEST_F(GraphEditingTest, CopiesDoNotCarryTheClientText)
{
    TestNode* value = node(*root, TV_FLOAT, "value");
    NodeGraph* sub = subGraph(*root, "sub", {0, 0});
    value->setPluginDataStr("value key");
    sub->setPluginDataStr("sub key");
    NodeGraph* target = subGraph(*root, "target", {0, 0});
    ItemCopyMap copyMap{{value, nullptr}, {sub, nullptr}};
    GraphEditing::copyItems(*target, {value, sub}, nullptr, 0, &copyMap, false);
    // The casts give the braced list one element type; a node pointer and a graph pointer would
    // not deduce to a common one.
    for (const NodeItem* original : {static_cast<NodeItem*>(value), static_cast<NodeItem*>(sub)})
    {
        ASSERT_NE(copyMap[original], nullptr);
        EXPECT_TRUE(copyMap[original]->pluginDataStr().empty()) << original->name();
    }
}

TEST_F(GraphEditingTest, RecenterMovesTheMeanOntoThePoint)
{
    TestNode* a = node(*root, TV_FLOAT, "a", {0, 0});
    TestNode* b = node(*root, TV_FLOAT, "b", {10, 20});
    // The mean of (0, 0) and (10, 20) is (5, 10). Moving it to (5, 5) shifts both items by (0, -5)
    // and keeps the distance between them.
    GraphEditing::recenter(*root, {5, 5});
    EXPECT_EQ(a->position(), (Vec2f{0, -5}));
    EXPECT_EQ(b->position(), (Vec2f{10, 15}));
    NodeGraph* empty = subGraph(*root, "empty", {0, 0});
    // An empty graph has no mean; the call has to leave it as it is.
    GraphEditing::recenter(*empty, {5, 5});
    EXPECT_TRUE(empty->ownedItems().empty());
}

TEST_F(GraphEditingTest, ReplacingKeepsDefaultNameRuleAndReconnectsMatchingOutputs)
{
    struct Case
    {
        const char* name;
        NodeType newType;
        const char* expectedName;
        bool readerKept;
    };
    const Case cases[] = {
        {"FLOAT VALUE", TV_MIXER, "Mixer", true},    // default name in any case: the new default
        {"my value", TV_MIXER, "my value", true},     // a given name stays
        {"Float value", TV_RGB, "RGB value", false},  // another output type: readers are cut off
    };
    for (const Case& c : cases)
    {
        TestNode* value = node(*root, TV_FLOAT, c.name);
        TestNode* reader = node(*root, TV_MIXER, "reader");
        reader->pin(P_AMOUNT).connectTo(value, 0);
        // The reader gets its connection to the replacement only where the output type still
        // matches.
        Node* replacement = root->replaceItemWithNode(value, c.newType, false, false, false);
        ASSERT_NE(replacement, nullptr) << c.name;
        EXPECT_EQ(replacement->name(), c.expectedName);
        EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem() == replacement, c.readerKept) << c.name;
        if (!c.readerKept)
        {
            EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), nullptr);
        }
    }
    NodesTestLog log;
    TestNode* value = node(*root, TV_FLOAT, "kept");
    // An unknown type must be refused before the old item is touched: the call returns null and
    // logs the number.
    EXPECT_EQ(root->replaceItemWithNode(value, NodeType(18999), false, false, false), nullptr);
    EXPECT_TRUE(log.contains("Node type 18999 is unknown"));
    EXPECT_EQ(root->replaceItemWithGraph(value, NodeGraphType(999), false, false), nullptr);
    EXPECT_TRUE(log.contains("Node graph type 999 is unknown"));
    // Reading the name after both refusals shows that the item is still there and unchanged.
    EXPECT_EQ(value->name(), "kept");
}

TEST_F(GraphEditingTest, SortsConnectionsByPlaceOfSourcesStably)
{
    NodeGraph* sub = subGraph(*root, "sub", {0, 0});
    Node* first = linker(*sub, true, PT_FLOAT, 0);
    Node* second = linker(*sub, true, PT_FLOAT, 10);
    TestNode* left = node(*root, TV_FLOAT, "left", {-1000, 0});
    TestNode* tie = node(*root, TV_FLOAT, "tie", {0, 0});
    TestNode* reader = node(*root, TV_MIXER);
    GraphEditing::ItemPinMap map;
    // The entries go in as second, tie, first, left, which differs from the order expected at the
    // end.
    map.emplace(second, &reader->pin(P_AMOUNT));
    map.emplace(tie, &reader->pin(P_TEXTURE));
    map.emplace(first, &reader->pin(P_POWER));
    map.emplace(left, &reader->pin(P_SIZE));
    std::vector<std::pair<NodeItem*, NodePin*>> sorted;
    GraphEditing::sortConnectionsBySourcePosition(map, sorted);
    // Outputs sit on their graph's box: the first at -w/2 + w/3, the second at -w/2 + 2w/3.
    const float w = nodeBoxSize(sub).x;
    // With the sub-graph at x = 0 its outputs sit at -w/6 and +w/6, one on either side of the node
    // at 0. This makes sure that the box has a width, as the expected order needs it.
    ASSERT_LT(-w / 2 + w / 3, 0.0f);
    std::vector<NodeItem*> order;
    for (const auto& entry : sorted)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<NodeItem*>{left, first, tie, second}));
}
} // namespace graphEditingTest
