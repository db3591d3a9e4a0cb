#include "export/motionprocessor.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/Logging.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

namespace motiontest {

// The live controller the sampler reads its shutter from, without the engine.
class MotionTest : public PluginTest
{
protected:
    void SetUp() override
    {
        RVLLIVE = new zizuzaLive();
        doc = session->newDocument();
        doc->SetFps(24);
    }
    void TearDown() override
    {
        delete RVLLIVE;
        RVLLIVE = nullptr;
        PREROLL = 25;
    }

    // The document times (frames) at which the document copy was evaluated, seen by an
    // animated parameter of a null that copies of the document take along.
    std::shared_ptr<std::vector<Float>> watchEvaluations()
    {
        auto seen = std::make_shared<std::vector<Float>>();
        SceneBuilder(doc).null("Watch").animateParameter(1, [seen](Float seconds) {
            seen->push_back(seconds * 24.0);
            return GeData(Int32(0));
        });
        return seen;
    }

    BaseDocument* doc = nullptr;
};

// How often the line was written to the console since the mark (a count of lines).
int linesSince(size_t mark, const std::string& line)
{
    const std::vector<std::string> lines = HostState::get().consoleLines();
    return int(std::count(lines.begin() + std::ptrdiff_t(std::min(mark, lines.size())), lines.end(), line));
}

size_t consoleMark()
{
    return HostState::get().consoleLines().size();
}

std::vector<Float> timesOf(const GeDynamicArray<Float>& a)
{
    return std::vector<Float>(a.begin(), a.end());
}

std::vector<Float> near(const std::vector<Float>& values)
{
    std::vector<Float> out;
    for (Float v : values)
        out.push_back(std::round(v * 1000.0) / 1000.0);
    return out;
}

} // namespace motiontest

using motiontest::MotionTest;

// Saves within 1e-4 of a state overwrite it; a failed lookup leaves the hint at -1 and the next
// one starts again from the first state; the preroll window bounds what is kept; copies own
// their caches.
TEST_F(MotionTest, HolderStatesAreFoundOverwrittenAndPruned)
{
    MotionHolder h;
    EXPECT_EQ(h.getIndex(3.0f), -1);
    EXPECT_EQ(h.lastIndex, 0) << "an empty holder leaves the hint";
    h.savePoseAndMatrix(10.0, MatrixMove(Vector64(1, 0, 0)), 0);
    h.savePoseAndMatrix(10.00005, MatrixMove(Vector64(2, 0, 0)), 0);
    EXPECT_EQ(h.stateCount(), 1);
    Matrix64 m;
    ASSERT_EQ(h.getMatrix(10.0, m), 1);
    EXPECT_EQ(m.off, Vector64(2, 0, 0));
    h.savePoseAndMatrix(10.001, Matrix64(), 0);
    EXPECT_EQ(h.stateCount(), 2);
    EXPECT_EQ(h.getIndex(12.0f), -1);
    EXPECT_EQ(h.lastIndex, -1);
    EXPECT_EQ(h.getIndex(10.0f), 0);

    // Points only for polygon objects; a later save adds them to the state; a save without
    // points keeps them.
    SceneBuilder scene(doc);
    scene.null("Null").polygon("Quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {CPolygon(0, 1, 2)});
    h.object = scene.objectNamed("Null");
    h.savePoseAndMatrix(20.0, Matrix64(), 1);
    Int32 count = -7;
    EXPECT_EQ(h.getVertexCache(20.0, count), nullptr);
    EXPECT_EQ(count, -7);
    h.object = scene.objectNamed("Quad");
    h.savePoseAndMatrix(20.0, Matrix64(), 1);
    h.savePoseAndMatrix(20.0, MatrixMove(Vector64(0, 5, 0)), 0);
    const Vector64* points = h.getVertexCache(20.0, count);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(points[1], Vector64(1, 0, 0));

    {
        MotionHolder copy = h;
        copy.removeAllStates();
    }
    EXPECT_NE(h.getVertexCache(20.0, count), nullptr) << "the copy's caches were its own";

    MotionHolder window;
    for (Float t : {74.9, 75.0, 100.0, 125.0, 125.1})
        window.savePoseAndMatrix(t, Matrix64(), 0);
    window.removePreviousStates(100.0);
    window.removeNextStates(100.0);
    EXPECT_EQ(window.times, (std::vector<Float32> {75.0f, 100.0f, 125.0f}));
}

// Camera vectors ride in the matrix slot; a time without a state reads the identity's rows.
TEST_F(MotionTest, CameraVectorsComeBackOrAsTheIdentity)
{
    MotionHolder h;
    h.saveCameraVectors(4.0, Vector64(1, 2, 3), Vector64(4, 5, 6), Vector64(0, 1, 0));
    Vector64 p, t, u;
    EXPECT_EQ(h.getCameraVectors(4.0, p, t, u), 1);
    EXPECT_EQ(p, Vector64(1, 2, 3));
    EXPECT_EQ(t, Vector64(4, 5, 6));
    EXPECT_EQ(h.getCameraVectors(5.0, p, t, u), 0);
    EXPECT_EQ(p, Vector64(0, 0, 0));
    EXPECT_EQ(t, Vector64(1, 0, 0));
    EXPECT_EQ(u, Vector64(0, 1, 0));
}

// Only samples where the points move survive (and the one before the first move), compacted
// to the front of the sampling; the buffer is vertex-major. Unequal counts, too small a buffer
// and samples without movement fail.
TEST_F(MotionTest, AnimatedVertexTransferKeepsTheMovingSamples)
{
    // Point sets: A and B differ in their second point.
    const std::vector<Vector64> A = {{0, 0, 0}, {1, 0, 0}}, B = {{0, 0, 0}, {1, 2, 3}};
    struct Case
    {
        const char* what;
        std::vector<std::vector<Vector64>> states;  // at frames 10, 11, 12
        Int64 capacity;
        Int32 result;
        std::vector<Float32> times;  // the sampling's times (frames) afterwards
    };
    const Case cases[] = {
        {"A, B, B", {A, B, B}, 4, 1, {10, 11}},
        {"A, A, B", {A, A, B}, 4, 1, {11, 12}},
        {"all the same", {A, A, A}, 6, 0, {10, 11, 12}},
        {"one entry short", {A, B, B}, 3, 0, {10, 11}},
    };
    for (const Case& c : cases)
    {
        MotionHolder h;
        auto* op = PolygonObject::Alloc(2, 0);
        h.object = op;
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            std::copy(c.states[i].begin(), c.states[i].end(), op->GetPointW());
            h.savePoseAndMatrix(10.0 + Float(i), Matrix64(), 1);
        }
        MotionSampling sampling;
        sampling.times = {10.0f / 24, 11.0f / 24, 12.0f / 24};
        std::vector<Zizuza::Vec3<float>> out(size_t(c.capacity), Zizuza::Vec3<float>::make(-9, -9, -9));
        const size_t mark = motiontest::consoleMark();
        EXPECT_EQ(h.transferAnimatedVertices(sampling, 24.0, out.data(), c.capacity, 0.5f), c.result) << c.what;
        std::vector<Float32> frames;
        for (Float32 t : sampling.times)
            frames.push_back(std::round(t * 24.0f));
        EXPECT_EQ(frames, c.times) << c.what;
        EXPECT_EQ(motiontest::linesSince(mark, "Buffer overflow on animated vertexs!!!"), c.capacity < 4 ? 1 : 0) << c.what;
        if (c.result == 1)
        {
            // Vertex 1 of the two kept samples, scaled by 0.5 with z negated.
            const Vector64 first = c.states[size_t(std::lround(c.times[0]) - 10)][1];
            EXPECT_EQ(out[2].x, float(first.x * 0.5)) << c.what;
            EXPECT_EQ(out[3].y, 1.0f) << c.what;
            EXPECT_EQ(out[3].z, -1.5f) << c.what;
        }
        BaseList2D::Free(op);
    }

    // 100 points at frame 10, 101 at frame 11 (all moved): the counts differ.
    MotionHolder h;
    h.name = String("Grower");
    for (Int32 n : {100, 101})
    {
        auto* op = PolygonObject::Alloc(n, 0);
        for (Int32 i = 0; i < n; ++i)
            op->GetPointW()[i] = Vector64(i, n, 0);
        h.object = op;
        h.savePoseAndMatrix(Float(n - 90), Matrix64(), 1);
        BaseList2D::Free(op);
    }
    MotionSampling sampling;
    sampling.times = {10.0f / 24, 11.0f / 24};
    std::vector<Zizuza::Vec3<float>> out(2 * 101);
    const size_t mark = motiontest::consoleMark();
    EXPECT_EQ(h.transferAnimatedVertices(sampling, 24.0, out.data(), Int64(out.size()), 1.0f), 0);
    EXPECT_EQ(motiontest::linesSince(mark, "Inequable vertex counts are not supported!!! stateCnt:2 cntMin:100 cntMax:101"), 1);
}

// The shutter interval around frame 10 at 24 fps, with a shutter of half a frame, in every
// alignment and offset: the frames the copy is evaluated at, in order.
TEST_F(MotionTest, ShutterIntervalsGiveTheirSampleTimes)
{
    const auto seen = watchEvaluations();
    struct Case
    {
        const char* what;
        Float shutter;
        Int32 alignment;
        Float offset;
        std::vector<Float> times;
    };
    const Case cases[] = {
        {"before", 1.0 / 48, 1, 0.0, {9, 9.5, 10}},
        {"symmetric", 1.0 / 48, 2, 0.0, {9, 10, 10.5, 11}},
        {"after", 1.0 / 48, 3, 0.0, {10, 10.5, 11}},
        {"offset 0.25", 1.0 / 48, 1, 0.25, {9, 10, 10.5, 11}},
        {"offset -0.25", 1.0 / 48, 1, -0.25, {8, 9, 9.5, 10}},
        {"no shutter", 0.0, 1, 0.0, {10}},
    };
    for (const Case& c : cases)
    {
        RVLLIVE->shutterTime = c.shutter;
        MotionProcessor mp;
        ASSERT_EQ(mp.init(doc), 1);
        seen->clear();
        ASSERT_EQ(mp.calculate(10.0, 24.0 * c.shutter, c.offset, c.alignment, 0.01), 1);
        EXPECT_EQ(motiontest::near(*seen), c.times) << c.what;
        EXPECT_EQ(motiontest::near(motiontest::timesOf(mp.sampledTimes())), c.times) << c.what;
    }

    // The next frame of an animation evaluates only the times it has not sampled yet.
    RVLLIVE->shutterTime = 1.0 / 48;
    MotionProcessor mp;
    ASSERT_EQ(mp.init(doc), 1);
    mp.calculate(10.0, 0.5, 0.0, 1, 0.01);
    seen->clear();
    mp.calculate(11.0, 0.5, 0.0, 1, 0.01);
    EXPECT_EQ(motiontest::near(*seen), (std::vector<Float> {10.5, 11}));

    mp.free();
    EXPECT_EQ(mp.calculate(12.0, 0.5, 0.0, 1, 0.01), 0) << "no document copy after free";
    EXPECT_EQ(mp.holderCount(), 0);
}

// The walk: a generator's cache root carries the sum of its own and the generator's GUIDs and
// a path below the generator's; the objects inside the cache carry their own GUIDs; an object
// with bit 512 (a cloner's input, or one the user marked) is left out while its children are
// walked; the host emitter is matched by ids.
TEST_F(MotionTest, TheWalkNamesObjectsByPathAndGuid)
{
    SceneBuilder scene(doc);
    scene.null("First").cloner("Cloner", 2, Vector64(10, 0, 0)).begin().box("Box", Vector64(1, 1, 1)).end();
    scene.null("Hidden").begin().null("Child").end().emitter("Emitter", 1, Vector64(1, 0, 0), Vector64());
    scene.objectNamed("Hidden")->SetBit(512);
    MotionProcessor mp;
    ASSERT_EQ(mp.init(doc), 1);
    ASSERT_EQ(mp.calculate(0.0, 0.0, 0.0, 1, 1.0), 1);
    std::map<std::string, const HierarchyData*> byPath;
    for (const HierarchyData& r : mp.lastRecords())
        byPath[r.path.GetStdString()] = &r;
    ASSERT_TRUE(byPath.count("1.")) << "the cloner";
    const HierarchyData& cloner = *byPath["1."];
    ASSERT_TRUE(byPath.count("1.0.")) << "its cache root";
    const HierarchyData& root = *byPath["1.0."];
    EXPECT_EQ(root.object, cloner.object->GetCache());
    EXPECT_EQ(root.guidSum, root.object->GetGUID() + cloner.object->GetGUID());
    ASSERT_TRUE(byPath.count("1.0.1.")) << "the second clone";
    EXPECT_EQ(byPath["1.0.1."]->guidSum, byPath["1.0.1."]->object->GetGUID());
    EXPECT_EQ(byPath["1.0.1."]->object->GetDataInstance()->GetInt32(MOGRAPH_CLONE_INDEX, -1), 1);
    EXPECT_FALSE(byPath.count("1.1.")) << "the cloner's own child, after its cache, is its input (bit 512)";
    EXPECT_FALSE(byPath.count("2.")) << "bit 512";
    ASSERT_TRUE(byPath.count("2.0."));
    EXPECT_EQ(byPath["2.0."]->object->GetName(), String("Child"));
    ASSERT_TRUE(byPath.count("3."));
    EXPECT_EQ(byPath["3."]->matchByPath, 0);
    EXPECT_EQ(mp.holderCount(), Int32(mp.lastRecords().size()));
}

// Holders outlive the growth of their storage, and a later time step finds each record's
// holder again: every object keeps its own matrices, the emitter's particles theirs. States
// further back than the preroll before the first frame go.
TEST_F(MotionTest, HoldersStayPutAndCollectEachObjectsSamples)
{
    SceneBuilder scene(doc);
    scene.null("Mover").animate({{0, Vector64(0, 0, 0)}, {100, Vector64(100, 0, 0)}});
    std::vector<XPEmitterObject::HostParticle> particles(3);
    for (Int32 i = 0; i < 3; ++i)
    {
        particles[size_t(i)].id = 40 + i;
        particles[size_t(i)].velocity = Vector64(0, 24.0 * (i + 1), 0);
    }
    scene.xpEmitter("XP", particles);
    RVLLIVE->shutterTime = 1.0 / 24;
    MotionProcessor mp;
    ASSERT_EQ(mp.init(doc), 1);
    MotionHolder* early = mp.addMoHolder(nullptr);
    early->savePoseAndMatrix(1.0, MatrixMove(Vector64(7, 7, 7)), 0);
    for (Int32 i = 0; i < 20001; ++i)
        mp.addMoHolder(nullptr);
    Matrix64 m;
    ASSERT_EQ(early->getMatrix(1.0, m), 1) << "a holder handed out before the storage grew";
    EXPECT_EQ(m.off, Vector64(7, 7, 7));
    mp.free();

    ASSERT_EQ(mp.init(doc), 1);
    ASSERT_EQ(mp.calculate(10.0, 1.0, 0.0, 1, 1.0), 1);
    EXPECT_EQ(mp.holderCount(), 2 + 3) << "the mover, the emitter and one per particle";
    ASSERT_EQ(mp.calculate(40.0, 1.0, 0.0, 1, 1.0), 1);
    EXPECT_EQ(mp.holderCount(), 5) << "every record found its holder again";
    HierarchyData mover = mp.lastRecords()[0], xp = mp.lastRecords()[1];
    MotionHolder* moverHolder = mp.getMotionData(&mover);
    ASSERT_NE(moverHolder, nullptr);
    EXPECT_EQ(moverHolder->getMatrix(39.0, m), 1);
    EXPECT_EQ(m.off, Vector64(39, 0, 0));
    EXPECT_EQ(moverHolder->getMatrix(9.0, m), 0) << "before frame 39 - 25";
    EXPECT_EQ(moverHolder->getMatrix(10.0, m), 0);
    MotionHolder* emitterHolder = mp.getMotionData(&xp);
    ASSERT_NE(emitterHolder, nullptr);
    EXPECT_FALSE(emitterHolder->particle);
    EXPECT_EQ(emitterHolder->stateCount(), 2) << "frames 39 and 40, never a particle's";
    xp.guidSum = 42;
    MotionHolder* third = mp.findMotionDataforXP(&xp);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->getMatrix(40.0, m), 1);
    EXPECT_NEAR(m.off.y, 3 * 40.0, 1e-9) << "the third particle rose 3 units a frame";
}

// The camera tag's switches and shutter; the live switch of the preferences and the final
// render's mode decide about objects.
TEST_F(MotionTest, TheCameraTagSwitchesMotionBlur)
{
    ASSERT_TRUE(registerTagsAndScatter());
    SceneBuilder scene(doc);
    BaseContainer settings;
    settings.SetBool(1448, true);
    settings.SetFloat(1449, 0.1);
    settings.SetFloat(1452, 0.25);
    settings.SetInt32(1451, 2);
    settings.SetInt32(1453, 7);
    scene.camera("Cam").tag(tagOf(ID_ZIZUZA_CAMERA_TAG, settings)).sceneCamera("Cam");
    zizuzaLive& live = *RVLLIVE;
    live.activeDocument = doc;
    live.liveMotionBlur.checkMotionBlur(nullptr);
    EXPECT_EQ(live.cameraMotionBlur, 0) << "nothing before the interface is ready";
    live.interfaceReady.store(1);
    live.liveMotionBlur.checkMotionBlur(nullptr);
    EXPECT_EQ(live.cameraMotionBlur, 1);
    EXPECT_EQ(live.objectMotionBlur, 1);
    EXPECT_EQ(live.shutterTime, Float(0.1f));
    EXPECT_EQ(live.shutterOffset, 0.25);
    EXPECT_EQ(live.shutterAlignment, 2);
    EXPECT_EQ(live.prerollFrames, 7);
    live.finalRenderActive.store(1);
    for (Int32 mode : {0, 1, 2})
    {
        live.finalBlurMode = mode;
        live.objectMotionBlur = 5;
        live.liveMotionBlur.checkMotionBlur(nullptr);
        EXPECT_EQ(live.cameraMotionBlur, mode == 0 ? 0 : 1) << mode;
        EXPECT_EQ(live.objectMotionBlur, mode == 0 ? 5 : mode == 2 ? 1 : 0) << mode;
    }
}

TEST(MotionTimes, AraTimesFindsTheFirstTimeWithinAThousandth)
{
    GeDynamicArray<Float> times;
    EXPECT_EQ(araTimes(times, 1.0), -1);
    for (Float t : {1.0, 2.0, 2.0005, 3.0})
        times.Push(t);
    EXPECT_EQ(araTimes(times, 2.0004), 1);
    EXPECT_EQ(araTimes(times, 3.0009), 3);
    EXPECT_EQ(araTimes(times, 3.0011), -1);
}

} // namespace plugintest
