#include "geometry/bvh/SBVHBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <set>

#include "base/OneCpuTestSupport.h"
#include "base/TestPatience.h"
#include "base/UsableCpus.h"
#include "geometry/bvh/BuildWorkers.h"
#include "geometry/bvh/BvhValidator.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/scene/VectorSourceTestSupport.h"

namespace sbvhBuilderTest
{
// Triangles of a source made into primitives and emitted, as the mesh compile does.
struct Primitives
{
    std::vector<std::unique_ptr<GeoPrimitive>> owned;
    RefVector<Float4> data;
    RefVector<Float2> uvs;

    void add(std::unique_ptr<GeoPrimitive> primitive)
    {
        primitive->emit(data, uvs);
        owned.push_back(std::move(primitive));
    }
    void addTriangles(const meshTest::VectorSource& source)
    {
        for (const SourceTriangle& triangle : source.triangles)
            add(std::make_unique<CompiledTriangle>(triangle));
    }
    std::vector<GeoPrimitive*> list() const
    {
        std::vector<GeoPrimitive*> result;
        for (const auto& primitive : owned)
            result.push_back(primitive.get());
        return result;
    }
    // leftOut: primitives without half area, which no leaf names.
    std::string validate(const Bvh::Builder& builder, size_t leftOut = 0) const
    {
        const BvhValidator::MeshArrays arrays{builder.nodes.data(), builder.nodes.size(), builder.indices.data(),
                                              builder.indices.size(), data.data(), data.size(), nullptr, 0, {}};
        return BvhValidator::checkMeshHierarchy(arrays, owned.size() - leftOut);
    }
};

struct ProgressLog
{
    std::atomic<int> calls{0};
    static void record(uint64_t data, int32_t value, const char* text)
    {
        auto* log = reinterpret_cast<ProgressLog*>(data);
        EXPECT_STREQ(text, "Compiling mesh");
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 100);
        ++log->calls;
    }
};

Bvh::Builder buildSplit(const Primitives& primitives, int32_t threadLimit = 8, ProgressLog* progress = nullptr,
                        const CancelFlag* cancel = nullptr)
{
    Bvh::Builder builder;
    builder.method = Bvh::Builder::SPLIT;
    builder.threadLimit = threadLimit;
    builder.cancelFlag = cancel;
    builder.buildSplit(primitives.list(), progress ? &ProgressLog::record : nullptr, uint64_t(uintptr_t(progress)));
    return builder;
}

// The workers a large build started with this thread limit: no more than the processors this run
// may use, and none where one thread is all it may use.
size_t workersStarted(int32_t threadLimit)
{
    const int32_t workers = std::min(threadLimit, int32_t(usableCpus::count()));
    return size_t(workers > 1 ? workers : 0);
}

size_t referenceEntries(const Bvh::Builder& builder)
{
    size_t count = 0;
    for (uint32_t entry : builder.indices)
        count += entry != Bvh::emptyChild;
    return count;
}

// The most references any leaf holds.
size_t largestLeaf(const Bvh::Builder& builder)
{
    size_t largest = 0, run = 0;
    for (uint32_t entry : builder.indices)
    {
        run = entry == Bvh::emptyChild ? 0 : run + 1;
        largest = std::max(largest, run);
    }
    return largest;
}
} // namespace sbvhBuilderTest

using namespace sbvhBuilderTest;

TEST(SBVHBuilder, OnePrimitiveGetsAForcedRootWithOneEmptySide)
{
    Primitives primitives;
    primitives.addTriangles(meshTest::triangleSoup(1, 1));
    const Bvh::Builder builder = buildSplit(primitives);
    ASSERT_EQ(builder.nodes.size(), 1u);
    const uint32_t reference = primitives.owned[0]->reference();
    EXPECT_EQ(builder.indices, (std::vector<uint32_t>{reference, Bvh::emptyChild}));
    const Bvh::VNode& root = builder.nodes[0];
    // Which side stays empty depends on the rounding of the centroid's bin.
    const int empty = meshTest::sameBox(Bvh::childBox(root, 0), Bvh::zeroBox()) ? 0 : 1;
    EXPECT_EQ(uint32_t(root.child[empty]), Bvh::emptyChild);
    EXPECT_TRUE(meshTest::sameBox(Bvh::childBox(root, empty), Bvh::zeroBox()));
    EXPECT_EQ(root.child[1 - empty], ~0);
    Aabb box;
    primitives.owned[0]->bounds(box);
    EXPECT_TRUE(meshTest::sameBox(Bvh::childBox(root, 1 - empty), box));
    EXPECT_EQ(root.instanceSlot, -1);
    EXPECT_EQ(primitives.validate(builder), "");
}

TEST(SBVHBuilder, PrimitivesWithoutHalfAreaStayOutOfTheHierarchyAndTheBounds)
{
    Primitives primitives;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A hair of radius 0 along x: its box is a line.
    primitives.add(std::make_unique<HairPrimitive>(0.0f, 0.0f, Float3{-50, 0, 0}, Float3{50, 0, 0}, Float3{nan, 0, 0},
                                                   Float3{nan, 0, 0}, Float3{-1, 0, 0}, Float3{1, 0, 0}, Float2{0, 0}, 0, 0));
    primitives.addTriangles(meshTest::triangleSoup(40, 2));
    const Bvh::Builder builder = buildSplit(primitives);
    const std::set<uint32_t> referenced(builder.indices.begin(), builder.indices.end());
    EXPECT_EQ(referenced.count(primitives.owned[0]->reference()), 0u);
    for (size_t i = 1; i < primitives.owned.size(); ++i)
        EXPECT_EQ(referenced.count(primitives.owned[i]->reference()), 1u) << i;
    EXPECT_LT(builder.bounds.max.x, 2.0f);
    EXPECT_GT(builder.bounds.min.x, -2.0f);
}

TEST(SBVHBuilder, CapacityIsSharedInProportionAndTheRightBlockMoves)
{
    struct Case
    {
        int32_t left, right, capacity, k;
    };
    const Case cases[] = {
        {90, 10, 130, 117},  // k beyond left + right: the whole right block moves to k
        {10, 90, 130, 13},   // k inside the block: only its first k - left move behind it
        {50, 50, 100, 50},   // no spare room: nothing moves
        {0, 5, 8, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.k);
        std::vector<SBVHBuilder::SbvhRef> refs(size_t(c.capacity));
        for (int32_t i = 0; i < c.left + c.right; ++i)
            refs[size_t(i)].startPlane[0] = int8_t(i);
        const int32_t k = SBVHBuilder::shareCapacity(refs.data(), c.left, c.right, c.capacity);
        EXPECT_EQ(k, c.k);
        std::multiset<int32_t> left, right, expectedLeft, expectedRight;
        for (int32_t i = 0; i < c.left; ++i)
            left.insert(refs[size_t(i)].startPlane[0]), expectedLeft.insert(i);
        for (int32_t i = 0; i < c.right; ++i)
            right.insert(refs[size_t(k + i)].startPlane[0]), expectedRight.insert(c.left + i);
        EXPECT_EQ(left, expectedLeft);
        EXPECT_EQ(right, expectedRight);
    }
}

// Ranges near the leaves are mostly told leaves without binning: small triangles far apart still
// split down to leaves of at most three (in a row, a split of three costs about as much as their
// leaf), and a stack of triangles on one spot stays one leaf.
TEST(SBVHBuilder, FewSmallTrianglesFarApartSplitAStackOnOneSpotDoesNot)
{
    enum Layout
    {
        row,
        grid,
        stack
    };
    struct Case
    {
        int count;
        Layout layout;
        size_t largestLeaf;
    };
    // Four in a row split at the root, which is always split.
    const Case cases[] = {{4, row, 2},   {9, row, 3},   {30, row, 3},  {4, grid, 2},
                          {12, grid, 2}, {61, grid, 3}, {5, stack, 5}, {20, stack, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " in layout " << int(c.layout));
        meshTest::VectorSource source;
        for (int i = 0; i < c.count; ++i)
        {
            // A staggered grid: seven rows, a triangle in a column.
            const float x = c.layout == stack ? 0.0f : float(i), y = c.layout == grid ? float(i * i % 7) : 0.0f;
            source.triangles.push_back(
                primitiveTest::flatTriangle({x, y, 0}, {x + 0.01f, y, 0.002f}, {x, y + 0.01f, 0.004f}));
        }
        Primitives primitives;
        primitives.addTriangles(source);
        const Bvh::Builder built = buildSplit(primitives, 1);
        EXPECT_EQ(primitives.validate(built), "");
        EXPECT_EQ(referenceEntries(built), size_t(c.count));
        EXPECT_EQ(largestLeaf(built), c.largestLeaf);
    }
}

TEST(SBVHBuilder, PlanesOfEqualCostKeepTheEarlierOne)
{
    // Three unit triangles in a row, one apart: one alone on the left or on the right costs the
    // same to the bit (1 x 1 + 2 x 3), and the root takes the plane nearer the row's start.
    for (int axis = 0; axis < 2; ++axis)
    {
        SCOPED_TRACE(testing::Message() << "along axis " << axis);
        meshTest::VectorSource source;
        for (int i = 0; i < 3; ++i)
        {
            Float3 corner{0, 0, 0};
            corner[axis] = float(2 * i);
            Float3 along = corner, across = corner;
            along[axis] += 1.0f;
            across[1 - axis] += 1.0f;
            source.triangles.push_back(primitiveTest::flatTriangle(corner, along, across));
        }
        Primitives primitives;
        primitives.addTriangles(source);
        const Bvh::Builder built = buildSplit(primitives, 1);
        EXPECT_EQ(primitives.validate(built), "");
        const Aabb left = Bvh::childBox(built.nodes[0], 0);
        EXPECT_EQ(left.min[axis], 0.0f);
        EXPECT_EQ(left.max[axis], 1.0f);
    }
}

TEST(SBVHBuilder, SmallRangesAreNeverClippedLongThinTrianglesAre)
{
    // Thirty long overlapping slivers: a range this small bins by centroid alone.
    meshTest::VectorSource slivers;
    for (int i = 0; i < 30; ++i)
    {
        const float y = float(i) * 0.01f;
        slivers.triangles.push_back(primitiveTest::flatTriangle({-10, y, 0}, {10, y + 0.001f, 0}, {10, y, 0.001f}));
    }
    Primitives few;
    few.addTriangles(slivers);
    const Bvh::Builder small = buildSplit(few);
    EXPECT_EQ(referenceEntries(small), 30u);
    EXPECT_EQ(few.validate(small), "");

    // One sliver across a field of small triangles, diagonal so that whichever side holds it whole
    // spans the field on two axes, is referenced from both sides of planes.
    Primitives many;
    many.addTriangles(meshTest::triangleSoup(400, 4, false, 0.02f));
    many.add(std::make_unique<CompiledTriangle>(
        primitiveTest::flatTriangle({-1, -1, 0}, {1, 1.001f, 0}, {1, 1, 0.001f})));
    const Bvh::Builder large = buildSplit(many);
    const uint32_t sliver = many.owned.back()->reference();
    EXPECT_GT(std::count(large.indices.begin(), large.indices.end(), sliver), 1);
    EXPECT_EQ(many.validate(large), "") << "every clipped reference's leaf box meets the sliver";
}

// A height field's object splits overlap in a slab one triangle wide: a spatial split there
// would duplicate the whole cut for nothing, so none is made, on one thread or with the workers
// binning its top ranges in chunks.
TEST(SBVHBuilder, ASurfaceOfSmallTrianglesIsNeverClipped)
{
    meshTest::VectorSource field;
    const int side = 60;
    const auto at = [side](int x, int y) {
        const float u = float(x) / float(side), v = float(y) / float(side);
        return Float3{u, 0.05f * std::sin(u * 23.0f) * std::cos(v * 17.0f), v};
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            field.triangles.push_back(primitiveTest::flatTriangle(at(x, y), at(x + 1, y), at(x + 1, y + 1)));
            field.triangles.push_back(primitiveTest::flatTriangle(at(x, y), at(x + 1, y + 1), at(x, y + 1)));
        }
    Primitives primitives;
    primitives.addTriangles(field);
    for (int32_t threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        const Bvh::Builder built = buildSplit(primitives, threads);
        EXPECT_EQ(primitives.validate(built), "");
        EXPECT_EQ(referenceEntries(built), field.triangles.size());
    }
}

TEST(SBVHBuilder, WorkersJoinFromFiveHundredPrimitivesAndNeverChangeTheShape)
{
    struct Case
    {
        size_t primitives;
        int threads;
    };
    // The counts the sizes ask for, within the processors this run may use.
    const int usable = int(usableCpus::count());
    const Case cases[] = {{499, 1}, {500, std::min(2, usable)}, {3500, std::min(8, usable)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.primitives);
        EXPECT_EQ(Bvh::Builder::splitThreadCount(c.primitives), c.threads);
        Primitives primitives;
        primitives.addTriangles(meshTest::triangleSoup(c.primitives, unsigned(c.primitives), false, 0.1f));
        ProgressLog progress;
        const Bvh::Builder threaded = buildSplit(primitives, 8, &progress);
        std::vector<std::string> expected;
        for (int i = 0; c.threads > 1 && i < c.threads; ++i)
            expected.push_back("BVH thread " + std::to_string(i));
        EXPECT_EQ(meshTest::sorted(threaded.workerNames), expected);
        if (c.threads == 1)
        {
            EXPECT_EQ(progress.calls.load(), 0) << "the calling thread alone reports no progress";
        }
        EXPECT_EQ(primitives.validate(threaded), "");
        const Bvh::Builder alone = buildSplit(primitives, 1);
        EXPECT_EQ(meshTest::shapeOf(threaded, true), meshTest::shapeOf(alone, true));
    }
}

// Workers past the processors the affinity mask allows would only queue for them.
TEST(SBVHBuilder, WorkersKeepWithinTheProcessorsTheThreadMayUse)
{
    Primitives primitives;
    primitives.addTriangles(meshTest::triangleSoup(3500, 3500, false, 0.1f));
    int threads = 0;
    Bvh::Builder pinned;
    {
        const oneCpuTest::PinnedToOneCpu oneCpu;
        ASSERT_TRUE(oneCpu.isPinned());
        threads = Bvh::Builder::splitThreadCount(3500);
        pinned = buildSplit(primitives, 8);
    }
    EXPECT_EQ(threads, 1);
    EXPECT_TRUE(pinned.workerNames.empty()) << "one processor: the calling thread builds alone";
    EXPECT_EQ(primitives.validate(pinned), "");
    EXPECT_EQ(meshTest::shapeOf(pinned, true), meshTest::shapeOf(buildSplit(primitives, 1), true));
}

// The traversal meets the same memory whatever the thread count: nodes and leaves in the order
// of the one-thread build, byte for byte, also where the workers bin the top ranges together.
TEST(SBVHBuilder, NodeAndLeafOrderAreTheOneThreadOrderAtEveryThreadCount)
{
    Primitives primitives;
    primitives.addTriangles(meshTest::triangleSoup(20000, 9, false, 0.05f));
    primitives.addTriangles(meshTest::triangleSoup(200, 10, false, 0.8f));
    const Bvh::Builder alone = buildSplit(primitives, 1);
    ASSERT_EQ(primitives.validate(alone), "");
    for (int32_t threads : {2, 3, 8})
    {
        SCOPED_TRACE(threads);
        const Bvh::Builder threaded = buildSplit(primitives, threads);
        EXPECT_EQ(threaded.workerNames.size(), workersStarted(threads));
        ASSERT_EQ(threaded.nodes.size(), alone.nodes.size());
        EXPECT_EQ(std::memcmp(threaded.nodes.data(), alone.nodes.data(), alone.nodes.size() * sizeof(Bvh::VNode)), 0);
        EXPECT_EQ(threaded.indices, alone.indices);
    }
}

// Ranges of tens of thousands of references are boxed, binned, clipped and partitioned by the
// workers in chunks; the flat primitives leave holes in the first chunks, the slivers straddle
// the top planes and are duplicated there.
TEST(SBVHBuilder, LargeRangesSplitByTheWorkersGiveTheOneThreadTree)
{
    Primitives primitives;
    const meshTest::VectorSource soup = meshTest::triangleSoup(70000, 12, false, 0.04f);
    size_t flat = 0;
    for (size_t i = 0; i < soup.triangles.size(); ++i)
    {
        primitives.add(std::make_unique<CompiledTriangle>(soup.triangles[i]));
        // A triangle along a line: its box has no area.
        if (i % 9973 == 17 && ++flat)
            primitives.add(std::make_unique<CompiledTriangle>(
                primitiveTest::flatTriangle({-0.5f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.2f}, {0.5f, 0.1f, 0.2f})));
    }
    for (int i = 0; i < 40; ++i)
    {
        const float y = -0.9f + 0.045f * float(i);
        primitives.add(std::make_unique<CompiledTriangle>(
            primitiveTest::flatTriangle({-1, y, -0.5f}, {1, y + 0.002f, 0.5f}, {1, y, 0.501f})));
    }
    const Bvh::Builder alone = buildSplit(primitives, 1);
    ASSERT_EQ(primitives.validate(alone, flat), "");
    EXPECT_GT(referenceEntries(alone), 70040u) << "the slivers are referenced from both sides of planes";
    const Bvh::Builder threaded = buildSplit(primitives, 4);
    EXPECT_EQ(threaded.workerNames.size(), workersStarted(4));
    EXPECT_TRUE(meshTest::sameBox(threaded.bounds, alone.bounds));
    ASSERT_EQ(threaded.nodes.size(), alone.nodes.size());
    EXPECT_EQ(std::memcmp(threaded.nodes.data(), alone.nodes.data(), alone.nodes.size() * sizeof(Bvh::VNode)), 0);
    EXPECT_EQ(threaded.indices, alone.indices);
}

namespace sbvhBuilderTest
{
// A square field of small triangles two a cell, over x and z from -1 to 1.
meshTest::VectorSource field(int side)
{
    meshTest::VectorSource source;
    const auto at = [side](int x, int y) {
        const float u = float(x) / float(side), v = float(y) / float(side);
        return Float3{2 * u - 1, 0.05f * std::sin(u * 23.0f) * std::cos(v * 17.0f), 2 * v - 1};
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            source.triangles.push_back(primitiveTest::flatTriangle(at(x, y), at(x + 1, y), at(x + 1, y + 1)));
            source.triangles.push_back(primitiveTest::flatTriangle(at(x, y), at(x + 1, y + 1), at(x, y + 1)));
        }
    return source;
}

// Long thin triangles across the unit cube, each along its own diagonal.
meshTest::VectorSource slivers(int count)
{
    meshTest::VectorSource source;
    for (int i = 0; i < count; ++i)
    {
        const float t = -0.9f + 1.8f * float(i) / float(count);
        source.triangles.push_back(primitiveTest::flatTriangle({-1, t, -t}, {1, -t, t + 0.002f}, {1, -t + 0.003f, t}));
    }
    return source;
}

meshTest::VectorSource copies(int count)
{
    meshTest::VectorSource source;
    source.triangles.assign(size_t(count), primitiveTest::flatTriangle({0, 0, 0}, {1, 0.2f, 0}, {0.3f, 1, 0.5f}));
    return source;
}
} // namespace sbvhBuilderTest

// The top levels split their ranges side by side, a range a worker, where a level holds several of
// about equal size, and share the workers among the chunks of the others: the tree is the
// one-thread tree whichever way each range went: on even levels, on levels of one large range
// among small ones, where long references are clipped and duplicated at every level, and where
// every reference is the same.
TEST(SBVHBuilder, TopLevelsSplitSideBySideGiveTheOneThreadTree)
{
    struct Case
    {
        const char* name;
        std::vector<meshTest::VectorSource> parts;
    };
    const Case cases[] = {
        {"an even field", {field(110)}},
        {"a dense cluster beside a sparse spread",
         {meshTest::triangleSoup(16000, 41, false, 0.002f), meshTest::triangleSoup(3000, 42, false, 0.3f)}},
        {"slivers across a field", {field(60), slivers(1500)}},
        {"one triangle many times", {copies(600)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Primitives primitives;
        for (const meshTest::VectorSource& part : c.parts)
            primitives.addTriangles(part);
        const Bvh::Builder alone = buildSplit(primitives, 1);
        const Bvh::Builder threaded = buildSplit(primitives, 4);
        const int workers = std::min(Bvh::Builder::splitThreadCount(primitives.owned.size()), 4);
        EXPECT_EQ(threaded.workerNames.size(), size_t(workers > 1 ? workers : 0));
        ASSERT_EQ(threaded.nodes.size(), alone.nodes.size());
        EXPECT_EQ(std::memcmp(threaded.nodes.data(), alone.nodes.data(), alone.nodes.size() * sizeof(Bvh::VNode)), 0);
        EXPECT_EQ(threaded.indices, alone.indices);
    }
}

// A build on one thread gives the pages of a large reference array back from its end down as it
// is done with them, while slivers are clipped and their duplicates written into the spare room
// beside pages already given back: the tree is still the workers' tree, which give nothing back
// early, and every primitive is in it.
TEST(SBVHBuilder, AOneThreadBuildGivingBackItsDoneReferencesKeepsTheTree)
{
    Primitives primitives;
    // Over 170000 triangles: their references' array is large enough to be given back in pieces.
    primitives.addTriangles(field(290));
    primitives.addTriangles(slivers(800));
    const Bvh::Builder alone = buildSplit(primitives, 1);
    ASSERT_EQ(primitives.validate(alone), "");
    EXPECT_GT(referenceEntries(alone), primitives.owned.size()) << "the slivers are duplicated";
    const Bvh::Builder threaded = buildSplit(primitives, 4);
    ASSERT_EQ(threaded.nodes.size(), alone.nodes.size());
    EXPECT_EQ(std::memcmp(threaded.nodes.data(), alone.nodes.data(), alone.nodes.size() * sizeof(Bvh::VNode)), 0);
    EXPECT_EQ(threaded.indices, alone.indices);
}

TEST(SBVHBuilder, ACancelledBuildStopsWithTheFallbackRoot)
{
    Primitives primitives;
    primitives.addTriangles(meshTest::triangleSoup(1200, 6));
    const CancelFlag cancel{1};
    for (int32_t threads : {1, 8})
    {
        const Bvh::Builder builder = buildSplit(primitives, threads, nullptr, &cancel);
        EXPECT_TRUE(builder.indices.empty());
        ASSERT_EQ(builder.nodes.size(), 1u);
        EXPECT_EQ(builder.nodes[0].child[0], -1);
    }
}

namespace sbvhBuilderTest
{
// A triangle whose box cannot be had: the memory for it ran out.
class UnboxableTriangle : public CompiledTriangle
{
public:
    using CompiledTriangle::CompiledTriangle;
    void bounds(Aabb&) const override { throw std::bad_alloc(); }
};
} // namespace sbvhBuilderTest

// Address space that runs out refuses worker threads and fails allocations inside the workers'
// jobs: the build goes on with the workers it has (the tree unchanged), and a job that throws
// ends the build with its exception instead of leaving the caller waiting for good.
TEST(SBVHBuilder, WorkersThatCannotStartOrJobsThatThrowNeverLeaveTheBuildWaiting)
{
    Primitives primitives;
    primitives.addTriangles(meshTest::triangleSoup(3500, 31, false, 0.1f));
    const Bvh::Builder alone = buildSplit(primitives, 1);
    // Some of the workers refused, then all of them, however many this run's processors allow.
    const int workers = Bvh::Builder::splitThreadCount(3500);
    for (int refused : {workers - 1, workers})
    {
        SCOPED_TRACE(refused);
        BuildWorkers::failThreadStartsForTesting(refused);
        const Bvh::Builder threaded = buildSplit(primitives, 8);
        BuildWorkers::failThreadStartsForTesting(0);
        EXPECT_EQ(threaded.workerNames.size(), size_t(workers > 1 ? workers - refused : 0));
        EXPECT_EQ(meshTest::shapeOf(threaded, true), meshTest::shapeOf(alone, true));
    }

    const meshTest::VectorSource soup = meshTest::triangleSoup(3500, 32, false, 0.1f);
    Primitives failing;
    for (size_t i = 0; i < soup.triangles.size(); ++i)
        failing.add(i == 2900 ? std::make_unique<UnboxableTriangle>(soup.triangles[i])
                              : std::make_unique<CompiledTriangle>(soup.triangles[i]));
    EXPECT_THROW(testPatience::finishesInTime([&] { buildSplit(failing, 8); }), std::bad_alloc);
}
