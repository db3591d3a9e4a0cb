#include "render/RenderDataCompiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include <juce_events/juce_events.h>

#include "app/AppTestSupport.h"
#include "base/TestPatience.h"
#include "geometry/scene/SceneGraphTest.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"
#include "render/RenderTargetData.h"

namespace renderDataCompilerTest
{
using sceneGraphTest::offsetMatrix;

// Stands in for a long compile when asked (it holds the next compile until its cancel byte
// rises) and records the levels the render target was told of.
class PacingProbe : public RenderDataCompilerProbe
{
public:
    std::atomic<bool> holdNext{false};
    juce::WaitableEvent holding;
    std::atomic<bool> sawCancel{false};

    void compileStarting(uint64_t, const CancelFlag& cancel) override
    {
        if (!holdNext.exchange(false))
            return;
        holding.signal();
        testPatience::waitUntil([&cancel] { return cancel.load() != 0; }, std::chrono::milliseconds(1));
        sawCancel = cancel.load() != 0;
    }

    void targetNotified(uint64_t level) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        levels.push_back(level);
    }

    std::vector<uint64_t> reported()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return levels;
    }

private:
    std::mutex mutex;
    std::vector<uint64_t> levels;
};

// A mesh whose first slot emits and whose second is displaced, placed at z = 2, beside a plain
// mesh scattered to x = 3: bounds (0, 0, 0) to (4, 1, 2).
struct Scene
{
    Node* lit = nullptr;
    Node* emitter = nullptr;
    Node* displaced = nullptr;
    Node* top = nullptr;
};

class CompilerTest : public sceneGraphTest::SceneGraphTest
{
public:
    RenderEngine engine;
    std::unique_ptr<RenderTarget> renderTarget;
    PacingProbe probe;
    std::unique_ptr<RenderDataCompiler> compiler;

    void SetUp() override
    {
        SceneGraphTest::SetUp();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        renderTarget = std::make_unique<RenderTarget>(engine);
        compiler = std::make_unique<RenderDataCompiler>(*renderTarget, &probe);
    }

    void TearDown() override
    {
        compiler.reset();
        renderTarget.reset();
        SceneGraphTest::TearDown();
    }

    Scene buildScene(uint64_t level)
    {
        Scene s;
        s.lit = triangleMesh({"a", "b"});
        s.emitter = emittingMaterial(10.0f);
        s.displaced = displacedMaterial(0.1f);
        materialPin(*s.lit, 0).connectTo(s.emitter, 0);
        materialPin(*s.lit, 1).connectTo(s.displaced, 0);
        s.top = group({placement(s.lit, offsetMatrix(0, 0, 2)), scatter(triangleMesh({}), {offsetMatrix(3, 0, 0)})});
        graph->setNodes(s.top, nullptr, nullptr, level);
        return s;
    }

    void setEmissionPower(Scene& s, float power) { setFloat(*held(*held(*s.emitter, P_EMISSION), P_POWER), power); }
    void setDisplacementAmount(Scene& s, float amount)
    {
        setFloat(*held(*held(*s.displaced, P_DISPLACEMENT), P_AMOUNT), amount);
    }

    RenderTargetData snapshot()
    {
        RenderTargetData data;
        compiler->fillRenderData(data);
        return data;
    }

    static bool pumpUntil(const std::function<bool()>& condition) { return testPatience::pumpUntil(condition); }

    // Starts an asynchronous compile at level and holds it, as a long compile would run.
    void startHeldCompile(uint64_t level)
    {
        probe.holdNext = true;
        ASSERT_TRUE(compiler->compileAsync(*graph, level));
        ASSERT_TRUE(probe.holding.wait(20000));
    }

    // A lit mesh, emitting when asked, placed at z = 2 beside a plain mesh placed at x = 3,
    // compiled at level 1.
    struct LitScene
    {
        Node* litPlace;
        Node* plainPlace;
        Node* top;
    };
    LitScene compileLitScene(bool emits)
    {
        Node* lit = triangleMesh({"a"});
        if (emits)
            materialPin(*lit, 0).connectTo(emittingMaterial(10.0f), 0);
        LitScene s;
        s.litPlace = scatter(lit, {offsetMatrix(0, 0, 2)});
        s.plainPlace = scatter(triangleMesh({}), {offsetMatrix(3, 0, 0)});
        s.top = group({s.litPlace, s.plainPlace});
        graph->setNodes(s.top, nullptr, nullptr, 1);
        compiler->compile(*graph, 1);
        return s;
    }

    // Holds the compile of level held, edits under the render target's mutex as an update that
    // arrives during a long compile does, offers the next level and waits for its report.
    void compileNextDuringAHeldCompile(uint64_t held, const std::function<void()>& edit)
    {
        ASSERT_NO_FATAL_FAILURE(startHeldCompile(held));
        {
            std::lock_guard<std::recursive_mutex> lock(renderTarget->targetMutex());
            edit();
            graph->update(held + 1);
            EXPECT_TRUE(compiler->compileAsync(*graph, held + 1));
        }
        ASSERT_TRUE(pumpUntil([this, held] { return reportedAtLeast(held + 1); }));
        EXPECT_TRUE(probe.sawCancel);
    }

    bool reportedAtLeast(uint64_t level)
    {
        const std::vector<uint64_t> levels = probe.reported();
        return !levels.empty() && levels.back() >= level;
    }
};

inline void expectBounds(const Aabb& bounds, const Float3& min, const Float3& max)
{
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        EXPECT_FLOAT_EQ(bounds.min[axis], min[axis]) << axis;
        EXPECT_FLOAT_EQ(bounds.max[axis], max[axis]) << axis;
    }
}

// The emitter table a fresh compiler gives the tree.
inline RenderTargetData freshCompileOf(SceneGraphOwner& owner, RenderTarget& renderTarget, Node* top)
{
    SceneGraph freshGraph(&owner);
    RenderDataCompiler freshCompiler(renderTarget);
    freshGraph.setNodes(top, nullptr, nullptr, 1);
    freshCompiler.compile(freshGraph, 1);
    RenderTargetData fresh;
    freshCompiler.fillRenderData(fresh);
    return fresh;
}

inline void expectSameEmitterTable(const EmitterData& table, const EmitterData& fresh)
{
    EXPECT_EQ(table.emitterCount, fresh.emitterCount);
    EXPECT_EQ(table.emitterMeshCount, fresh.emitterMeshCount);
    ASSERT_TRUE(table.cdf.ref && fresh.cdf.ref);
    EXPECT_EQ(std::vector<float>(table.cdf.ref->begin(), table.cdf.ref->end()),
              std::vector<float>(fresh.cdf.ref->begin(), fresh.cdf.ref->end()));
    // The records end with the alias columns the kernels choose by: a kept table keeps them too.
    ASSERT_TRUE(table.emitters.ref && fresh.emitters.ref);
    ASSERT_EQ(table.emitters.ref->size(), fresh.emitters.ref->size());
    EXPECT_TRUE(fresh.emitters.ref->empty() || std::memcmp(table.emitters.ref->data(), fresh.emitters.ref->data(),
                                                           fresh.emitters.ref->size() * sizeof(Float2)) == 0);
    ASSERT_TRUE(table.materialWeights.ref && fresh.materialWeights.ref);
    ASSERT_EQ(table.materialWeights.ref->size(), fresh.materialWeights.ref->size());
    for (size_t i = 0; i < fresh.materialWeights.ref->size(); ++i)
    {
        EXPECT_EQ((*table.materialWeights.ref)[i].x, (*fresh.materialWeights.ref)[i].x);
        EXPECT_EQ((*table.materialWeights.ref)[i].y, (*fresh.materialWeights.ref)[i].y);
    }
}

inline void setPlace(Node& scatterNode, const sceneGraphTest::Matrix& place)
{
    scatterNode.attributes().valueById(A_TRANSFORMS).setMatrixArray(
        ConstRefArray<sceneGraphTest::Matrix>::copyOf(&place, 1));
    ChangeManager::sendValueChanged(&scatterNode);
}
} // namespace renderDataCompilerTest

using renderDataCompilerTest::CompilerTest;
using renderDataCompilerTest::Scene;
using renderDataCompilerTest::expectBounds;
using renderDataCompilerTest::expectSameEmitterTable;
using renderDataCompilerTest::freshCompileOf;
using renderDataCompilerTest::setPlace;

TEST_F(CompilerTest, SynchronousCompileFillsEverySnapshotWithTheSameArraysBoundsAndTables)
{
    buildScene(1);
    compiler->compile(*graph, 1);

    const RenderTargetData first = snapshot();
    const RenderTargetData second = snapshot();
    const GeometryData& geometry = first.geometry;
    EXPECT_EQ(geometry.changeLevel, 1u);
    EXPECT_EQ(geometry.instanceCount, 2u);
    ASSERT_TRUE(geometry.bvhNodes.ref);
    ASSERT_TRUE(geometry.primitiveData.ref);
    EXPECT_EQ(geometry.bvhNodes.ref, second.geometry.bvhNodes.ref);
    EXPECT_EQ(geometry.primitiveData.ref, second.geometry.primitiveData.ref);
    EXPECT_EQ(geometry.instanceTransforms.ref, second.geometry.instanceTransforms.ref);
    expectBounds(geometry.bounds, {0, 0, 0}, {4, 1, 2});

    EXPECT_EQ(first.emitters.changeLevel, 1u);
    EXPECT_EQ(first.emitters.emitterCount, 1);
    ASSERT_TRUE(first.emitters.cdf.ref);
    EXPECT_FALSE(first.emitters.cdf.ref->empty());
    EXPECT_EQ(first.emitters.cdf.ref, second.emitters.cdf.ref);

    EXPECT_EQ(first.displacement.changeLevel, 1u);
    ASSERT_TRUE(first.displacement.heights.ref);
    EXPECT_FALSE(first.displacement.heights.ref->empty());
    ASSERT_TRUE(first.displacement.index.ref);
    EXPECT_EQ(first.displacement.heights.ref, second.displacement.heights.ref);
}

TEST_F(CompilerTest, UpdatesCompileOnlyThePartsOfTheirLevelAndOthersAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(CompilerTest&, Scene&)> edit;
        bool accepted;
        uint64_t geometry;
        uint64_t emitters;
        uint64_t displacement;
    };
    const Case cases[] = {
        {"nothing changed", [](CompilerTest&, Scene&) {}, false, 1, 1, 1},
        {"emission power", [](CompilerTest& t, Scene& s) { t.setEmissionPower(s, 20.0f); }, true, 1, 2, 1},
        {"displacement amount", [](CompilerTest& t, Scene& s) { t.setDisplacementAmount(s, 0.2f); }, true, 2, 2, 2},
    };
    for (const Case& c : cases)
    {
        compiler.reset();
        graph = std::make_unique<SceneGraph>(&target);
        compiler = std::make_unique<RenderDataCompiler>(*renderTarget);
        Scene s = buildScene(1);
        compiler->compile(*graph, 1);
        const RenderTargetData before = snapshot();

        c.edit(*this, s);
        graph->update(2);
        // The scene graph hands each level's tree over once: an accepted update is compiled
        // here, on the test's thread, and never offered to the compiler thread as well.
        if (!c.accepted)
        {
            EXPECT_FALSE(compiler->compileAsync(*graph, 2)) << c.name;
        }
        compiler->compile(*graph, 2);

        const RenderTargetData after = snapshot();
        EXPECT_EQ(after.geometry.changeLevel, c.geometry) << c.name;
        EXPECT_EQ(after.emitters.changeLevel, c.emitters) << c.name;
        EXPECT_EQ(after.displacement.changeLevel, c.displacement) << c.name;
        // Geometry that did not change is not compiled again: the same arrays travel on.
        EXPECT_EQ(after.geometry.bvhNodes.ref == before.geometry.bvhNodes.ref, c.geometry == 1) << c.name;
        EXPECT_EQ(after.emitters.cdf.ref == before.emitters.cdf.ref, c.emitters == 1) << c.name;
        expectBounds(after.geometry.bounds, {0, 0, 0}, {4, 1, 2});
    }
    EXPECT_FALSE(compiler->compileAsync(*graph, 7));
}

TEST_F(CompilerTest, ASceneThatLosesEveryMeshClearsItsEmitterTableAtTheCompileLevel)
{
    // The scene graph has no emitter slot left to report, so its emitter level stays; the table
    // built over the old instances must go all the same.
    buildScene(1);
    compiler->compile(*graph, 1);
    ASSERT_EQ(snapshot().emitters.emitterCount, 1);

    graph->setNodes(nullptr, nullptr, nullptr, 2);
    ASSERT_EQ(graph->geometryLevel(), 2u);
    ASSERT_TRUE(graph->emitterMaterials()->empty());
    compiler->compile(*graph, 2);

    const RenderTargetData data = snapshot();
    EXPECT_EQ(data.geometry.changeLevel, 2u);
    EXPECT_EQ(data.geometry.instanceCount, 0u);
    EXPECT_EQ(data.emitters.changeLevel, 2u);
    EXPECT_EQ(data.emitters.emitterCount, 0);
    EXPECT_EQ(data.emitters.emitterMeshCount, 0);
    EXPECT_TRUE(!data.emitters.cdf.ref || data.emitters.cdf.ref->empty());
}

TEST_F(CompilerTest, ALevelOfferedTwiceKeepsItsScene)
{
    // The scene graph hands its tree over once per level; a second snapshot would be empty.
    buildScene(1);
    compiler->compile(*graph, 1);
    compiler->compile(*graph, 1);
    const RenderTargetData data = snapshot();
    EXPECT_EQ(data.geometry.instanceCount, 2u);
    expectBounds(data.geometry.bounds, {0, 0, 0}, {4, 1, 2});
}

TEST_F(CompilerTest, TheThreadReportsTheEmptySceneOnceAndThenEachAsynchronousCompile)
{
    ASSERT_TRUE(pumpUntil([this] { return !probe.reported().empty(); }));
    const RenderTargetData empty = snapshot();
    EXPECT_EQ(empty.geometry.changeLevel, 0u);
    EXPECT_EQ(empty.geometry.instanceCount, 0u);
    EXPECT_TRUE(empty.geometry.bvhNodes.ref);

    buildScene(1);
    ASSERT_TRUE(compiler->compileAsync(*graph, 1));
    ASSERT_TRUE(pumpUntil([this] { return reportedAtLeast(1); }));
    // An idle thread reports nothing more: only the empty scene and the update were reported.
    EXPECT_EQ(probe.reported(), (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(snapshot().geometry.instanceCount, 2u);
}

TEST_F(CompilerTest, ThreeQuickUpdatesDuringALongCompileReportOnce)
{
    ASSERT_TRUE(pumpUntil([this] { return !probe.reported().empty(); }));
    Scene s = buildScene(1);
    ASSERT_NO_FATAL_FAILURE(startHeldCompile(1));
    {
        // As the render target's flush does: updates are accepted under its mutex.
        std::lock_guard<std::recursive_mutex> lock(renderTarget->targetMutex());
        setDisplacementAmount(s, 0.2f);
        graph->update(2);
        EXPECT_TRUE(compiler->compileAsync(*graph, 2));
        setEmissionPower(s, 20.0f);
        graph->update(3);
        EXPECT_TRUE(compiler->compileAsync(*graph, 3));
        setEmissionPower(s, 30.0f);
        graph->update(4);
        EXPECT_TRUE(compiler->compileAsync(*graph, 4));
    }
    ASSERT_TRUE(pumpUntil([this] { return reportedAtLeast(4); }));
    EXPECT_TRUE(probe.sawCancel);
    EXPECT_EQ(probe.reported(), (std::vector<uint64_t>{0, 4}));

    const RenderTargetData data = snapshot();
    EXPECT_EQ(data.geometry.changeLevel, 2u);
    EXPECT_EQ(data.geometry.instanceCount, 2u);
    EXPECT_EQ(data.displacement.changeLevel, 4u);
    EXPECT_EQ(data.emitters.changeLevel, 4u);
    EXPECT_EQ(data.emitters.emitterCount, 1);
}

TEST_F(CompilerTest, DestroyingDuringACompileCancelsItAndTheThreadEndsByItself)
{
    ASSERT_TRUE(pumpUntil([this] { return !probe.reported().empty(); }));
    buildScene(1);
    ASSERT_NO_FATAL_FAILURE(startHeldCompile(1));

    appTest::logLines().clear();
    Log::addCallback(appTest::collectLine);
    compiler.reset();
    Log::removeCallback(appTest::collectLine);

    EXPECT_TRUE(probe.sawCancel);
    EXPECT_EQ(probe.reported(), (std::vector<uint64_t>{0}));
    EXPECT_EQ(appTest::countLinesContaining("did not stop"), 0);
}

TEST_F(CompilerTest, ASynchronousCompileWaitsUntilTheThreadsCompileGivesWay)
{
    // Both would otherwise work on the same current geometry, one deleting what the other
    // compiles.
    ASSERT_TRUE(pumpUntil([this] { return !probe.reported().empty(); }));
    Scene s = buildScene(1);
    ASSERT_NO_FATAL_FAILURE(startHeldCompile(1));

    setDisplacementAmount(s, 0.2f);
    graph->update(2);
    compiler->compile(*graph, 2);
    EXPECT_TRUE(probe.sawCancel);

    const RenderTargetData data = snapshot();
    EXPECT_EQ(data.geometry.changeLevel, 2u);
    EXPECT_EQ(data.geometry.instanceCount, 2u);
    EXPECT_EQ(data.emitters.changeLevel, 2u);
    EXPECT_EQ(data.displacement.changeLevel, 2u);
}

TEST_F(CompilerTest, ACancelledHeightUpdateIsRunAgainByTheNextCompile)
{
    // The next update changes only emitters: the heights of the cancelled one must not be lost.
    ASSERT_TRUE(pumpUntil([this] { return !probe.reported().empty(); }));
    Scene s = buildScene(1);
    compiler->compile(*graph, 1);
    setDisplacementAmount(s, 0.2f);
    graph->update(2);
    ASSERT_NO_FATAL_FAILURE(compileNextDuringAHeldCompile(2, [&] { setEmissionPower(s, 20.0f); }));
    ASSERT_EQ(graph->displacementLevel(), 2u);

    const RenderTargetData data = snapshot();
    EXPECT_EQ(data.displacement.changeLevel, 3u);
    EXPECT_EQ(data.geometry.changeLevel, 2u);
    EXPECT_EQ(data.emitters.changeLevel, 3u);
}

TEST_F(CompilerTest, AMoveKeepsTheEmitterTableUnlessAnEmitterChangesItsSize)
{
    // The table reads of an instance its slots and, when it emits, the scale of its transform:
    // a move that keeps both is given the published table, equal to a fresh compile's, without
    // a build (whose cost would follow the scene). An emitter that grows is given a new one.
    using sceneGraphTest::Matrix;
    using sceneGraphTest::offsetMatrix;
    const Matrix grown = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 2}}};
    struct Case
    {
        const char* name;
        bool emits;
        bool moveTheLitMesh;
        Matrix place;
        bool rebuilt;
        Float3 low, high;
    };
    const Case cases[] = {
        {"a plain mesh moved, no emitters", false, false, offsetMatrix(5, 0, 0), false, {0, 0, 0}, {6, 1, 2}},
        {"a plain mesh moved beside an emitter", true, false, offsetMatrix(5, 0, 0), false, {0, 0, 0}, {6, 1, 2}},
        {"the emitter moved", true, true, offsetMatrix(1, 0, 3), false, {1, 0, 0}, {4, 1, 3}},
        {"the emitter grown", true, true, grown, true, {0, 0, 0}, {4, 2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        compiler.reset();
        graph = std::make_unique<SceneGraph>(&target);
        compiler = std::make_unique<RenderDataCompiler>(*renderTarget);
        const LitScene scene = compileLitScene(c.emits);
        const RenderTargetData before = snapshot();
        ASSERT_EQ(before.emitters.emitterCount, c.emits ? 1 : 0);

        setPlace(c.moveTheLitMesh ? *scene.litPlace : *scene.plainPlace, c.place);
        graph->update(2);
        compiler->compile(*graph, 2);
        const RenderTargetData after = snapshot();
        EXPECT_EQ(after.geometry.changeLevel, 2u);
        expectBounds(after.geometry.bounds, c.low, c.high);
        EXPECT_EQ(after.emitters.changeLevel, c.rebuilt ? 2u : 1u);
        EXPECT_EQ(after.emitters.cdf.ref == before.emitters.cdf.ref, !c.rebuilt);
        expectSameEmitterTable(after.emitters, freshCompileOf(target, *renderTarget, scene.top).emitters);
        // The grown emitter's table differs from the one it replaced: keeping that would show.
        ASSERT_TRUE(before.emitters.materialWeights.ref && after.emitters.materialWeights.ref);
        const RefVector<Float2>& was = *before.emitters.materialWeights.ref;
        const RefVector<Float2>& now = *after.emitters.materialWeights.ref;
        ASSERT_EQ(was.size(), now.size());
        bool weightsChanged = false;
        for (size_t i = 0; i < was.size(); ++i)
            weightsChanged = weightsChanged || was[i].x != now[i].x || was[i].y != now[i].y;
        EXPECT_EQ(weightsChanged, c.rebuilt);
    }
}

TEST_F(CompilerTest, AMoveAfterACancelledEmitterBuildBuildsTheTable)
{
    // The grown emitter's build is cancelled by the next move, which alone would keep the table:
    // the published one is older than the compile that move starts from, and misses the growth.
    using sceneGraphTest::offsetMatrix;
    ASSERT_TRUE(pumpUntil([this] { return !probe.reported().empty(); }));
    const LitScene scene = compileLitScene(true);
    ASSERT_EQ(snapshot().emitters.emitterCount, 1);

    setPlace(*scene.litPlace, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 2}}});
    graph->update(2);
    ASSERT_NO_FATAL_FAILURE(compileNextDuringAHeldCompile(2, [&] { setPlace(*scene.plainPlace, offsetMatrix(5, 0, 0)); }));

    const RenderTargetData after = snapshot();
    EXPECT_EQ(after.geometry.changeLevel, 3u);
    EXPECT_EQ(after.emitters.changeLevel, 3u);
    expectSameEmitterTable(after.emitters, freshCompileOf(target, *renderTarget, scene.top).emitters);
}
