/*
 * Runs a live node graph against a real project manager and checks which changes mark the project
 * modified, how its two root graphs are set up and how animators follow the scene's time. Each
 * test starts with a new, unmodified project and reaches it through the manager. Nodes built on
 * the fixture's own root lie outside that project, which lets the tests tell changes inside it
 * from changes elsewhere.
 */
#include "project/Project.h"

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/PinIds.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RegularAnimator.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"

namespace projectTest
{
using namespace liveGraphTest;

// The live graph services with the project manager as the change manager's project link.
class ProjectTest : public LiveGraphTest
{
protected:
    void SetUp() override
    {
        // The graph services come up first, because building a project already creates graphs and
        // nodes.
        LiveGraphTest::SetUp();
        ProjectManager::createInstance();
        ProjectManager::instance()->newProject();
    }

    void TearDown() override
    {
        // Reverse order of the set-up: the manager deletes its project while the graph services
        // still run.
        ProjectManager::deleteInstance();
        LiveGraphTest::TearDown();
    }

    static Project& project() { return *ProjectManager::instance()->project; }
};

TEST_F(ProjectTest, EventsNeedAProjectManager)
{
    TestNode* a = node(*root, TV_FLOAT, "a");
    RecordingObserver observer;
    changes().observe(a, &observer, 0x1FF, nullptr);
    // The observer stays registered across the deletion, so its silence comes from the absent
    // manager alone.
    ProjectManager::deleteInstance();
    a->setName("quiet");
    EXPECT_TRUE(observer.events.empty());
    // No newProject() follows: the manager's existence is enough for delivery, and the rename made
    // in between is not delivered late.
    ProjectManager::createInstance();
    a->setName("heard");
    EXPECT_EQ(observer.events, std::vector<std::string>{"ITEM_NAME_CHANGED heard"});
    EXPECT_EQ(projectLink.changes, 0) << "the manager took the test link's place";
    // The observer is a local registered by address, so it is taken out before it goes out of
    // scope.
    changes().stopObserving(&observer);
}

TEST_F(ProjectTest, FirstChangeInsideTheSceneMarksTheProjectModified)
{
    TestNode* outside = node(*root, TV_FLOAT, "outside");
    outside->setName("x");
    EXPECT_FALSE(project().modified);
    NodeGraph* sub = project().sceneGraph->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    EXPECT_TRUE(project().modified);
    TestNode* deep = node(*sub, TV_MIXER, "deep");
    // Creating nodes sets the flag too, so it is cleared before each step that is to be judged
    // alone.
    project().modified = false;
    deep->pin(P_AMOUNT).writeFloat(0.75f, 0);
    EXPECT_FALSE(project().modified) << "writing without evaluation sends nothing";
    deep->setName("deeper");
    EXPECT_TRUE(project().modified);

    project().modified = false;
    node(*project().settingsGraph, TV_FLOAT, "setting");
    EXPECT_TRUE(project().modified);
    project().modified = false;
    RootNodeGraph otherRoot;
    node(otherRoot, TV_FLOAT, "elsewhere");
    EXPECT_FALSE(project().modified);
}

TEST_F(ProjectTest, SceneAndSettingsAreRootGraphs)
{
    RootNodeGraph& scene = *project().sceneGraph;
    ProjectSettingsGraph& settings = *project().settingsGraph;
    EXPECT_EQ(scene.name(), "Scene");
    EXPECT_EQ(scene.type(), GT_STANDARD);
    EXPECT_EQ(settings.name(), "Project settings");
    EXPECT_EQ(settings.type(), GT_PROJECT_SETTINGS);
    EXPECT_EQ(scene.version(), int32_t(currentEngineVersion));
    std::vector<RootNodeGraph*> live;
    RootNodeGraph::allRootGraphs(live);
    // Counting by address allows other live root graphs in the list, while a missing or doubled
    // entry still fails.
    EXPECT_EQ(std::count(live.begin(), live.end(), &scene), 1);
    EXPECT_EQ(std::count(live.begin(), live.end(), &settings), 1);

    NodeGraph* sub = scene.createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    EXPECT_EQ(node(*sub, TV_FLOAT, "deep")->rootGraph(), &scene);
    EXPECT_EQ(node(settings, TV_FLOAT, "setting")->rootGraph(), &settings);
    // A settings type is made by its project only, never through an owner.
    EXPECT_EQ(scene.createGraph(GT_PROJECT_SETTINGS, 0, "", false, {0, 0}), nullptr);
}

TEST_F(ProjectTest, TheSettingsPreviewTargetStartsWithItsPreviewValues)
{
    // The assertions on pointers end the test before a null one is followed.
    Node* target = project().settingsGraph->findFirstNode(NT_RENDERTARGET);
    ASSERT_NE(target, nullptr);
    Node* kernel = target->pin(P_KERNEL).inputNode();
    Node* environment = target->pin(P_ENVIRONMENT).inputNode();
    ASSERT_NE(kernel, nullptr);
    ASSERT_NE(environment, nullptr);
    // The sample count is an integer pin: a float write would be refused and leave the default.
    EXPECT_EQ(kernel->pin(P_MAX_SAMPLES).readInt(), 500);
    EXPECT_FLOAT_EQ(environment->pin(P_POWER).readFloat(), 0.65f);
}

TEST_F(ProjectTest, AnAnimatorOnASceneItemAnimatesOnATimeChange)
{
    RootNodeGraph& scene = *project().sceneGraph;
    NodeGraph* sub = scene.createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    TestNode* value = node(*sub, TV_GREY, "value");
    RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0, 1}, 0));
    animator->setValues(RefPtr<ConstRefArray<float>>(new ConstRefArray<float>(std::vector<float>{10, 20, 30}.data(), 3)));
    value->setAnimator(A_VALUE, animator.get(), 0);
    EXPECT_EQ(scene.animatorUseCount(animator.get()), 1);
    EXPECT_EQ(scene.animationTimeSpan(), animator->timeSpan());

    // Earlier steps may already have evaluated the node, so only growth from here counts.
    const int before = value->evaluations;
    scene.updateTime(1.5f, false);
    // The times 0 and 1 give a step of 1, which puts the third value, 30, at time 2. Time 1.5 is
    // halfway from 20 to 30: 20 + 0.5 * 10 = 25.
    EXPECT_FLOAT_EQ(value->attributes().valueById(A_VALUE).getFloat(), 25);
    EXPECT_EQ(value->time(), 1.5f);
    EXPECT_GT(value->evaluations, before);

    // A new project starts from a scene without animators.
    ProjectManager::instance()->resetProject();
    // The scene is fetched again, as the reference taken above belongs to the previous project.
    // The animator itself is still held here, so the empty span shows that the new scene does not
    // use it.
    EXPECT_EQ(project().sceneGraph->animationTimeSpan(), (Vec2f{0, 0}));
    EXPECT_FALSE(project().modified);
}
} // namespace projectTest
