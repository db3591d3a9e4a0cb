/*
 * Tests the target's settings and requests with the test playing the render threads. Settings
 * tests compare the change level before and after a call. Request tests start the blocking call
 * with std::async, then take and deliver the request from the test's own thread through servePick
 * or serveHdr, or remove the asked threads, and finally read the future. The last fixture builds a
 * small scene to check which nodes the hits are mapped to.
 */
#include "render/RenderRequestTestSupport.h"

#include <gmock/gmock.h>

#include <future>

#include "base/TestPatience.h"
#include "geometry/scene/SceneGraphTest.h"
#include "image/RenderResult.h"
#include "project/ProjectTestSupport.h"

namespace renderRequestTest
{
using Corner = Zizuza::Vec2<std::uint32_t>;

struct RegionCall
{
    bool active;
    Corner a, b;
};

// One row: the calls that set the scene, the call under test, whether that call raises the level,
// and the corners stored afterwards.
struct RegionCase
{
    // Also becomes part of the test's name, where gtest accepts only letters, digits and
    // underscores and needs each name to be unique in the suite.
    const char* name;
    std::vector<RegionCall> before;
    RegionCall call;
    bool changes;
    Corner minimum, maximum;
};

class RenderRegionSetting : public TargetRequests, public ::testing::WithParamInterface<RegionCase>
{
};

TEST_P(RenderRegionSetting, StoresOrderedCornersAndRaisesTheLevelOnlyOnAChange)
{
    const RegionCase& row = GetParam();
    for (const RegionCall& call : row.before)
        target->setRenderRegion(call.active, call.a, call.b);
    // Read after the preparing calls, so the difference comes from the call under test alone.
    const std::uint64_t levelBefore = target->currentChangeLevel();
    target->setRenderRegion(row.call.active, row.call.a, row.call.b);

    bool active = false;
    Corner minimum{0, 0}, maximum{0, 0};
    target->renderRegion(active, minimum, maximum);
    EXPECT_EQ(target->currentChangeLevel(), levelBefore + (row.changes ? 1 : 0));
    // Holds for the rows without a change as well: a call is ignored only when its flag equals the
    // stored one.
    EXPECT_EQ(active, row.call.active);
    EXPECT_EQ(minimum.x, row.minimum.x);
    EXPECT_EQ(minimum.y, row.minimum.y);
    EXPECT_EQ(maximum.x, row.maximum.x);
    EXPECT_EQ(maximum.y, row.maximum.y);
}

// In the row that deactivates twice, the last call brings (9, 9) and (19, 19), but (1, 2) and (3,
// 4) remain, because corners of an inactive region are neither compared nor stored. The row that
// deactivates a region never set expects a new target's corners to be zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRegionSetting,
    ::testing::Values(
        RegionCase{"CornersAreOrdered", {}, {true, {300, 200}, {100, 50}}, true, {100, 50}, {300, 200}},
        RegionCase{"MixedCornersAreOrderedPerAxis", {}, {true, {10, 80}, {40, 20}}, true, {10, 20}, {40, 80}},
        RegionCase{"SameRegionAgainChangesNothing",
                   {{true, {100, 50}, {300, 200}}},
                   {true, {300, 200}, {100, 50}},
                   false,
                   {100, 50},
                   {300, 200}},
        RegionCase{"MovedRegionChanges",
                   {{true, {100, 50}, {300, 200}}},
                   {true, {100, 50}, {301, 200}},
                   true,
                   {100, 50},
                   {301, 200}},
        RegionCase{"DeactivatingAnInactiveRegionChangesNothing", {}, {false, {5, 6}, {7, 8}}, false, {0, 0}, {0, 0}},
        RegionCase{"DeactivatingTwiceChangesNothingTheSecondTime",
                   {{true, {1, 2}, {3, 4}}, {false, {1, 2}, {3, 4}}},
                   {false, {9, 9}, {19, 19}},
                   false,
                   {1, 2},
                   {3, 4}},
        RegionCase{"DeactivatingAnActiveRegionChanges",
                   {{true, {1, 2}, {3, 4}}},
                   {false, {1, 2}, {3, 4}},
                   true,
                   {1, 2},
                   {3, 4}}),
    [](const ::testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

TEST_F(TargetRequests, TonemapPassesChangeTheLevelOnlyWhenTheSetChanges)
{
    projectTest::LogCapture log;
    // Stands for a second pass next to beauty; the test renders nothing with it.
    const RenderPassId info = RenderPassId(RENDER_PASS_INFO_OFFSET + 1);
    // The steps below rely on a new target starting with beauty as its only pass.
    ASSERT_EQ(target->firstAsyncTonemapPass(), RENDER_PASS_BEAUTY);
    const std::uint64_t start = target->currentChangeLevel();

    RenderPassIdSet beautyOnly;
    beautyOnly.insert(RENDER_PASS_BEAUTY);
    EXPECT_TRUE(target->setAsyncTonemapPasses(beautyOnly));
    EXPECT_EQ(target->currentChangeLevel(), start) << "the set in use";

    // Refused before anything is stored, so the level stays the same.
    EXPECT_FALSE(target->setAsyncTonemapPasses(RenderPassIdSet()));
    EXPECT_TRUE(log.contains("async tonemap passes set cannot be empty"));
    EXPECT_EQ(target->currentChangeLevel(), start);

    RenderPassIdSet two;
    two.insert(info);
    two.insert(RENDER_PASS_BEAUTY);
    EXPECT_TRUE(target->setAsyncTonemapPasses(two));
    EXPECT_EQ(target->currentChangeLevel(), start + 1);
    EXPECT_EQ(target->firstAsyncTonemapPass(), info) << "insertion order";

    RenderPassIdSet reordered;
    reordered.insert(RENDER_PASS_BEAUTY);
    reordered.insert(info);
    // Counts as success although nothing is stored: the comparison ignores order, so the first
    // pass would still be the info pass here.
    EXPECT_TRUE(target->setAsyncTonemapPasses(reordered));
    EXPECT_EQ(target->currentChangeLevel(), start + 1) << "same members in another order";

    // Going from two passes to one is a change, hence the second step of the level.
    EXPECT_TRUE(target->setAsyncTonemapPass(RENDER_PASS_BEAUTY));
    EXPECT_EQ(target->currentChangeLevel(), start + 2);
    EXPECT_EQ(target->firstAsyncTonemapPass(), RENDER_PASS_BEAUTY);
    EXPECT_EQ(target->asyncTonemapPasses().size(), 1u);
}

TEST_F(TargetRequests, TonemapTypeChangesTheLevelOnlyWhenItDiffers)
{
    const std::uint64_t start = target->currentChangeLevel();
    // A new target is expected to have type 0 already, so this call changes nothing.
    target->setAsyncTonemapType(0);
    EXPECT_EQ(target->currentChangeLevel(), start);
    target->setAsyncTonemapType(2);
    EXPECT_EQ(target->currentChangeLevel(), start + 1);
    EXPECT_EQ(target->asyncTonemapType(), 2u);
    target->setAsyncTonemapType(2);
    EXPECT_EQ(target->currentChangeLevel(), start + 1);
}

// No thread is added, so each call returns before it posts a request and the test can call them
// directly, without a second thread to serve them.
TEST_F(TargetRequests, RequestsWithoutRenderThreadsFailWithTheirLines)
{
    projectTest::LogCapture log;
    std::vector<RenderTarget::PickIntersection> hits;
    Zizuza::Vec3<float> colour{0, 0, 0};
    RenderResult result;
    EXPECT_FALSE(target->pick(1, 1, false, false, false, hits));
    EXPECT_FALSE(target->pickWhitePoint(1, 1, colour));
    EXPECT_FALSE(target->loadHdrResult(RENDER_PASS_BEAUTY, 1, result));
    EXPECT_TRUE(log.contains("Could not pick, because we have no render threads."));
    EXPECT_TRUE(log.contains("Could not pick focus depth, because we have no render threads."));
    EXPECT_TRUE(log.contains("Could not load HDR result, because we have no render threads."));
}

// Plays a render thread that serves a pick: takes it, then hands back the hits.
void servePick(RenderTarget& target, RenderThread& thread, const std::vector<PickHit>& hits,
               Zizuza::Vec3<float> colour)
{
    std::uint32_t x = 0, y = 0, kind = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testPatience::milliseconds);
    // The pick is posted from another thread at an unknown moment, so taking it is retried until
    // it succeeds. The given thread must have applied the committed level, or it is refused each
    // time.
    while (!target.takePickRequest(&thread, x, y, kind))
    {
        // A fatal assertion needs a function returning void and leaves only this helper. The test
        // goes on, nothing is delivered, and the pick ends through its own time-out.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no pick to serve";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    target.deliverPickResults(hits, colour);
}

// The distance is repeated in the z position, so a test can see that both fields reach the
// intersection.
PickHit hitAt(float distance)
{
    PickHit hit;
    hit.distance = distance;
    hit.position[2] = distance;
    return hit;
}

TEST_F(TargetRequests, PickIsServedByOneThread)
{
    IdleRenderThread& first = addThread();
    IdleRenderThread& second = addThread();
    // pick blocks until it is answered, so it runs on a thread of its own while this one serves
    // it.
    auto picked = std::async(std::launch::async, [&] {
        std::vector<RenderTarget::PickIntersection> intersections;
        const bool ok = target->pick(4, 5, false, false, false, intersections);
        return std::make_pair(ok, intersections);
    });
    servePick(*target, first, {hitAt(2.0f), hitAt(3.0f)}, {1, 1, 1});
    const auto [ok, intersections] = picked.get();
    EXPECT_TRUE(ok);
    ASSERT_EQ(intersections.size(), 2u);
    EXPECT_EQ(intersections[1].distance, 3.0f);
    EXPECT_EQ(intersections[1].position.z, 3.0f);
    std::uint32_t x = 0, y = 0, kind = 0;
    // The first thread's take cleared the request, so the second finds none, although it was
    // registered when the pick was posted.
    EXPECT_FALSE(target->takePickRequest(&second, x, y, kind)) << "one thread serves a pick";
}

TEST_F(TargetRequests, WhitePointPickHandsBackTheDeliveredColour)
{
    IdleRenderThread& thread = addThread();
    auto picked = std::async(std::launch::async, [&] {
        Zizuza::Vec3<float> colour{0, 0, 0};
        const bool ok = target->pickWhitePoint(7, 8, colour);
        return std::make_pair(ok, colour);
    });
    // The colour differs from the white that each pick starts with, so the checks prove that it
    // was delivered. The three values are exact in binary, which allows comparing with EXPECT_EQ.
    servePick(*target, thread, {}, {0.5f, 0.25f, 2.0f});
    const auto [ok, colour] = picked.get();
    EXPECT_TRUE(ok);
    EXPECT_EQ(colour.x, 0.5f);
    EXPECT_EQ(colour.y, 0.25f);
    EXPECT_EQ(colour.z, 2.0f);
}

TEST_F(TargetRequests, PickEndsWhenEveryAskedThreadLeavesUnanswered)
{
    IdleRenderThread& first = addThread();
    IdleRenderThread& second = addThread();
    auto picked = std::async(std::launch::async, [&] {
        std::vector<RenderTarget::PickIntersection> intersections;
        return target->pick(0, 0, false, false, false, intersections) && intersections.empty();
    });
    // The threads may leave only after the pick has recorded them; if they left earlier, it would
    // fail for having no render threads.
    ASSERT_TRUE(waitForPostedRequest());
    target->removeRenderThread(&first);
    EXPECT_EQ(target->pendingRequestAnswers(), 1) << "the other thread may still serve it";
    // The last asked thread is gone, so the count drops to 0 and the pick succeeds with an empty
    // list.
    target->removeRenderThread(&second);
    EXPECT_TRUE(picked.get());
}

// An HDR image of 2 x 1 pixels, every colour channel at the value, with the blend weight.
RefPtr<RenderResult> hdrImage(float value, float weight, std::uint64_t level)
{
    RefPtr<RenderResult> result(new RenderResult());
    result->reset(HDR_RGBA, true, {2, 1});
    auto* floats = reinterpret_cast<float*>(result->pixels());
    for (int pixel = 0; pixel < 2; ++pixel)
        for (int channel = 0; channel < 4; ++channel)
            floats[pixel * 4 + channel] = channel < 3 ? value : 1.0f;
    result->setWeight(weight);
    result->samples = weight;
    // Has to equal the target's committed level for the image to be accumulated; the tests use 0
    // for a match on a new target.
    result->changeLevel = level;
    return result;
}

// Plays a render thread that serves an HDR request with the image (null: nothing to give).
void serveHdr(RenderTarget& target, RenderThread& thread, RenderResult* image)
{
    RenderPassId pass = RENDER_PASS_BEAUTY;
    std::uint32_t type = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testPatience::milliseconds);
    while (!target.takeHdrRequest(&thread, pass, type))
    {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no HDR request to serve";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Passes a bare pointer, so the test has to keep its own reference to the image until this
    // returns.
    target.deliverHdrResult(image);
}

TEST_F(TargetRequests, HdrResultAccumulatesTheAnswersOfEveryThread)
{
    IdleRenderThread& first = addThread();
    IdleRenderThread& second = addThread();
    RenderResult result;
    auto loaded = std::async(std::launch::async,
                             [&] { return target->loadHdrResult(RENDER_PASS_BEAUTY, 1, result); });
    const RefPtr<RenderResult> light = hdrImage(1.0f, 1.0f, 0);
    // Different weights show that the blend is weighted: the plain mean would be 1.5, while (1 x 1
    // + 3 x 2) / 4 gives 1.75.
    const RefPtr<RenderResult> bright = hdrImage(2.0f, 3.0f, 0);
    serveHdr(*target, first, light.get());
    // Two threads were asked, so the count starts at 2 and one delivery leaves 1.
    EXPECT_EQ(target->pendingRequestAnswers(), 1) << "waits for the second thread";
    RenderPassId pass = RENDER_PASS_BEAUTY;
    std::uint32_t type = 0;
    EXPECT_FALSE(target->takeHdrRequest(&first, pass, type)) << "each thread answers once";
    serveHdr(*target, second, bright.get());
    ASSERT_TRUE(loaded.get());
    EXPECT_FLOAT_EQ(result.weight(), 4.0f);
    const auto* floats = reinterpret_cast<const float*>(result.pixels());
    EXPECT_FLOAT_EQ(floats[0], 1.75f) << "(1 x 1 + 3 x 2) / 4";
}

TEST_F(TargetRequests, HdrResultOfAnotherLevelIsNotAccumulated)
{
    IdleRenderThread& thread = addThread();
    RenderResult result;
    auto loaded = std::async(std::launch::async,
                             [&] { return target->loadHdrResult(RENDER_PASS_BEAUTY, 1, result); });
    // Level 99 is not the committed one. The answer lowers the count from 1 to 0, which ends the
    // wait, but the image is skipped and the load fails for having no pixels.
    const RefPtr<RenderResult> stale = hdrImage(100.0f, 5.0f, 99);
    serveHdr(*target, thread, stale.get());
    EXPECT_FALSE(loaded.get()) << "answered, but without an image";
}

TEST_F(TargetRequests, HdrResultEndsWhenAThreadLeavesUnanswered)
{
    IdleRenderThread& first = addThread();
    IdleRenderThread& leaving = addThread();
    RenderResult result;
    auto loaded = std::async(std::launch::async,
                             [&] { return target->loadHdrResult(RENDER_PASS_BEAUTY, 1, result); });
    const RefPtr<RenderResult> image = hdrImage(0.5f, 2.0f, 0);
    // Also makes sure that the request was posted with both threads counted before one of them
    // leaves.
    serveHdr(*target, first, image.get());
    // The leaving thread never took the request, so its answer is written off (1 to 0) and the
    // load returns the first thread's image alone.
    target->removeRenderThread(&leaving);
    EXPECT_TRUE(loaded.get());
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(result.pixels())[0], 0.5f);
}

TEST_F(TargetRequests, ThreadThatJoinsLaterDoesNotAnswerAnEarlierHdrRequest)
{
    IdleRenderThread& first = addThread();
    RenderResult result;
    auto loaded = std::async(std::launch::async,
                             [&] { return target->loadHdrResult(RENDER_PASS_BEAUTY, 1, result); });
    // The late thread must join after the request has listed the threads it expects; joining
    // sooner, it would be asked as well and the load would wait for it.
    ASSERT_TRUE(waitForPostedRequest());
    IdleRenderThread& late = addThread();
    RenderPassId pass = RENDER_PASS_BEAUTY;
    std::uint32_t type = 0;
    // Refused because it is not among the expected threads; the single pending answer stays
    // reserved for the first one.
    EXPECT_FALSE(target->takeHdrRequest(&late, pass, type));
    const RefPtr<RenderResult> image = hdrImage(0.5f, 2.0f, 0);
    serveHdr(*target, first, image.get());
    EXPECT_TRUE(loaded.get());
}

TEST_F(TargetRequests, UnansweredRequestsEndAfterTheTimeOutWithTheirLines)
{
    projectTest::LogCapture log;
    // A thread has to be registered, or the requests would fail at once. Nobody serves on its
    // behalf, so each request runs into the time-out.
    addThread();
    target->setRequestTimeout(std::chrono::milliseconds(150));
    std::vector<RenderTarget::PickIntersection> intersections;
    Zizuza::Vec3<float> colour{0, 0, 0};
    RenderResult result;
    EXPECT_FALSE(target->pick(1, 2, false, false, false, intersections));
    EXPECT_FALSE(target->pickWhitePoint(1, 2, colour));
    EXPECT_FALSE(target->loadHdrResult(RENDER_PASS_BEAUTY, 1, result));
    EXPECT_TRUE(log.contains("did not answer the pick request within 150 ms"));
    EXPECT_TRUE(log.contains("did not answer the white point request within 150 ms"));
    EXPECT_TRUE(log.contains("did not answer the HDR result request within 150 ms"));
    // The time-out clears the request, so no answer stays pending for the next one.
    EXPECT_EQ(target->pendingRequestAnswers(), 0);

    // A late answer to a request given up no longer counts.
    std::uint32_t x = 0, y = 0, kind = 0;
    // The time-out also withdrew the pick, so even the thread that was asked can no longer take
    // it.
    EXPECT_FALSE(target->takePickRequest(threads.front().get(), x, y, kind));
    // Dropped since no pick is taken; counted, it would bring the pending answers to -1.
    target->deliverPickResults({hitAt(1.0f)}, {1, 1, 1});
    EXPECT_EQ(target->pendingRequestAnswers(), 0);
}

// Picks in a scene of two meshes that the test builds straight into the target's scene graph.
class PickHitMapping : public sceneGraphTest::SceneGraphTest
{
protected:
    std::unique_ptr<RenderTargetRig> rig;
    Node* diffuse = nullptr;
    Node* firstMesh = nullptr;
    Node* secondMesh = nullptr;

    void SetUp() override
    {
        SceneGraphTest::SetUp();
        rig = std::make_unique<RenderTargetRig>();
        firstMesh = triangleMesh({"a", "b"});
        secondMesh = triangleMesh({"c"});
        diffuse = add(NT_MAT_DIFFUSE);
        // Only the first material pin of the first mesh gets a material; its second pin and the
        // second mesh stay without one, so the scene has hits both with and without a material.
        materialPin(*firstMesh, 0).connectTo(diffuse, 0);
    }

    void TearDown() override
    {
        // The rig goes first, because its scene graph was given nodes that the fixture made.
        rig.reset();
        SceneGraphTest::TearDown();
    }

    // Builds the scene at the level and picks; one thread serves the pick with the hits unless
    // the pick is expected to fail before it asks.
    bool pickAt(std::uint64_t level, bool filterDuplicates, const std::vector<PickHit>& hits,
                std::vector<RenderTarget::PickIntersection>& intersections, bool serve = true)
    {
        // The level given here becomes the one that pick compares with the target's complete
        // level, so a test chooses through it whether the pick is allowed.
        rig->target->sceneGraph().setNodes(group({firstMesh, secondMesh}), nullptr, nullptr, level);
        // One thread is kept over repeated calls in a test, so the pick is always served by a
        // thread that was asked.
        RenderThread& thread = rig->threads.empty() ? rig->addThread() : *rig->threads.front();
        auto picked = std::async(std::launch::async, [&] {
            return rig->target->pick(3, 3, false, filterDuplicates, false, intersections);
        });
        // Skipped for a pick that is refused before posting: servePick would find nothing to take
        // and fail at its deadline.
        if (serve)
            servePick(*rig->target, thread, hits, {1, 1, 1});
        // Waits for the pick to end, which the lambda's reference to the caller's list requires.
        return picked.get();
    }

    static PickHit hitOn(std::uint32_t material, std::uint32_t object)
    {
        PickHit hit;
        hit.materialIndex = material;
        hit.objectIndex = object;
        return hit;
    }
};

// Runs the same five hits without and with the duplicate filter. The keys are diffuse, diffuse,
// second mesh, second mesh, first mesh, so five intersections shrink to three, in the order of
// their first appearance.
TEST_F(PickHitMapping, HitsNameTheirMaterialElseTheirMesh)
{
    // Material slot 0 is the diffuse on the first mesh; 99 is no slot, so the mesh of the hit's
    // object layer names it (one layer per mesh here).
    const std::vector<PickHit> hits = {hitOn(0, 0), hitOn(0, 0), hitOn(99, 1), hitOn(99, 1), hitOn(99, 0)};
    struct Row
    {
        bool filterDuplicates;
        std::vector<std::pair<Node*, Node*>> expected;
    };
    const Row rows[] = {
        {false,
         {{diffuse, nullptr},
          {diffuse, nullptr},
          {nullptr, secondMesh},
          {nullptr, secondMesh},
          {nullptr, firstMesh}}},
        {true, {{diffuse, nullptr}, {nullptr, secondMesh}, {nullptr, firstMesh}}},
    };
    for (const Row& row : rows)
    {
        std::vector<RenderTarget::PickIntersection> intersections;
        ASSERT_TRUE(pickAt(0, row.filterDuplicates, hits, intersections));
        std::vector<std::pair<Node*, Node*>> named;
        for (const RenderTarget::PickIntersection& intersection : intersections)
            named.emplace_back(intersection.materialNode, intersection.geometryNode);
        EXPECT_EQ(named, row.expected) << "filter " << row.filterDuplicates;
    }
}

TEST_F(PickHitMapping, PickAfterAnUncommittedGeometryEditFailsWithItsLine)
{
    projectTest::LogCapture log;
    // Nobody serves this pick, so if it were posted after all, the test would end soon instead of
    // waiting for the default time-out.
    rig->target->setRequestTimeout(std::chrono::milliseconds(100));
    std::vector<RenderTarget::PickIntersection> intersections;
    // Level 1 is above the target's complete level of 0, so the pick is refused and the hit given
    // here is never delivered.
    EXPECT_FALSE(pickAt(1, false, {hitOn(0, 0)}, intersections, false));
    EXPECT_TRUE(intersections.empty());
    EXPECT_TRUE(log.contains("Could not pick materials, because the geometry has changed and rendering is paused."));
}

} // namespace renderRequestTest
