#include "geometry/bvh/BvhBuilder.h"

#include <gtest/gtest.h>

#include "geometry/bvh/BvhValidator.h"
#include "geometry/bvh/MortonBuilder.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace bvhBuilderTest
{

using meshTest::sameBox;

Bvh::Builder built(const std::vector<Aabb>& boxes, int32_t method, int32_t threadLimit = 8,
                   const CancelFlag* cancel = nullptr)
{
    Bvh::Builder builder;
    builder.method = method;
    builder.threadLimit = threadLimit;
    builder.cancelFlag = cancel;
    builder.build(boxes.data(), boxes.size(), Bvh::Builder::INSTANCE_MODE);
    return builder;
}

std::string validated(const Bvh::Builder& builder, const std::vector<Aabb>& boxes)
{
    return BvhValidator::checkInstanceHierarchy(builder.nodes, builder.indices, boxes.data(), boxes.size(), true);
}

// What a ray through a tree of one-element leaves costs by the surface-area heuristic: the
// half-areas of its inner nodes' boxes summed, over the root's. The leaves add the same for
// every tree over the same elements and are left out.
double innerAreaCost(const Bvh::Builder& builder)
{
    double sum = Bvh::halfArea(builder.bounds);
    for (const Bvh::VNode& node : builder.nodes)
        for (int child = 0; child < 2; ++child)
            if (node.child[child] >= 0)
                sum += Bvh::halfArea(Bvh::childBox(node, child));
    return sum / Bvh::halfArea(builder.bounds);
}

// The same cost of the tree a full sweep builds: top down, every split between the sorted
// centres of every axis priced exactly (count times half-area on either side), the cheapest
// taken. The binned builder approximates it.
double sweepSubtreeArea(std::vector<Aabb>& boxes, size_t begin, size_t end)
{
    Aabb bounds;
    for (size_t i = begin; i < end; ++i)
        Bvh::growBox(bounds, boxes[i]);
    if (end - begin < 2)
        return 0.0;
    const size_t n = end - begin;
    double bestCost = std::numeric_limits<double>::infinity();
    int bestAxis = 0;
    size_t bestLeft = 1;
    std::vector<double> rightAreas(n);
    for (int axis = 0; axis < 3; ++axis)
    {
        const auto centre = [axis](const Aabb& b) { return b.min[axis] + b.max[axis]; };
        std::sort(boxes.begin() + long(begin), boxes.begin() + long(end),
                  [&](const Aabb& a, const Aabb& b) { return centre(a) < centre(b); });
        Aabb right;
        for (size_t k = n; k-- > 1;)
        {
            Bvh::growBox(right, boxes[begin + k]);
            rightAreas[k] = Bvh::halfArea(right);
        }
        Aabb left;
        for (size_t k = 1; k < n; ++k)
        {
            Bvh::growBox(left, boxes[begin + k - 1]);
            const double cost = double(k) * Bvh::halfArea(left) + double(n - k) * rightAreas[k];
            if (cost < bestCost)
                bestCost = cost, bestAxis = axis, bestLeft = k;
        }
    }
    const auto centre = [bestAxis](const Aabb& b) { return b.min[bestAxis] + b.max[bestAxis]; };
    std::sort(boxes.begin() + long(begin), boxes.begin() + long(end),
              [&](const Aabb& a, const Aabb& b) { return centre(a) < centre(b); });
    return Bvh::halfArea(bounds) + sweepSubtreeArea(boxes, begin, begin + bestLeft)
           + sweepSubtreeArea(boxes, begin + bestLeft, end);
}

double sweepAreaCost(std::vector<Aabb> boxes)
{
    Aabb bounds;
    for (const Aabb& box : boxes)
        Bvh::growBox(bounds, box);
    return sweepSubtreeArea(boxes, 0, boxes.size()) / Bvh::halfArea(bounds);
}

// Both builders share the record's format and its edge cases.
class BvhInstanceBuild : public ::testing::TestWithParam<int32_t>
{
};
} // namespace bvhBuilderTest

using namespace bvhBuilderTest;

INSTANTIATE_TEST_SUITE_P(Methods, BvhInstanceBuild, ::testing::Values(int32_t(Bvh::Builder::SAH), int32_t(Bvh::Builder::MORTON)),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == Bvh::Builder::SAH ? "Sah" : "Morton";
                         });

TEST_P(BvhInstanceBuild, ASingleBoxIsOneLeafUnderTheFallbackRoot)
{
    const std::vector<Aabb> boxes{meshTest::makeBox({1, 2, 3}, {4, 5, 6})};
    const Bvh::Builder builder = built(boxes, GetParam());
    ASSERT_EQ(builder.indices, std::vector<uint32_t>{~0u});
    ASSERT_EQ(builder.nodes.size(), 1u);
    const Bvh::VNode& root = builder.nodes[0];
    EXPECT_EQ(root.child[0], -1);
    EXPECT_EQ(root.child[1], -1);
    EXPECT_TRUE(sameBox(Bvh::childBox(root, 0), boxes[0]));
    EXPECT_TRUE(sameBox(Bvh::childBox(root, 1), Bvh::zeroBox()));
    EXPECT_EQ(root.instanceSlot, -1);
    EXPECT_EQ(root.instanceFlag, 0);
    EXPECT_TRUE(sameBox(builder.bounds, boxes[0]));
    EXPECT_EQ(validated(builder, boxes), "");
}

TEST_P(BvhInstanceBuild, TwoIdenticalBoxesSplitIntoTwoSingleLeaves)
{
    const std::vector<Aabb> boxes{meshTest::makeBox({0, 0, 0}, {1, 1, 1}), meshTest::makeBox({0, 0, 0}, {1, 1, 1})};
    const Bvh::Builder builder = built(boxes, GetParam());
    ASSERT_EQ(builder.nodes.size(), 1u);
    const Bvh::VNode& root = builder.nodes[0];
    ASSERT_LT(root.child[0], 0);
    ASSERT_LT(root.child[1], 0);
    EXPECT_NE(root.child[0], root.child[1]);
    EXPECT_TRUE(sameBox(Bvh::childBox(root, 0), boxes[0]));
    EXPECT_TRUE(sameBox(Bvh::childBox(root, 1), boxes[0]));
    EXPECT_EQ(validated(builder, boxes), "");
}

TEST_P(BvhInstanceBuild, ACancelBeforeTheFirstItemLeavesOnlyTheFallbackRoot)
{
    const std::vector<Aabb> boxes = meshTest::randomBoxes(50, 3);
    const CancelFlag cancel{1};
    const Bvh::Builder builder = built(boxes, Bvh::Builder::SAH, 8, &cancel);
    EXPECT_TRUE(builder.indices.empty());
    ASSERT_EQ(builder.nodes.size(), 1u);
    EXPECT_EQ(builder.nodes[0].child[0], -1);
    EXPECT_TRUE(sameBox(Bvh::childBox(builder.nodes[0], 0), builder.bounds));
}

// Every leaf holds one element, every element occurs once, every child box encloses what lies
// below it: a binary tree over n elements has n - 1 nodes.
TEST_P(BvhInstanceBuild, RandomBoxesGiveSoundOneElementLeaves)
{
    for (size_t count : {2u, 3u, 17u, 600u})
    {
        SCOPED_TRACE(count);
        const std::vector<Aabb> boxes = meshTest::randomBoxes(count, unsigned(count));
        const Bvh::Builder builder = built(boxes, GetParam());
        EXPECT_EQ(validated(builder, boxes), "");
        EXPECT_EQ(builder.nodes.size(), count - 1);
        EXPECT_EQ(builder.indices.size(), count);
    }
}

TEST(BvhBuilder, ALargeBoxMeetsTheRestAtTheRootWhoseBoxesStayTheBounds)
{
    const std::vector<Aabb> boxes{meshTest::makeBox({0, 0, 0}, {0.1f, 0.1f, 0.1f}), meshTest::makeBox({0, 0, 0}, {10, 10, 10})};
    const Bvh::Builder builder = built(boxes, Bvh::Builder::SAH);
    ASSERT_EQ(builder.nodes.size(), 1u);
    const Bvh::VNode& root = builder.nodes[0];
    EXPECT_TRUE(sameBox(Bvh::childBox(root, 0), builder.bounds));
    EXPECT_TRUE(sameBox(Bvh::childBox(root, 1), builder.bounds));
    ASSERT_LT(root.child[0], 0);
    ASSERT_LT(root.child[1], 0);
    EXPECT_EQ(~builder.indices[size_t(~root.child[0])], 1u) << "child 0 is the large box";
    EXPECT_EQ(~builder.indices[size_t(~root.child[1])], 0u) << "child 1 is the small box";
    EXPECT_EQ(validated(builder, boxes), "");
}

TEST(BvhBuilder, WorkersJoinFromAThousandBoxesAndNeverChangeTheShape)
{
    struct Case
    {
        size_t boxes;
        int threads;
        std::vector<std::string> workers;
    };
    const Case cases[] = {
        {999, 1, {}},
        {1000, 2, {"Sah thread 0", "Sah thread 1"}},
        {4000, 8,
         {"Sah thread 0", "Sah thread 1", "Sah thread 2", "Sah thread 3", "Sah thread 4", "Sah thread 5", "Sah thread 6",
          "Sah thread 7"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.boxes);
        EXPECT_EQ(Bvh::Builder::sahThreadCount(c.boxes), c.threads);
        const std::vector<Aabb> boxes = meshTest::randomBoxes(c.boxes, 11);
        const Bvh::Builder threaded = built(boxes, Bvh::Builder::SAH);
        EXPECT_EQ(meshTest::sorted(threaded.workerNames), c.workers);
        EXPECT_EQ(validated(threaded, boxes), "");
        const Bvh::Builder alone = built(boxes, Bvh::Builder::SAH, 1);
        EXPECT_TRUE(alone.workerNames.empty());
        EXPECT_EQ(meshTest::shapeOf(threaded, false), meshTest::shapeOf(alone, false));
    }
}

// The traversal meets the same memory whatever the thread count: nodes and leaves in the order
// of the one-thread build, byte for byte. Large inputs bin their top ranges on the workers;
// large elements split at the root, whose slot 0 a one-thread build visits first.
TEST(BvhBuilder, NodeAndLeafOrderAreTheOneThreadOrderAtEveryThreadCount)
{
    std::vector<Aabb> withLarge = meshTest::randomBoxes(3000, 5);
    withLarge[17] = meshTest::makeBox({-1, -1, -1}, {2, 2, 2});
    withLarge[2500] = meshTest::makeBox({-1, -1, -1}, {1.5f, 2, 2});
    const std::vector<Aabb> inputs[] = {meshTest::randomBoxes(40000, 3), withLarge};
    for (const std::vector<Aabb>& boxes : inputs)
    {
        SCOPED_TRACE(boxes.size());
        const Bvh::Builder alone = built(boxes, Bvh::Builder::SAH, 1);
        for (int32_t threads : {2, 3, 8})
        {
            SCOPED_TRACE(threads);
            const Bvh::Builder threaded = built(boxes, Bvh::Builder::SAH, threads);
            EXPECT_EQ(threaded.workerNames.size(), size_t(std::min(threads, Bvh::Builder::sahThreadCount(boxes.size()))));
            ASSERT_EQ(threaded.nodes.size(), alone.nodes.size());
            EXPECT_EQ(std::memcmp(threaded.nodes.data(), alone.nodes.data(), alone.nodes.size() * sizeof(Bvh::VNode)), 0);
            EXPECT_EQ(threaded.indices, alone.indices);
        }
    }
}

// A sound tree can still be a poor one: the binned build's cost stays near the full sweep's on
// scattered boxes and on clusters of boxes of mixed sizes, where a split priced with the wrong
// side's area lands far from it.
TEST(BvhBuilder, SahTreesCostLittleMoreThanAFullSweepsTree)
{
    std::mt19937 random(77);
    std::vector<Aabb> clusters;
    for (int cluster = 0; cluster < 12; ++cluster)
    {
        const Float3 centre = meshTest::randomPoint(random, 5.0f);
        const float spread = 0.05f + 0.1f * float(cluster % 4);
        for (const Aabb& box : meshTest::randomBoxes(40 + 15 * size_t(cluster), unsigned(cluster)))
        {
            const float grow = 1.0f + float(cluster % 3);
            Aabb placed;
            placed.min = {centre.x + spread * box.min.x, centre.y + spread * box.min.y, centre.z + spread * box.min.z};
            placed.max = {placed.min.x + grow * (box.max.x - box.min.x) * spread,
                          placed.min.y + grow * (box.max.y - box.min.y) * spread,
                          placed.min.z + grow * (box.max.z - box.min.z) * spread};
            clusters.push_back(placed);
        }
    }
    const struct
    {
        const char* what;
        std::vector<Aabb> boxes;
    } cases[] = {{"scattered", meshTest::randomBoxes(1500, 9)}, {"clustered", clusters}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bvh::Builder builder = built(c.boxes, Bvh::Builder::SAH, 1);
        ASSERT_EQ(validated(builder, c.boxes), "");
        const double cost = innerAreaCost(builder), reference = sweepAreaCost(c.boxes);
        // 1.02 and 1.00 of the sweep's here; a right side priced with the left area gives 2.4.
        EXPECT_LT(cost, 1.1 * reference) << "against the sweep's " << reference;
    }
}

TEST(BvhBuilder, ClearEmptiesTheResultAndKeepsItsStorage)
{
    const std::vector<Aabb> boxes = meshTest::randomBoxes(20, 5);
    Bvh::Builder builder = built(boxes, Bvh::Builder::SAH);
    const size_t capacity = builder.nodes.capacity();
    builder.clear();
    EXPECT_TRUE(builder.nodes.empty());
    EXPECT_TRUE(builder.indices.empty());
    EXPECT_EQ(builder.nodes.capacity(), capacity);
}

TEST(MortonBuilder, CodesInterleaveTheAxesFromBitZero)
{
    const Aabb bounds = meshTest::makeBox({0, 0, 0}, {1, 1, 1});
    // Centre (0.5, 0, 0): q_x = 2^20, the top bit of x lands at bit 60.
    EXPECT_EQ(MortonBuilder::codeOf(meshTest::makeBox({0.5f, 0, 0}, {0.5f, 0, 0}), bounds), uint64_t(1) << 60);
    EXPECT_EQ(MortonBuilder::codeOf(meshTest::makeBox({0, 0.5f, 0}, {0, 0.5f, 0}), bounds), uint64_t(1) << 61);
    EXPECT_EQ(MortonBuilder::codeOf(meshTest::makeBox({0, 0, 0.5f}, {0, 0, 0.5f}), bounds), uint64_t(1) << 62);
    // The smallest step on y: q_y = 1, bit 1.
    EXPECT_EQ(MortonBuilder::codeOf(meshTest::makeBox({0, 1.0f / 2097152, 0}, {0, 1.0f / 2097152, 0}), bounds), uint64_t(2));
    // An axis without extent contributes nothing.
    EXPECT_EQ(MortonBuilder::codeOf(meshTest::makeBox({0.5f, 3, 0}, {0.5f, 3, 0}), meshTest::makeBox({0, 3, 0}, {1, 3, 1})), uint64_t(1) << 60);
}

TEST(MortonBuilder, CoincidentCentresStayTogetherAndSplitByCount)
{
    // Five boxes around one centre beside one far box: the five share a code and reach the
    // midpoint builder, which finds no axis to split on and halves them by count.
    std::vector<Aabb> boxes;
    for (float s = 1; s <= 5; ++s)
        boxes.push_back(meshTest::makeBox({-s, -s, -s}, {s, s, s}));
    boxes.push_back(meshTest::makeBox({20, 20, 20}, {21, 21, 21}));
    const Bvh::Builder builder = built(boxes, Bvh::Builder::MORTON);
    EXPECT_EQ(validated(builder, boxes), "");
    ASSERT_EQ(builder.nodes.size(), 5u);
    // The root splits the far box from the five; the five split 2 + 3, then 1 + 1 and 1 + 2.
    const Bvh::VNode& root = builder.nodes[0];
    ASSERT_GE(root.child[0], 0);
    ASSERT_LT(root.child[1], 0);
    EXPECT_EQ(~builder.indices[size_t(~root.child[1])], 5u);
    const Bvh::VNode& five = builder.nodes[size_t(root.child[0] / 4)];
    EXPECT_TRUE(sameBox(Bvh::childBox(five, 0), boxes[1])) << "positions 0 and 1 in input order: boxes 0 and 1";
    EXPECT_TRUE(sameBox(Bvh::childBox(five, 1), boxes[4]));
}

TEST(MortonBuilder, RefitBoxesEncloseEverythingBelowOnClusteredInput)
{
    // Clusters of tiny boxes: many ranges agree on their top bits and pass levels unchanged.
    std::vector<Aabb> boxes;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> jitter(0.0f, 1e-4f);
    for (int cluster = 0; cluster < 4; ++cluster)
        for (int i = 0; i < 64; ++i)
        {
            const float base = float(cluster) * 0.01f;
            const Float3 p{base + jitter(random), base + jitter(random), jitter(random)};
            boxes.push_back(meshTest::makeBox(p, {p.x + 1e-5f, p.y + 1e-5f, p.z + 1e-5f}));
        }
    boxes.push_back(meshTest::makeBox({0, 0, 0}, {100, 100, 100}));
    const Bvh::Builder builder = built(boxes, Bvh::Builder::MORTON);
    EXPECT_EQ(validated(builder, boxes), "");
    EXPECT_EQ(builder.nodes.size(), boxes.size() - 1);
}
