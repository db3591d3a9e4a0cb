/*
 * Builds small graphs below the fixture's root, runs the layout on them and reads the positions
 * back. Expected places are worked out from nodeBoxSize, a row pitch of 100 and a gap of 80
 * between boxes in a row, and y grows downward, so a feeder has a smaller y than its reader.
 * rowSpans turns positions into rows for the wrapping checks, and allPositionsFinite serves the
 * tests with loops or extreme places. Starting places are often chosen against the expected order,
 * so that a layout which left items alone would fail.
 */
#include "nodes/GraphUnfoldLayout.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodePinInfo.h"
#include "nodes/TestNodeTypeIds.h"

namespace graphUnfoldLayoutTest
{
using namespace liveGraphTest;

constexpr NodeType TL_SINGLE = NodeType(testNodeTypeIds::LAYOUT_SINGLE_PIN);

// A node type with a single float pin.
struct SinglePinType
{
    FloatRangeInfo range;
    // The node info is given pins.data(), so the pins are a member declared before info: members
    // are destroyed in reverse order and the array outlives the info.
    std::vector<NodePinInfo> pins;
    std::unique_ptr<NodeInfo> info;

    // The order of the steps matters: the range is filled before the pin is made from it, and the
    // pin is in the vector before data() is taken, since a later push_back could move the array.
    SinglePinType()
    {
        range.setVec3(0, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f);
        pins.push_back(NodePinInfo::makeFloatPin(P_AMOUNT, "Amount", "", TV_FLOAT, range));
        info = std::make_unique<NodeInfo>(TL_SINGLE, PT_FLOAT, "", "Single", 0, 0, &TestNode::create, pins.data(),
                                          uint32_t(pins.size()), nullptr, 0);
    }
};

constexpr NodeGraphType TL_CLOSED = NodeGraphType(testGraphTypeIds::LAYOUT_CLOSED);

// A graph type whose contents are not shown (as geometry archives are).
const NodeGraphInfo& closedGraphInfo()
{
    // Built on the first call and kept until the program ends. The tests call the function and
    // drop its result before they create a TL_CLOSED graph, so what they need from it is that this
    // object exists.
    static const NodeGraphInfo info(TL_CLOSED, PT_GEOMETRY, "", "Closed", 0, NodeGraphInfo::NOT_INSPECTABLE,
                                    &createStandardNodeGraph, nullptr, 0);
    return info;
}

class GraphUnfoldLayoutTest : public LiveGraphTest
{
protected:
    // GoogleTest makes a new fixture object for each test, so this member spans exactly one test.
    ScopedNameWideBoxes boxes;
};

// Three items in a chain, a into b into the output, give three rows 100 apart with the output
// lowest. The starting places are scattered, so the rows can't be left over from them.
TEST_F(GraphUnfoldLayoutTest, ChainStacksRowsAboveTheOutput)
{
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    Node* output = linker(*graph, true, PT_FLOAT, 50);
    TestNode* b = node(*graph, TV_MIXER, "b", {-40, 7});
    TestNode* a = node(*graph, TV_FLOAT, "a", {90, 300});
    output->pin(P_INPUT).connectTo(b, 0);
    b->pin(P_AMOUNT).connectTo(a, 0);
    // B reads only through its first pin: the other pins own their values.
    GraphUnfoldLayout::layoutItems(*graph);
    // The pins of a box divide its width evenly: with n pins the first is width / (n + 1) from the
    // left edge. For a box 96 wide with three pins that is 24, so its offset from the centre is
    // -48 + 24 = -24.
    const float slotOffset = -nodeBoxSize(b).x / 2 +
                             nodeBoxSize(b).x / float(b->pinCount() + 1);
    EXPECT_FLOAT_EQ(output->position().x, b->position().x);
    EXPECT_FLOAT_EQ(a->position().x, b->position().x + slotOffset);
    EXPECT_FLOAT_EQ(b->position().y - output->position().y, -100);
    EXPECT_FLOAT_EQ(a->position().y - b->position().y, -100);
    // The layout is centred: the x of the three boxes add up to about zero, although b's first pin
    // shifts a sideways.
    EXPECT_NEAR(output->position().x + b->position().x + a->position().x, 0, 1e-3);
}

// With one pin the slot offset is -width / 2 + width / 2 = 0, so a feeder stands straight above
// its reader and the whole chain shares x = 0.
TEST_F(GraphUnfoldLayoutTest, SingleSlotChainLinesUpAtZero)
{
    // Static, so the type's info lives on after the fixture and its graphs are gone.
    static const SinglePinType single;
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    Node* output = linker(*graph, true, PT_FLOAT, 0);
    Node* b = graph->createNode(TL_SINGLE, 0, "b", false, false, {-70, 3});
    TestNode* a = node(*graph, TV_FLOAT, "a", {90, 300});
    output->pin(P_INPUT).connectTo(b, 0);
    b->pin(P_AMOUNT).connectTo(a, 0);
    GraphUnfoldLayout::layoutItems(*graph);
    // The casts give the braced list a single element type; output and b are Node pointers while a
    // is a TestNode pointer, and the list's type can't be deduced from a mix.
    for (const NodeItem* item : {static_cast<NodeItem*>(output), static_cast<NodeItem*>(b), static_cast<NodeItem*>(a)})
        EXPECT_NEAR(item->position().x, 0.0f, 1e-4f) << item->name();
    // Three rows at a pitch of 100 centred on zero lie at 100, 0 and -100.
    EXPECT_FLOAT_EQ(output->position().y, 100);
    EXPECT_FLOAT_EQ(b->position().y, 0);
    EXPECT_FLOAT_EQ(a->position().y, -100);

    // A second output linker shares the bottom row, after the first in list order.
    Node* second = linker(*graph, true, PT_FLOAT, 100, "second");
    // The second run starts from the places the first one wrote, so it also shows that a laid out
    // graph can be laid out again after an item is added.
    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_LT(output->position().x, second->position().x);
    EXPECT_FLOAT_EQ(output->position().y, second->position().y);
}

TEST_F(GraphUnfoldLayoutTest, FeedersFollowThePinsTheyFeed)
{
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    TestNode* reader = node(*graph, TV_MIXER, "reader");
    // The feeders start in the opposite order to the pins they feed, second at -500 and first at
    // 500, so the order checked below has to come from the pins.
    TestNode* second = node(*graph, TV_RGB, "second", {-500, 0});
    TestNode* first = node(*graph, TV_FLOAT, "first", {500, 0});
    reader->pin(P_AMOUNT).connectTo(first, 0);
    reader->pin(P_TEXTURE).connectTo(second, 0);
    TestNode* loner = node(*graph, TV_FLOAT, "loner", {-900, 0});
    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_FLOAT_EQ(first->position().y, second->position().y);
    // Distance between facing edges, not centres. As it must come out positive, the check also
    // proves that first lies left of second.
    const float gap = (second->position().x - nodeBoxSize(second).x / 2) -
                      (first->position().x + nodeBoxSize(first).x / 2);
    EXPECT_GE(gap, 10.0f - 1e-3f);
    // A node nobody reads sits in the bottom row beside the reader.
    EXPECT_FLOAT_EQ(loner->position().y, reader->position().y);
}

TEST_F(GraphUnfoldLayoutTest, InputsGetTheirOwnTopRowAndClosedGraphsStay)
{
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    Node* in1 = linker(*graph, false, PT_FLOAT, 0);
    Node* in2 = linker(*graph, false, PT_FLOAT, 10);
    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_FLOAT_EQ(in1->position().y, in2->position().y);
    // Centres in a row are half of each box plus the gap apart; two boxes 114 wide would be 57 +
    // 80 + 57 = 194 apart.
    EXPECT_FLOAT_EQ(in2->position().x - in1->position().x,
                    nodeBoxSize(in1).x / 2 + 80 + nodeBoxSize(in2).x / 2);

    NodeGraph* empty = root->createGraph(GT_STANDARD, 0, "empty", false, {3, 4});
    closedGraphInfo();
    NodeGraph* closed = root->createGraph(TL_CLOSED, 0, "closed", false, {0, 0});
    ASSERT_NE(closed, nullptr);
    TestNode* hidden = node(*closed, TV_FLOAT, "hidden", {123, 456});
    // Both hidden nodes share one place. Boxes in a row are kept apart, so a layout of the closed
    // graph would have moved at least one of them.
    node(*closed, TV_FLOAT, "hidden too", {123, 456});
    GraphUnfoldLayout::unfold(*root);
    // The root's sub-graphs are unconnected boxes, so they share the bottom row whether they hold
    // anything or not.
    EXPECT_EQ(empty->position().y, graph->position().y);
    EXPECT_TRUE(empty->ownedItems().empty());
    EXPECT_EQ(hidden->position(), (Vec2f{123, 456}));
}
// The rows of boxes the items make, by their y, each as (left edge, right edge).
std::map<float, std::pair<float, float>> rowSpans(const std::vector<NodeItem*>& items)
{
    // Keyed by the exact float y, so two boxes count as one row only if their y are equal to the
    // last bit. The map is sorted, so begin() is the topmost row.
    std::map<float, std::pair<float, float>> rows;
    for (const NodeItem* item : items)
    {
        const float half = nodeBoxSize(item).x / 2;
        const float x = item->position().x;
        // An existing row is left untouched by emplace and has to be widened by hand. Boxes 114
        // wide at x 0 and 194 give (-57, 57) first and then (-57, 251).
        auto [row, added] = rows.emplace(item->position().y, std::make_pair(x - half, x + half));
        if (!added)
            row->second = {std::min(row->second.first, x - half), std::max(row->second.second, x + half)};
    }
    return rows;
}

TEST_F(GraphUnfoldLayoutTest, WithARowWidthTheBottomRowWrapsWhatTakesPartInConnectionsFirst)
{
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    // The reader lies right of every loner: the row's order by place would put it last.
    TestNode* sink = node(*graph, TV_MIXER, "sink", {900, 0});
    TestNode* source = node(*graph, TV_FLOAT, "source", {0, -300});
    sink->pin(P_AMOUNT).connectTo(source, 0);
    std::vector<NodeItem*> bottom{sink};
    for (int i = 0; i < 10; ++i)
        bottom.push_back(node(*graph, TV_FLOAT, "loner" + std::to_string(i), {float(10 * i), 0}));

    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_EQ(rowSpans(bottom).size(), 1u) << "without a width one row, however long";

    // Boxes 96 (sink) and 114 wide with gaps of 80: the sink and one loner, then two a row.
    GraphUnfoldLayout::layoutItems(*graph, 400);
    const auto rows = rowSpans(bottom);
    // The sink and one loner take 96 + 80 + 114 = 290, and a third box would exceed 400. Two
    // loners take 308 and three 502, so the nine loners left fill five more rows, six in all.
    ASSERT_EQ(rows.size(), 6u);
    // Starts one pitch above the first row so that the loop's distance check also holds for that
    // row.
    float previousY = rows.begin()->first - 100;
    for (const auto& [y, span] : rows)
    {
        EXPECT_LE(span.second - span.first, 400.0f) << y;
        EXPECT_FLOAT_EQ(y - previousY, 100.0f) << "one row pitch apart";
        previousY = y;
    }
    EXPECT_EQ(sink->position().y, rows.begin()->first) << "the reader in the first row, under its feeder";
    EXPECT_FLOAT_EQ(source->position().y, sink->position().y - 100);
    const float slot = sink->position().x - nodeBoxSize(sink).x / 2 + nodeBoxSize(sink).x / float(sink->pinCount() + 1);
    EXPECT_NEAR(source->position().x, slot, 1e-3f);
    // The loners keep their order along the rows.
    for (size_t i = 2; i < bottom.size(); ++i)
    {
        // The comparison starts at index 2 because bottom[0] is the sink and bottom[1] is the
        // first loner, which has no loner before it.
        const Vec2f before = bottom[i - 1]->position(), here = bottom[i]->position();
        EXPECT_TRUE(here.y > before.y || (here.y == before.y && here.x > before.x)) << bottom[i]->name();
    }
}

TEST_F(GraphUnfoldLayoutTest, ItemsWithoutAPlaceArePlacedAndTheOthersStay)
{
    // All without one: laid out as the layout does, feeders above their readers.
    NodeGraph* built = root->createGraph(GT_STANDARD, 0, "built", false, {0, 0});
    TestNode* reader = node(*built, TV_MIXER, "reader");
    TestNode* feeder = node(*built, TV_FLOAT, "feeder");
    reader->pin(P_AMOUNT).connectTo(feeder, 0);
    std::vector<NodeItem*> loners;
    for (int i = 0; i < 6; ++i)
        loners.push_back(node(*built, TV_FLOAT, "loner" + std::to_string(i)));
    for (const auto& entry : built->ownedItems())
        entry.first->markWithoutPlace();
    // Inside an inspectable graph they are placed too; inside a closed one they stay.
    NodeGraph* inner = root->createGraph(GT_STANDARD, 0, "inner", false, {0, 0});
    TestNode* innerItem = node(*inner, TV_FLOAT, "innerItem");
    innerItem->markWithoutPlace();
    closedGraphInfo();
    NodeGraph* closed = root->createGraph(TL_CLOSED, 0, "closed", false, {0, 0});
    TestNode* hidden = node(*closed, TV_FLOAT, "hidden");
    hidden->markWithoutPlace();

    // Called on the root, so the items of built and inner are reached by recursion. Two loners
    // with their gap need 114 + 80 + 114 = 308, more than 300, so no two of them fit in one row.
    GraphUnfoldLayout::placeItemsWithoutPlace(*root, 300);
    EXPECT_FLOAT_EQ(feeder->position().y, reader->position().y - 100);
    // The reader feeds nothing and belongs to the wrapped bottom rows; the feeder stands above
    // them and is left out.
    loners.push_back(reader);
    const auto rows = rowSpans(loners);
    EXPECT_GT(rows.size(), 1u) << "wrapped";
    for (const auto& [y, span] : rows)
        EXPECT_LE(span.second - span.first, 300.0f) << y;
    for (const auto& entry : built->ownedItems())
        EXPECT_TRUE(entry.first->hasPlace()) << entry.first->name();
    EXPECT_TRUE(innerItem->hasPlace());
    EXPECT_FALSE(hidden->hasPlace());

    // Some with a place: those stay, the others go in rows below them from their left edge.
    NodeGraph* mixed = root->createGraph(GT_STANDARD, 0, "mixed", false, {0, 0});
    TestNode* left = node(*mixed, TV_FLOAT, "left", {-200, 0});
    TestNode* low = node(*mixed, TV_FLOAT, "low", {500, 300});
    std::vector<NodeItem*> added;
    for (int i = 0; i < 5; ++i)
    {
        added.push_back(node(*mixed, TV_FLOAT, "added" + std::to_string(i)));
        added.back()->markWithoutPlace();
    }
    // Given a place by its client after all: it keeps it.
    TestNode* moved = node(*mixed, TV_FLOAT, "moved");
    moved->markWithoutPlace();
    // Setting a position counts as getting a place, so the earlier mark no longer makes the item a
    // candidate for placing.
    moved->setPosition({40, 50});
    GraphUnfoldLayout::placeItemsWithoutPlace(*mixed, 300);
    EXPECT_EQ(left->position(), (Vec2f{-200, 0}));
    EXPECT_EQ(low->position(), (Vec2f{500, 300}));
    EXPECT_EQ(moved->position(), (Vec2f{40, 50}));
    // left has the leftmost edge and low the lowest one, so the two bounds of the placed rows come
    // from different items.
    const float leftEdge = -200 - nodeBoxSize(left).x / 2;
    const float lowBottom = 300 + nodeBoxSize(low).y / 2;
    const auto placed = rowSpans(added);
    // The centre of the first added row is 100 below the bottom edge of the lowest box, not below
    // its centre.
    EXPECT_EQ(placed.begin()->first, lowBottom + 100);
    for (const auto& [y, span] : placed)
    {
        EXPECT_FLOAT_EQ(span.first, leftEdge) << y;
        EXPECT_LE(span.second - span.first, 300.0f) << y;
    }
    EXPECT_GT(placed.size(), 1u) << "wrapped";
}

// Looks at the graph's own items only, not inside sub-graphs. An empty graph passes; NaN and both
// infinities fail.
bool allPositionsFinite(const NodeGraph& graph)
{
    for (const auto& entry : graph.ownedItems())
        if (!std::isfinite(entry.first->position().x) || !std::isfinite(entry.first->position().y))
            return false;
    return true;
}

TEST_F(GraphUnfoldLayoutTest, CyclesLayOutWithFinitePositions)
{
    // Connections made without the cycle check, as a scene file may describe them.
    struct CycleCase
    {
        // Used both as the graph's name and as the text shown when the check fails.
        const char* what;
        std::function<void(NodeGraph&)> build;
    };
    const CycleCase cases[] = {
        {"a node reading itself and read by another",
         [](NodeGraph& graph) {
             Node* reader = graph.createNode(TV_MIXER, 0, "reader", false, true, {0, 0});
             Node* looped = graph.createNode(TV_MIXER, 0, "looped", false, true, {40, 0});
             reader->pin(P_AMOUNT).connectTo(looped, 0);
             // The loop has no start: following feeders upward from looped leads back to looped,
             // so a row can't be found by walking to the end of the chain.
             looped->pin(P_AMOUNT).connectTo(looped, 0);
         }},
        {"a back edge and a forward edge of equal weight",
         [](NodeGraph& graph) {
             // c is walked first, so the cycle a <-> c is cut at a: a has c above it and b below.
             Node* c = graph.createNode(TV_MIXER, 0, "c", false, true, {0, 0});
             Node* a = graph.createNode(TV_MIXER, 0, "a", false, true, {30, 0});
             Node* b = graph.createNode(TV_MIXER, 0, "b", false, true, {60, 0});
             a->pin(P_AMOUNT).connectTo(c, 0);
             c->pin(P_AMOUNT).connectTo(a, 0);
             b->pin(P_AMOUNT).connectTo(a, 0);
         }},
    };
    for (const CycleCase& c : cases)
    {
        NodesTestLog log;
        NodeGraph* graph = root->createGraph(GT_STANDARD, 0, c.what, false, {0, 0});
        c.build(*graph);
        GraphUnfoldLayout::layoutItems(*graph);
        EXPECT_TRUE(allPositionsFinite(*graph)) << c.what;
    }
}

TEST_F(GraphUnfoldLayoutTest, PlacesThatAreNoPointsNeverReachTheLayout)
{
    NodesTestLog log;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One case with NaN in x, one with infinity in y and one with both coordinates bad, so that a
    // check of a single coordinate or of NaN alone would not pass.
    const Vec2f noPoints[] = {{nan, 0.0f}, {0.0f, inf}, {-inf, nan}};
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    Node* output = linker(*graph, true, PT_FLOAT, 0);
    Node* previous = output;
    for (const Vec2f place : noPoints)
    {
        // Created there, an item sits at the origin; moved there, it stays where it was.
        TestNode* created = node(*graph, TV_MIXER, "created", place);
        EXPECT_EQ(created->position(), (Vec2f{0.0f, 0.0f}));
        TestNode* moved = node(*graph, TV_MIXER, "moved", {5.0f, 6.0f});
        log.clear();
        moved->setPosition(place);
        EXPECT_EQ(moved->position(), (Vec2f{5.0f, 6.0f}));
        EXPECT_TRUE(log.contains("not a finite point"));
        // The first link goes into the output linker's input pin; from then on previous is a
        // mixer, read through its amount pin. The items form one chain through all rounds.
        previous->pin(previous == output ? P_INPUT : P_AMOUNT).connectTo(created, 0);
        created->pin(P_AMOUNT).connectTo(moved, 0);
        previous = moved;
    }
    // Places at the ends of the float range, in a chain and in a loop that keeps its places.
    const float far[] = {3e38f, -3e38f, 3e38f};
    for (const float x : far)
    {
        // Two such values can't be added in float: 3e38 + 3e38 is past the largest float, about
        // 3.4e38, and becomes infinity. Averages and distances of places run into this.
        TestNode* looped = node(*graph, TV_MIXER, "far", {x, x});
        previous->pin(P_AMOUNT).connectTo(looped, 0);
        looped->pin(P_AMOUNT).connectTo(looped, 0);
        previous = looped;
    }
    // Drops the messages caused by the bad places above, so that the last check sees only what the
    // layout itself provokes.
    log.clear();
    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_TRUE(allPositionsFinite(*graph));
    EXPECT_FALSE(log.contains("not a finite point")) << "the layout writes only points";
}

TEST_F(GraphUnfoldLayoutTest, ASelfLoopIsLaidOutAsIfItWereNotThere)
{
    NodesTestLog log;
    // Builds the same graph twice, with the loop as the only difference in its connections, and
    // returns the places of reader and feeder.
    auto build = [this](bool withLoop) {
        NodeGraph* graph = root->createGraph(GT_STANDARD, 0, withLoop ? "looped" : "plain", false, {0, 0});
        TestNode* reader = node(*graph, TV_MIXER, "reader", {0, 0});
        TestNode* feeder = node(*graph, TV_MIXER, "feeder", {40, 0});
        reader->pin(P_AMOUNT).connectTo(feeder, 0);
        if (withLoop)
            feeder->pin(P_AMOUNT).connectTo(feeder, 0);
        GraphUnfoldLayout::layoutItems(*graph);
        return std::make_pair(reader->position(), feeder->position());
    };
    const auto plain = build(false);
    const auto looped = build(true);
    // Compared exactly: from equal starting places the loop must not change even the rounding.
    EXPECT_EQ(looped.first, plain.first);
    EXPECT_EQ(looped.second, plain.second);
    EXPECT_FLOAT_EQ(looped.second.y - looped.first.y, -100);
}
} // namespace graphUnfoldLayoutTest
