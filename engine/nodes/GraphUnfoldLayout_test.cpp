#include "nodes/GraphUnfoldLayout.h"

#include <cmath>
#include <functional>
#include <limits>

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
    std::vector<NodePinInfo> pins;
    std::unique_ptr<NodeInfo> info;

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
    static const NodeGraphInfo info(TL_CLOSED, PT_GEOMETRY, "", "Closed", 0, NodeGraphInfo::NOT_INSPECTABLE,
                                    &createStandardNodeGraph, nullptr, 0);
    return info;
}

class GraphUnfoldLayoutTest : public LiveGraphTest
{
protected:
    ScopedNameWideBoxes boxes;
};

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
    const float slotOffset = -nodeBoxSize(b).x / 2 +
                             nodeBoxSize(b).x / float(b->pinCount() + 1);
    EXPECT_FLOAT_EQ(output->position().x, b->position().x);
    EXPECT_FLOAT_EQ(a->position().x, b->position().x + slotOffset);
    EXPECT_FLOAT_EQ(b->position().y - output->position().y, -100);
    EXPECT_FLOAT_EQ(a->position().y - b->position().y, -100);
    EXPECT_NEAR(output->position().x + b->position().x + a->position().x, 0, 1e-3);
}

TEST_F(GraphUnfoldLayoutTest, SingleSlotChainLinesUpAtZero)
{
    static const SinglePinType single;
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    Node* output = linker(*graph, true, PT_FLOAT, 0);
    Node* b = graph->createNode(TL_SINGLE, 0, "b", false, false, {-70, 3});
    TestNode* a = node(*graph, TV_FLOAT, "a", {90, 300});
    output->pin(P_INPUT).connectTo(b, 0);
    b->pin(P_AMOUNT).connectTo(a, 0);
    GraphUnfoldLayout::layoutItems(*graph);
    for (const NodeItem* item : {static_cast<NodeItem*>(output), static_cast<NodeItem*>(b), static_cast<NodeItem*>(a)})
        EXPECT_NEAR(item->position().x, 0.0f, 1e-4f) << item->name();
    EXPECT_FLOAT_EQ(output->position().y, 100);
    EXPECT_FLOAT_EQ(b->position().y, 0);
    EXPECT_FLOAT_EQ(a->position().y, -100);

    // A second output linker shares the bottom row, after the first in list order.
    Node* second = linker(*graph, true, PT_FLOAT, 100, "second");
    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_LT(output->position().x, second->position().x);
    EXPECT_FLOAT_EQ(output->position().y, second->position().y);
}

TEST_F(GraphUnfoldLayoutTest, FeedersFollowThePinsTheyFeed)
{
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    TestNode* reader = node(*graph, TV_MIXER, "reader");
    TestNode* second = node(*graph, TV_RGB, "second", {-500, 0});
    TestNode* first = node(*graph, TV_FLOAT, "first", {500, 0});
    reader->pin(P_AMOUNT).connectTo(first, 0);
    reader->pin(P_TEXTURE).connectTo(second, 0);
    TestNode* loner = node(*graph, TV_FLOAT, "loner", {-900, 0});
    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_FLOAT_EQ(first->position().y, second->position().y);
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
    EXPECT_FLOAT_EQ(in2->position().x - in1->position().x,
                    nodeBoxSize(in1).x / 2 + 80 + nodeBoxSize(in2).x / 2);

    NodeGraph* empty = root->createGraph(GT_STANDARD, 0, "empty", false, {3, 4});
    closedGraphInfo();
    NodeGraph* closed = root->createGraph(TL_CLOSED, 0, "closed", false, {0, 0});
    ASSERT_NE(closed, nullptr);
    TestNode* hidden = node(*closed, TV_FLOAT, "hidden", {123, 456});
    node(*closed, TV_FLOAT, "hidden too", {123, 456});
    GraphUnfoldLayout::unfold(*root);
    EXPECT_EQ(empty->position().y, graph->position().y);
    EXPECT_TRUE(empty->ownedItems().empty());
    EXPECT_EQ(hidden->position(), (Vec2f{123, 456}));
}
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
        const char* what;
        std::function<void(NodeGraph&)> build;
    };
    const CycleCase cases[] = {
        {"a node reading itself and read by another",
         [](NodeGraph& graph) {
             Node* reader = graph.createNode(TV_MIXER, 0, "reader", false, true, {0, 0});
             Node* looped = graph.createNode(TV_MIXER, 0, "looped", false, true, {40, 0});
             reader->pin(P_AMOUNT).connectTo(looped, 0);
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
        previous->pin(previous == output ? P_INPUT : P_AMOUNT).connectTo(created, 0);
        created->pin(P_AMOUNT).connectTo(moved, 0);
        previous = moved;
    }
    // Places at the ends of the float range, in a chain and in a loop that keeps its places.
    const float far[] = {3e38f, -3e38f, 3e38f};
    for (const float x : far)
    {
        TestNode* looped = node(*graph, TV_MIXER, "far", {x, x});
        previous->pin(P_AMOUNT).connectTo(looped, 0);
        looped->pin(P_AMOUNT).connectTo(looped, 0);
        previous = looped;
    }
    log.clear();
    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_TRUE(allPositionsFinite(*graph));
    EXPECT_FALSE(log.contains("not a finite point")) << "the layout writes only points";
}

TEST_F(GraphUnfoldLayoutTest, ASelfLoopIsLaidOutAsIfItWereNotThere)
{
    NodesTestLog log;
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
    EXPECT_EQ(looped.first, plain.first);
    EXPECT_EQ(looped.second, plain.second);
    EXPECT_FLOAT_EQ(looped.second.y - looped.first.y, -100);
}
} // namespace graphUnfoldLayoutTest
