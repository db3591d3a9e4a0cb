/*
 * Compiles gradient and falloff textures in a ShaderSystem and reads the table blocks back, to
 * check block layout, stop positions, curve shape and rewriting in place. A case builds its node,
 * calls compileTexture and takes the block number from word 1 of the returned entry; tableEntry
 * and falloffTable turn that number into a position in the table. Edits are followed by
 * system.update before the table is read again. The last case calls updateFalloffTable directly,
 * with a binding filled by hand and a node type whose pins pass on values the falloff map would
 * clamp.
 */
#include "shaders/GradientTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "nodes/TestNodeTypeIds.h"
#include "nodetypes/GradientTextureNode.h"
#include "shaders/ShaderTestSupport.h"

namespace gradientTablesTest
{
// One gradient position, unpacked. high and low are the entries at the start and the end of the
// segment the position lies in, and weight is the share of low: in a gradient without stops,
// position 0 has weight 0 (the start value alone) and position 255 weight 1 (the end value alone).
struct TableEntry
{
    float weight;
    uint16_t high;
    uint16_t low;
};

// The cases index dynamicPinList by pairs: control point i has its offset at 2 * i and its colour
// at 2 * i + 1.
class GradientTablesTest : public shaderTest::ShaderTest
{
protected:
    // A gradient whose control points hold the given offsets, each with a colour of its own.
    GradientTextureNode* gradient(const std::vector<float>& offsets)
    {
        auto* node = static_cast<GradientTextureNode*>(make(NT_TEX_GRADIENT));
        for (float offset : offsets)
        {
            // A new point's offset and colour pins are the last two of the list, so the offset is
            // at size() - 2. The list is fetched after the point is added, for its size to count
            // them.
            node->addControlPoint(false);
            const std::vector<NodePin*>& pins = node->dynamicPinList();
            pins[pins.size() - 2]->writeFloat(offset, 0);
        }
        return node;
    }

    // Word 1 counts blocks, not floats, and a position takes two floats: position 3 of a gradient
    // at block 2 starts at 2 * 256 + 6 = 518. Positions from 128 on lie in the gradient's second
    // block.
    static TableEntry tableEntry(const ShaderSystem& system, uint16_t entry, size_t k)
    {
        const uint64_t start = uint64_t(system.wordAt(entry, 1)) * tableBlockLength + 2 * k;
        const float pairWord = system.tableAt(start + 1);
        uint32_t pair;
        // The second float of a pair is no number but the bits of two 16-bit entries, so it is
        // copied, not converted: 0x00050007 unpacks to high 5 and low 7.
        std::memcpy(&pair, &pairWord, sizeof pair);
        return {system.tableAt(start), uint16_t(pair >> 16), uint16_t(pair & 0xFFFF)};
    }

    // The entry of the node a pin holds, as the gradient compile made it.
    static uint16_t entryOf(ShaderSystem& system, NodePin& pin) { return system.compileTexture(pin.inputNode(), 0); }

    // A falloff needs one float for a position, so its whole table is a single block.
    static std::vector<float> falloffTable(const ShaderSystem& system, uint16_t entry)
    {
        return tableFrom(system, uint64_t(system.wordAt(entry, 1)) * tableBlockLength);
    }

    // start is a position in floats, not a block number; the last case passes its binding's index
    // straight in.
    static std::vector<float> tableFrom(const ShaderSystem& system, uint64_t start)
    {
        std::vector<float> values;
        for (size_t i = 0; i < tableBlockLength; ++i)
            values.push_back(system.tableAt(start + i));
        return values;
    }
};

constexpr NodeType wideFalloff = NodeType(testNodeTypeIds::SHADER_WIDE_FALLOFF);

// The falloff map's pins clamp what they read to their ranges; this stand-in's pins pass on any
// value, as a file or a client could put there.
void registerWideFalloff()
{
    static const auto widePin = [](PinId id) {
        return NodePinInfo::makeFloatPin(id, "", "", NT_FLOAT,
                                         FloatRangeInfo().setScalar(0, 1.0f, -1e38f, 1e38f, -1e38f, 1e38f, 0.001f));
    };
    // Function statics are built on the first call only, so a second call makes no second node
    // type, and the pin list outlives the info made from it.
    static const NodePinInfo pins[] = {widePin(P_NORMAL), widePin(P_GRAZING), widePin(P_FALLOFF)};
    static const NodeInfo info(wideFalloff, PT_TEXTURE, "", "Wide falloff", 0, 0, &liveGraphTest::TestNode::create,
                               pins, uint32_t(std::size(pins)), nullptr, 0);
}
} // namespace gradientTablesTest

using gradientTablesTest::GradientTablesTest;
using gradientTablesTest::TableEntry;
using shaderTest::N;

// A gradient takes two blocks (256 pairs of floats), a falloff one. With base 0 the first gradient
// has blocks 0 and 1, the falloff block 2 and the second gradient blocks 3 and 4: 1280 floats in
// all.
TEST_F(GradientTablesTest, BlocksFollowEachOtherInCompileOrder)
{
    ShaderSystem system;
    const size_t before = system.tableCount();
    ASSERT_EQ(before, 0u) << "the defaults have no tables";
    const uint16_t first = system.compileTexture(gradient({}), N);
    const uint16_t falloff = system.compileTexture(make(NT_TEX_FALLOFF), N);
    const uint16_t second = system.compileTexture(gradient({0.5f}), N);
    const uint16_t base = uint16_t(before / tableBlockLength);
    EXPECT_EQ(shaderTest::entryWords(system, falloff), (shaderTest::Words{606, uint16_t(base + 2), N, N, N, N, N, N}));
    EXPECT_EQ(system.wordAt(first, 0), 605);
    EXPECT_EQ(system.wordAt(first, 1), base);
    EXPECT_EQ(system.wordAt(second, 1), base + 3);
    EXPECT_EQ(system.tableCount(), before + 512 + 256 + 512);
    EXPECT_EQ(system.wordAt(first, 3), 1) << "smoothing on";
    EXPECT_EQ(faultsOf(system), std::vector<std::string>());
}

// Entries are numbered in the order they are made, so rising numbers prove the compile order.
// entryOf must find entries that exist already: one made only now would be numbered above the
// input's, which word 2 holds, and the last comparison would fail.
TEST_F(GradientTablesTest, StopsStartValueAndEndValueAreCompiledBeforeTheInput)
{
    ShaderSystem system;
    GradientTextureNode* node = gradient({0.2f, 0.7f});
    node->pin(P_SMOOTH).writeBool(false, 0);
    put(*node, P_INPUT, NT_TEX_FLOAT);
    const uint16_t entry = system.compileTexture(node, N);
    const std::vector<NodePin*>& pins = node->dynamicPinList();
    const uint16_t order[] = {entryOf(system, *pins[1]), entryOf(system, *pins[3]), entryOf(system, node->pin(P_MIN)),
                              entryOf(system, node->pin(P_MAX)), system.wordAt(entry, 2)};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_GT(order[i], order[i - 1]) << i;
    EXPECT_GT(order[0], entry);
    EXPECT_EQ(system.wordAt(entry, 3), 0);
}

// Without stops the table is one segment, so each position blends the same two entries, with
// weight k / 255: position 100 gives about 0.392.
TEST_F(GradientTablesTest, WithoutControlPointsTheWeightRunsFromStartToEnd)
{
    ShaderSystem system;
    GradientTextureNode* node = gradient({});
    const uint16_t entry = system.compileTexture(node, N);
    const uint16_t start = entryOf(system, node->pin(P_MIN));
    const uint16_t end = entryOf(system, node->pin(P_MAX));
    for (size_t k : {0, 1, 100, 254})
    {
        const TableEntry e = tableEntry(system, entry, k);
        EXPECT_NEAR(e.weight, float(k) / 255.0f, 1e-5f) << k;
        EXPECT_EQ(e.high, start);
        EXPECT_EQ(e.low, end);
    }
    // Compared exactly, unlike the positions before it: at the end of the gradient nothing of the
    // start value may be left.
    EXPECT_EQ(tableEntry(system, entry, 255).weight, 1.0f);
}

// Positions 0 and 255 belong to the start and end values, so stops stay within 1 to 254, each on a
// position of its own. Two stops at 0.5 take 128 and 129. Two at 1.0 have no room above 254 and
// take 253 and 254. An offset of 1.5 ends at 254, and NaN ends at 1 as -1 does.
TEST_F(GradientTablesTest, StopsAreSpacedApartAndOrderedByPosition)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> offsets;
        // Table position of each control point, in pin order.
        std::vector<int> positions;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, {128, 129}},
        {{1.5f}, {254}},
        {{0.7f, 0.2f}, {179, 51}},
        {{nan}, {1}},
        {{-1.0f, 0.0f}, {1, 2}},
        {{1.0f, 1.0f}, {253, 254}},
    };
    for (const Case& c : cases)
    {
        ShaderSystem system;
        GradientTextureNode* node = gradient(c.offsets);
        const uint16_t entry = system.compileTexture(node, N);
        const std::vector<NodePin*>& pins = node->dynamicPinList();
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            // At its own position a stop is selected alone: weight 0 in the high half, 1 in the low.
            const uint16_t stop = entryOf(system, *pins[2 * i + 1]);
            const TableEntry e = tableEntry(system, entry, size_t(c.positions[i]));
            // A stop may close the segment before its position or open the one after it. Both
            // select it alone, so the check accepts either half.
            const bool alone = (e.high == stop && e.weight == 0.0f) || (e.low == stop && e.weight == 1.0f);
            EXPECT_TRUE(alone) << "stop " << i << " at " << c.positions[i] << ": " << e.high << "/" << e.low << " "
                               << e.weight;
        }
        for (size_t k = 0; k < tableBlockLength; ++k)
        {
            const TableEntry e = tableEntry(system, entry, k);
            // A NaN weight fails both comparisons, so it is caught here too.
            EXPECT_TRUE(e.weight >= 0.0f && e.weight <= 1.0f) << k;
        }
    }
}

// Both gradients have red at 0.2 and blue at 0.7, one with its pins in rising order, the other in
// falling order. They share the colour nodes because a node compiled once keeps its entry, which
// makes high and low comparable between the two tables.
TEST_F(GradientTablesTest, TheTableDoesNotDependOnThePinOrder)
{
    ShaderSystem system;
    Node* red = make(NT_TEX_RGB);
    Node* blue = make(NT_TEX_RGB);
    GradientTextureNode* forward = gradient({0.2f, 0.7f});
    GradientTextureNode* backward = gradient({0.7f, 0.2f});
    forward->dynamicPinList()[1]->connectTo(red, 0);
    forward->dynamicPinList()[3]->connectTo(blue, 0);
    backward->dynamicPinList()[1]->connectTo(blue, 0);
    backward->dynamicPinList()[3]->connectTo(red, 0);
    // Start and end are tied to red for the same reason: value nodes of each gradient's own would
    // get different entry numbers.
    for (GradientTextureNode* node : {forward, backward})
        for (PinId pin : {P_MIN, P_MAX})
            node->pin(pin).connectTo(red, 0);
    const uint16_t a = system.compileTexture(forward, N);
    const uint16_t b = system.compileTexture(backward, N);
    for (size_t k = 0; k < tableBlockLength; ++k)
    {
        const TableEntry x = tableEntry(system, a, k);
        const TableEntry y = tableEntry(system, b, k);
        EXPECT_EQ(x.weight, y.weight) << k;
        EXPECT_EQ(x.high, y.high) << k;
        EXPECT_EQ(x.low, y.low) << k;
    }
}

// 256 control points are two more than the table takes. The 254 that are kept fill positions 1 to
// 254 and, with the start and end values, leave no position between two stops, so a weight other
// than 0 or 1 would be wrong. The two dropped points share one log line.
TEST_F(GradientTablesTest, ControlPointsBeyondTheTablesRoomAreDroppedWithOneLine)
{
    ShaderSystem system;
    auto* node = static_cast<GradientTextureNode*>(make(NT_TEX_GRADIENT));
    // The count is written as an attribute instead of through addControlPoint. evaluate then makes
    // the pins to match it, two for each point, which gives the 512 checked below.
    AttributeValue& count = node->attributes().valueById(A_NUM_CONTROLPOINTS);
    count.setInt(256);
    node->attributes().noteWrite(count);
    node->evaluate(false);
    ASSERT_EQ(node->dynamicPinList().size(), 512u);
    shaderTest::LogLineCount lines("control points");
    const uint16_t entry = system.compileTexture(node, N);
    EXPECT_EQ(lines.count(), 1);
    // Every entry starts a segment of its own, and the weights stay in 0..1.
    for (size_t k = 0; k < tableBlockLength; ++k)
    {
        const TableEntry e = tableEntry(system, entry, k);
        EXPECT_TRUE(e.weight == 0.0f || e.weight == 1.0f) << k;
    }
    EXPECT_EQ(faultsOf(system), std::vector<std::string>());
}

// Moving the stop from 0.5 to 0.25 shifts it from position 128 to 64. The unchanged table and
// entry counts tell a rewrite in place from a second compile, which would append.
TEST_F(GradientTablesTest, EditsRewriteTheBlockInPlace)
{
    ShaderSystem system;
    GradientTextureNode* node = gradient({0.5f});
    const uint16_t entry = system.compileTexture(node, N);
    const size_t tables = system.tableCount();
    const size_t entries = system.entryCount();
    NodePin& offset = *node->dynamicPinList()[0];
    const uint16_t stop = entryOf(system, *node->dynamicPinList()[1]);
    ASSERT_EQ(tableEntry(system, entry, 128).low, stop);

    // The colour is edited along with the offset, whichever kind of value node the pin holds. The
    // stop's entry number, read before the edits, must still be the one the table names
    // afterwards.
    Node& colour = *node->dynamicPinList()[1]->connectedItem();
    if (colour.type() == NT_TEX_RGB)
        setColour(colour, 0.1f, 0.2f, 0.3f);
    else
        setFloat(colour, 0.3f);
    setFloat(*offset.connectedItem(), 0.25f);
    system.update(3);
    EXPECT_EQ(tableEntry(system, entry, 64).low, stop);
    EXPECT_EQ(tableEntry(system, entry, 64).weight, 1.0f);
    EXPECT_EQ(system.tableCount(), tables);
    EXPECT_EQ(system.entryCount(), entries);
}

// The middle of the table tells which way the curve bends. On the straight line from 0.2 to 0.8,
// position 128 is 0.2 + 0.6 * 128 / 255, about 0.501; a skew above 1 must lie below that and a
// skew under 1 above it. NaN must give the straight line, as 1 does.
TEST_F(GradientTablesTest, FalloffCurveRunsFromNormalToGrazingAndStaysFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float skew;
        // How the middle of the curve lies: -1 nearer normal, 0 on the line, 1 nearer grazing.
        int middle;
    };
    const Case cases[] = {{1.0f, 0}, {nan, 0}, {6.0f, -1}, {15.0f, -1}, {0.1f, 1}, {0.5f, 1}};
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = make(NT_TEX_FALLOFF);
        node->pin(P_NORMAL).writeFloat(0.2f, 0);
        node->pin(P_GRAZING).writeFloat(0.8f, 0);
        node->pin(P_FALLOFF).writeFloat(c.skew, 0);
        const std::vector<float> table = falloffTable(system, system.compileTexture(node, N));
        EXPECT_NEAR(table[0], 0.2f, 1e-6f) << c.skew;
        EXPECT_NEAR(table[255], 0.8f, 1e-5f) << c.skew;
        const float line = 0.2f + 0.6f * 128.0f / 255.0f;
        if (c.middle == 0)
            for (size_t i = 0; i < table.size(); ++i)
                EXPECT_NEAR(table[i], 0.2f + 0.6f * float(i) / 255.0f, 1e-5f) << c.skew << " " << i;
        else if (c.middle < 0)
            EXPECT_LT(table[128], line) << c.skew;
        else
            EXPECT_GT(table[128], line) << c.skew;
        for (float value : table)
            EXPECT_TRUE(std::isfinite(value)) << c.skew;
    }
}

// A falloff of 6 bends the curve and 1 makes it straight, so finding about 0.502 at position 128
// shows that the block was filled again from the edited value.
TEST_F(GradientTablesTest, FalloffEditRewritesItsBlock)
{
    ShaderSystem system;
    Node* node = make(NT_TEX_FALLOFF);
    node->pin(P_FALLOFF).writeFloat(6.0f, 0);
    const uint16_t entry = system.compileTexture(node, N);
    const size_t tables = system.tableCount();
    setFloat(*held(*node, P_FALLOFF), 1.0f);
    system.update(2);
    const std::vector<float> table = falloffTable(system, entry);
    EXPECT_NEAR(table[128], 128.0f / 255.0f, 1e-5f) << "normal 0, grazing 1: a straight line";
    EXPECT_EQ(system.tableCount(), tables);
}

// Each odd input has its own reading: skews of 0, -3 and 1e-30 become the smallest skew, a NaN
// skew 1, a NaN normal 0 and an infinite grazing 1e30. The skew does not move the ends of the
// curve, so first and last follow from normal and grazing alone.
TEST_F(GradientTablesTest, FalloffTableIsFiniteForAnyPinValue)
{
    gradientTablesTest::registerWideFalloff();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float normal;
        float grazing;
        float skew;
        // The values at 0 and at 255, as the skew read as its minimum or 1 gives them.
        float first;
        float last;
    };
    const Case cases[] = {
        {0.2f, 0.8f, 0.0f, 0.2f, 0.8f},  {0.2f, 0.8f, -3.0f, 0.2f, 0.8f}, {0.2f, 0.8f, nan, 0.2f, 0.8f},
        {nan, 0.8f, 2.0f, 0.0f, 0.8f},   {0.2f, inf, 2.0f, 0.2f, 1e30f},  {0.2f, 0.8f, inf, 0.2f, 0.8f},
        {0.2f, 0.8f, 1e-30f, 0.2f, 0.8f},
    };
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = make(gradientTablesTest::wideFalloff);
        node->pin(P_NORMAL).writeFloat(c.normal, 0);
        node->pin(P_GRAZING).writeFloat(c.grazing, 0);
        node->pin(P_FALLOFF).writeFloat(c.skew, 0);
        ShaderInfo entry;
        entry.node = node;
        // No compile runs here, so the binding is filled by hand: target leads through entry to
        // the node, and index is the block's first float, the block number times 256. The block is
        // appended first because the callback fills a block that exists already.
        UpdateBinding binding;
        binding.target = &entry;
        binding.index = uint64_t(system.appendTableBlocks(1)) * tableBlockLength;
        GradientTables::updateFalloffTable(system, binding);
        const std::vector<float> table = tableFrom(system, binding.index);
        const std::string what = std::to_string(c.normal) + " " + std::to_string(c.grazing) + " " +
                                 std::to_string(c.skew);
        for (float value : table)
            ASSERT_TRUE(std::isfinite(value)) << what;
        EXPECT_FLOAT_EQ(table[0], c.first) << what;
        EXPECT_FLOAT_EQ(table[255], c.last) << what;
    }
}
