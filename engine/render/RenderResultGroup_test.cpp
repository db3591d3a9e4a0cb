#include "render/RenderResultGroup.h"

#include <gtest/gtest.h>

#include <vector>

#include "nodes/NodesTestSupport.h"
#include "render/RenderResultCollector.h"

namespace renderResultGroupTest
{

RefPtr<RenderResult> makeResult(RenderPassId pass, uint64_t changeLevel, float weight = 1.0f, unsigned width = 4,
                                unsigned height = 2)
{
    RefPtr<RenderResult> result(new RenderResult);
    result->reset(HDR_RGBA, true, {width, height});
    result->renderPassId = pass;
    result->changeLevel = changeLevel;
    result->setWeight(weight);
    result->samplesPerSecond = weight / 10.0f;
    return result;
}

std::vector<RenderPassId> passesOf(const RenderResultGroup& group)
{
    std::vector<RenderPassId> passes;
    for (size_t i = 0; i < group.count(); ++i)
        passes.push_back(group.at(i)->renderPassId);
    return passes;
}

TEST(RenderResultGroup, SetReplacesInPlaceAndAppendsNewPasses)
{
    RenderResultGroup group;
    group.set(makeResult(RENDER_PASS_BEAUTY, 1));
    group.set(makeResult(RENDER_PASS_EMIT, 1));
    RefPtr<RenderResult> newBeauty = makeResult(RENDER_PASS_BEAUTY, 1);
    group.set(newBeauty);
    group.set(makeResult(RENDER_PASS_DIFFUSE_DIRECT, 1));
    EXPECT_EQ(passesOf(group),
              (std::vector<RenderPassId>{RENDER_PASS_BEAUTY, RENDER_PASS_EMIT, RENDER_PASS_DIFFUSE_DIRECT}));
    EXPECT_EQ(group.at(0), newBeauty);
    EXPECT_EQ(group.find(RENDER_PASS_BEAUTY), newBeauty);
    EXPECT_FALSE(group.find(RENDER_PASS_SSS));
    // The group's reference is the only one besides ours.
    EXPECT_EQ(newBeauty->referenceCount(), 2);
}

TEST(RenderResultGroup, SetReportsDifferencesButStores)
{
    struct Case
    {
        RefPtr<RenderResult> result;
        const char* line;
    };
    RefPtr<RenderResult> mono = makeResult(RENDER_PASS_SSS, 5);
    mono->reset(LDR_RGBA, false, {4, 2});
    mono->changeLevel = 5;
    mono->renderPassId = RENDER_PASS_SSS;
    const Case cases[] = {
        {makeResult(RENDER_PASS_EMIT, 4), "expected CL 5 but got CL 4"},
        {makeResult(RENDER_PASS_ENVIRONMENT, 5, 1.0f, 8, 2), "expected size 4x2 but got size 8x2"},
        {mono, "expected tonemap type 2 but got tonemap type 0"},
    };
    RenderResultGroup group;
    group.set(makeResult(RENDER_PASS_BEAUTY, 5));
    for (const Case& c : cases)
    {
        NodesTestLog log;
        group.set(c.result);
        EXPECT_EQ(NodesTestLog::count(), 1u) << c.line;
        EXPECT_TRUE(NodesTestLog::contains(c.line)) << c.line;
        EXPECT_EQ(group.find(c.result->renderPassId), c.result) << c.line;
    }
}

TEST(RenderResultGroup, RetainChangeLevelKeepsOrderAndIndex)
{
    RenderResultGroup group;
    group.set(makeResult(RENDER_PASS_BEAUTY, 5));
    {
        NodesTestLog log;
        group.set(makeResult(RENDER_PASS_EMIT, 4));
    }
    group.set(makeResult(RENDER_PASS_SSS, 5));
    group.retainChangeLevel(5);
    EXPECT_EQ(passesOf(group), (std::vector<RenderPassId>{RENDER_PASS_BEAUTY, RENDER_PASS_SSS}));
    EXPECT_EQ(group.find(RENDER_PASS_SSS), group.at(1));
    EXPECT_FALSE(group.find(RENDER_PASS_EMIT));
    // A new pass goes after the kept ones.
    group.set(makeResult(RENDER_PASS_EMIT, 5));
    EXPECT_EQ(group.find(RENDER_PASS_EMIT), group.at(2));
}

TEST(RenderResultGroup, OutOfRangeIndexGivesNoResult)
{
    RenderResultGroup group;
    for (RenderPassId pass : {RENDER_PASS_BEAUTY, RENDER_PASS_EMIT, RENDER_PASS_SSS})
        group.set(makeResult(pass, 1));
    NodesTestLog log;
    EXPECT_FALSE(group.at(3));
    EXPECT_TRUE(NodesTestLog::contains("index 3 out of bounds [0, 3]"));
}

TEST(RenderResultCollector, SumsWeightsAndBlendsEachPass)
{
    RenderResultGroup device0;
    RenderResultGroup device1;
    device0.set(makeResult(RENDER_PASS_BEAUTY, 7, 100.0f));
    device0.set(makeResult(RENDER_PASS_EMIT, 7, 100.0f));
    device1.set(makeResult(RENDER_PASS_BEAUTY, 7, 300.0f));
    RenderResultCollector collector;
    collector.addGroup(device0);
    collector.addGroup(device1);
    EXPECT_EQ(collector.changeLevel(), 7u);
    float weight = -1.0f;
    float speed = -1.0f;
    ASSERT_TRUE(collector.passTotals(RENDER_PASS_BEAUTY, weight, speed));
    EXPECT_EQ(weight, 400.0f);
    EXPECT_EQ(speed, 40.0f);
    EXPECT_FALSE(collector.passTotals(RENDER_PASS_SSS, weight, speed));
    EXPECT_EQ(weight, 0.0f);
    EXPECT_EQ(speed, 0.0f);
    ASSERT_TRUE(collector.isConsistent());

    RenderResultGroup target;
    target.set(makeResult(RENDER_PASS_SSS, 7));
    const RefPtr<RenderResult> deviceBeauty = device0.at(0);
    collector.blendInto(target);
    EXPECT_EQ(target.find(RENDER_PASS_BEAUTY)->weight(), 400.0f);
    EXPECT_EQ(target.find(RENDER_PASS_EMIT)->weight(), 100.0f);
    EXPECT_EQ(target.find(RENDER_PASS_EMIT)->renderPassId, RENDER_PASS_EMIT);
    EXPECT_TRUE(target.find(RENDER_PASS_SSS));
    EXPECT_EQ(collector.maxBlendedWeight(), 400.0f);
    // The collector let go of the device results.
    EXPECT_EQ(deviceBeauty->referenceCount(), 2);
}

TEST(RenderResultCollector, MismatchIsReportedPerPass)
{
    RenderResultGroup device0;
    RenderResultGroup device1;
    {
        NodesTestLog log;
        device0.set(makeResult(RENDER_PASS_BEAUTY, 1, 1.0f, 1920, 1080));
        device0.set(makeResult(RENDER_PASS_EMIT, 1));
        device1.set(makeResult(RENDER_PASS_BEAUTY, 1, 1.0f, 0, 0));
        device1.set(makeResult(RENDER_PASS_EMIT, 2));
    }
    RenderResultCollector collector;
    collector.addGroup(device0);
    collector.addGroup(device1);
    NodesTestLog log;
    EXPECT_FALSE(collector.isConsistent());
    EXPECT_TRUE(NodesTestLog::contains("image 1 doesn't match image 0 for render pass 'Beauty'"));
    EXPECT_TRUE(NodesTestLog::contains("image 1 doesn't match image 0 for render pass 'Emitters'"));
    EXPECT_EQ(NodesTestLog::count(), 2u);
}

} // namespace renderResultGroupTest
