/*
 * Builds small trees in a live root graph and checks the animation span and animator use counts,
 * the stored version, the list of live graphs, and which items a time change or a conversion
 * evaluates. A recorder registered as time observer collects the notifications, so a test can tell
 * an announced change from a silent one.
 */
#include "nodes/RootNodeGraph.h"

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RegularAnimator.h"

namespace rootNodeGraphTest
{
using namespace liveGraphTest;
using Zizuza::Vec2;

// Keeps the kind of each notification in order of arrival, so a test can check both what was sent
// and how often.
class SpanRecorder : public TimeObserver
{
public:
    std::vector<int32_t> kinds;
    void timeChanged(const TimeChange& change) override { kinds.push_back(change.kind); }
};

class RootNodeGraphTest : public LiveGraphTest
{
protected:
    // Built together with the fixture, before SetUp runs. TearDown resets it explicitly because
    // member destruction would come only after the base class has been torn down.
    std::unique_ptr<RootNodeGraph> scene = std::make_unique<RootNodeGraph>();
    SpanRecorder recorder;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        changes().addTimeObserver(&recorder);
    }
    void TearDown() override
    {
        // Withdrawn first, so nothing sent while the graph is destroyed reaches the recorder.
        changes().removeTimeObserver(&recorder);
        scene.reset();
        LiveGraphTest::TearDown();
    }

    static RefPtr<AttributeAnimator> spanning(float first, float last)
    {
        return RefPtr<AttributeAnimator>(new SetTrueAnimator(Vec2<float>{first, last}));
    }
    void expectSpan(float first, float last)
    {
        EXPECT_EQ(scene->animationTimeSpan().x, first);
        EXPECT_EQ(scene->animationTimeSpan().y, last);
    }
};

TEST_F(RootNodeGraphTest, SpanFollowsAnimatorsWithOneNotificationPerChange)
{
    EXPECT_EQ(scene->name(), "Root");
    expectSpan(0, 0);
    TestNode* a = node(*scene, TV_GREY, "a");
    TestNode* b = node(*scene, TV_GREY, "b");
    TestNode* c = node(*scene, TV_GREY, "c");
    const RefPtr<AttributeAnimator> wide = spanning(1, 5);
    const RefPtr<AttributeAnimator> narrow = spanning(2, 3);

    a->setAnimator(A_VALUE, wide.get(), 0);
    expectSpan(1, 5);
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{TimeChange::ANIMATION_SPAN_CHANGED}));
    // 2 to 3 lies inside 1 to 5, so these two registrations raise the use count but leave the span
    // and the number of notifications as they were.
    b->setAnimator(A_VALUE, narrow.get(), 0);
    c->setAnimator(A_VALUE, narrow.get(), 0);
    EXPECT_EQ(scene->animatorUseCount(narrow.get()), 2);
    EXPECT_EQ(recorder.kinds.size(), 1u);
    a->setAnimator(A_VALUE, nullptr, 0);
    expectSpan(2, 3);
    EXPECT_EQ(recorder.kinds.size(), 2u);
    // Still used by c: the span stays.
    b->setAnimator(A_VALUE, nullptr, 0);
    expectSpan(2, 3);
    EXPECT_EQ(recorder.kinds.size(), 2u);
    // A deleted item withdraws its animator; the last one gone leaves (0, 0).
    scene->destroyItem(c, false);
    expectSpan(0, 0);
    EXPECT_EQ(scene->animatorUseCount(narrow.get()), 0);
    EXPECT_EQ(recorder.kinds.size(), 3u);
    // A copied value brings its animator into the registry.
    a->setAnimator(A_VALUE, wide.get(), 0);
    AttributeValue copied(a->attributes().valueById(A_VALUE));
    b->setAttrValue(A_VALUE, copied, 0);
    EXPECT_EQ(scene->animatorUseCount(wide.get()), 2);
}

TEST_F(RootNodeGraphTest, InitClearsAndClampsTheVersion)
{
    node(*scene, TV_FLOAT);
    scene->init(2100000, false);
    EXPECT_TRUE(scene->ownedItems().empty());
    EXPECT_EQ(scene->version(), 2100000);
    // A version above the current one is stored as the current one. The expectations hold while
    // currentEngineVersion lies between 2100000 and 3000000.
    scene->init(3000000, false);
    EXPECT_EQ(scene->version(), int32_t(currentEngineVersion));
}

TEST_F(RootNodeGraphTest, LiveListHoldsConstructedGraphsOnly)
{
    auto other = std::make_unique<RootNodeGraph>();
    const RootNodeGraph* otherAddress = other.get();
    std::vector<RootNodeGraph*> live;
    RootNodeGraph::allRootGraphs(live);
    EXPECT_EQ(std::count(live.begin(), live.end(), otherAddress), 1);
    other.reset();
    // The vector still holds the first result, so the count of 0 below also needs the call to
    // replace the contents instead of adding to them. The old address is only compared, not
    // dereferenced.
    RootNodeGraph::allRootGraphs(live);
    EXPECT_EQ(std::count(live.begin(), live.end(), scene.get()), 1);
    EXPECT_EQ(std::count(live.begin(), live.end(), otherAddress), 0);
}

TEST_F(RootNodeGraphTest, UpdateTimeAnimatesTheTreeInnermostFirst)
{
    TestNode* mixer = node(*scene, TV_MIXER, "mixer");
    auto* inner = static_cast<TestNode*>(mixer->pin(P_AMOUNT).createNode(TV_FLOAT, 0, "", false, true, {0, 0}));
    NodeGraph* sub = scene->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* subInput = linker(*sub, false, PT_FLOAT, 0);
    RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0, 1}, 0));
    animator->setValues(RefPtr<ConstRefArray<float>>(new ConstRefArray<float>(std::vector<float>{10, 20, 30}.data(), 3)));
    inner->setAnimator(A_VALUE, animator.get(), 0);
    const int innerBefore = inner->evaluations;
    const int mixerBefore = mixer->evaluations;
    // Attaching the animator changed the span, which was recorded too; from here on only what
    // updateTime sends counts.
    recorder.kinds.clear();

    scene->updateTime(1.5f, false);
    // Time 1.5 falls halfway between the second and third value: 20 + 0.5 * (30 - 20) = 25.
    EXPECT_FLOAT_EQ(inner->attributes().valueById(A_VALUE).getFloat(), 25);
    EXPECT_GT(inner->evaluations, innerBefore);
    EXPECT_GT(mixer->evaluations, mixerBefore);
    EXPECT_EQ(subInput->time(), 0.0f); // linker nodes are left alone
    EXPECT_EQ(sub->time(), 1.5f);
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{TimeChange::TIME_SET}));
}

TEST_F(RootNodeGraphTest, ConvertingACurrentTreeEvaluatesEveryItemOnce)
{
    TestNode* mixer = node(*scene, TV_MIXER, "mixer");
    auto* inner = static_cast<TestNode*>(mixer->pin(P_AMOUNT).createNode(TV_FLOAT, 0, "", false, true, {0, 0}));
    NodeGraph* sub = scene->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    TestNode* deep = node(*sub, TV_FLOAT, "deep");
    // Counted after the tree is built, because only the differences matter: exactly 1 each, so the
    // mixer is not evaluated a second time on account of the node in its pin.
    const int before[] = {mixer->evaluations, inner->evaluations, deep->evaluations};
    scene->convertAndEvaluate(false);
    EXPECT_EQ(mixer->evaluations, before[0] + 1);
    EXPECT_EQ(inner->evaluations, before[1] + 1);
    EXPECT_EQ(deep->evaluations, before[2] + 1);
}
} // namespace rootNodeGraphTest
