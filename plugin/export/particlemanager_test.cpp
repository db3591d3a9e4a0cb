#include "export/particlemanager.h"

#include <gtest/gtest.h>

#include "TFDFluidContainer.h"
#include "XPEmitterObject.h"
#include "export/ExportTestSupport.h"

namespace plugintest {

using namespace Zizuza;

// The manager on the real engine's root graph, with a main group of its own.
class ParticleSourceTest : public MainGroupEngineTest
{
protected:
    ParticleManager manager;
    Int32 pass = 0;
    void TearDown() override { manager.reset(); }

    // The object tag that makes op a source, with the clones of its list.
    void makeSource(BaseObject* op, const std::vector<BaseObject*>& clones, Float spacing = 2.0)
    {
        BaseTag* tag = op->MakeTag(ID_ZIZUZA_OBJECT_TAG);
        ASSERT_NE(tag, nullptr);
        tag->SetParameter(DescID(1295), GeData(Int32(1)), DESCFLAGS_SET_0);
        tag->SetParameter(DescID(1300), GeData(spacing), DESCFLAGS_SET_0);
        InExcludeData list;
        for (BaseObject* clone : clones)
            list.InsertObject(clone, 1);
        tag->GetDataInstance()->SetData(1302, GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, list));
    }
    // One pass of the object check and regeneration for the sources.
    void runPass(const std::vector<BaseObject*>& sources, Int32 motionBlur = 0)
    {
        for (BaseObject* op : sources)
        {
            HierarchyData rec(1);
            rec.object = op;
            rec.particleMode = 1;
            rec.setMotionBlurType(1);
            rec.path = String::IntToString(Int64(op->GetGUID() % 1000)) + String(".");
            manager.addParticleObje(rec, pass, 0);
        }
        if (manager.checkUpdate(doc, pass))
            manager.updateManager(doc, main, MAIN_GROUP_PARTICLES, motionBlur, pass);
        ++pass;
    }
    ApiNode* particles() { return main->connectedNodeIx(MAIN_GROUP_PARTICLES); }
    // The "SctGroup" of the source at the input.
    ApiNode* sourceGroup(Int32 input)
    {
        ApiNode* output = particles()->connectedNodeIx(unsigned(input));
        return output != nullptr ? output->connectedNode(P_INPUT) : nullptr;
    }
    static std::vector<float> xs(ApiNode* scatter)
    {
        std::vector<float> out;
        const ApiArray<Zizuza::Matrix<float>> m = scatter->getMatrixArray(A_TRANSFORMS);
        for (size_t i = 0; i < m.size; ++i)
            out.push_back(m.data[i].m[0].w);
        return out;
    }
};

TEST_F(ParticleSourceTest, LivingParticlesAreDealtToTheClonesInTurn)
{
    std::vector<XPEmitterObject::HostParticle> living;
    for (Int32 i = 0; i < 5; ++i)
    {
        XPEmitterObject::HostParticle p;
        p.id = i;
        p.radius = 2.0;
        p.matrix.off = Vector64(100.0 * i, 0, 0);
        living.push_back(p);
    }
    SceneBuilder scene(doc);
    scene.box("Clone A", Vector64(1, 1, 1)).box("Clone B", Vector64(1, 1, 1)).xpEmitter("Emitter", living);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    BaseObject* emitter = scene.objectNamed("Emitter");
    makeSource(emitter, {scene.objectNamed("Clone A"), scene.objectNamed("Clone B")});
    runPass({emitter});

    ASSERT_NE(particles(), nullptr);
    EXPECT_STREQ(particles()->name(), "Particles");
    ApiNode* group = sourceGroup(0);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->name(), "SctGroup");
    ASSERT_EQ(group->getInt(A_PIN_COUNT), 2);
    EXPECT_STREQ(group->connectedNodeIx(0)->name(), "cloneSct");
    EXPECT_EQ(xs(group->connectedNodeIx(0)), (std::vector<float> {0.0f, 2.0f, 4.0f})) << "particles 0, 2, 4";
    EXPECT_EQ(xs(group->connectedNodeIx(1)), (std::vector<float> {1.0f, 3.0f})) << "particles 1, 3";
    // Half the radius on every axis.
    ASSERT_GT(group->connectedNodeIx(0)->getMatrixArray(A_TRANSFORMS).size, 0u);
    EXPECT_FLOAT_EQ(group->connectedNodeIx(0)->getMatrixArray(A_TRANSFORMS).data[0].m[0].x, 1.0f);

    // Without the library the emitter yields no particles.
    HostSetLibraryPresent(XPARTICLES_LIBRARY_ID, false);
    doc->SetTime(BaseTime(1.0));
    runPass({emitter});
    HostSetLibraryPresent(XPARTICLES_LIBRARY_ID, true);
    EXPECT_EQ(sourceGroup(0)->connectedNodeIx(0)->getMatrixArray(A_TRANSFORMS).size, 0u);
}

TEST_F(ParticleSourceTest, ARemovedSourceLeavesAndTheOthersMoveDown)
{
    SceneBuilder scene(doc);
    scene.xpEmitter("First", {XPEmitterObject::HostParticle()}).xpEmitter("Second", {XPEmitterObject::HostParticle()});
    BaseObject* first = scene.objectNamed("First");
    BaseObject* second = scene.objectNamed("Second");
    makeSource(first, {});
    makeSource(second, {});
    runPass({first, second});
    ASSERT_EQ(particles()->getInt(A_PIN_COUNT), 2);
    ApiNode* secondOutput = particles()->connectedNodeIx(1);
    // The default sphere stands in for missing clones.
    ASSERT_NE(sourceGroup(0), nullptr);
    EXPECT_STREQ(sourceGroup(0)->connectedNodeIx(0)->name(), "BaseSct");

    first->Remove();
    BaseObject::Free(first);
    runPass({second});
    EXPECT_EQ(manager.getCount(), 1);
    EXPECT_EQ(particles()->getInt(A_PIN_COUNT), 1);
    EXPECT_EQ(particles()->connectedNodeIx(0), secondOutput);
}

TEST_F(ParticleSourceTest, AMotionRangeIsCutAtItsSampleLimit)
{
    SceneBuilder scene(doc);
    scene.xpEmitter("Emitter", {XPEmitterObject::HostParticle()});
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    BaseObject* emitter = scene.objectNamed("Emitter");
    makeSource(emitter, {});
    // A shutter of 30 seconds at 30 frames a second spans 900 frames.
    RVLLIVE->shutterTime = 30.0;
    runPass({emitter}, 1);
    EXPECT_EQ(manager.sampleCount, kMaxParticleSamples);
    const std::vector<std::string> lines = HostState::get().consoleLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Particle motion", 0) == 0 && l.find("is cut at 500 samples") != std::string::npos; }), 1);
    ApiTimeSampling times;
    size_t perElement = 0;
    ApiArray<Zizuza::Matrix<float>> m;
    sourceGroup(0)->connectedNodeIx(0)->getAnim(A_TRANSFORMS, times, perElement, m);
    EXPECT_EQ(times.sampleCount, size_t(kMaxParticleSamples));
    EXPECT_EQ(m.size, size_t(kMaxParticleSamples)) << "one matrix per sample for the one particle";
}

TEST_F(ParticleSourceTest, FluidVoxelsBecomeInstancesScaledByTheirValue)
{
    // Two cells of 4 on each axis; only the first voxel holds a value.
    std::vector<Float32> density(8, 0.0f);
    density[0] = 2.0f;
    SceneBuilder scene(doc);
    scene.fluid("Fluid", 2, 2, 2, 4.0, {{"density", density}});
    BaseObject* fluid = scene.objectNamed("Fluid");
    fluid->SetParameter(DescID(1089), GeData(Int32(1097)), DESCFLAGS_SET_0);
    // Spacing 4 in engine units: the tag's value times 100 times the export scale.
    makeSource(fluid, {}, 4.0);
    runPass({fluid});
    ApiNode* scatter = sourceGroup(0)->connectedNodeIx(0);
    ASSERT_NE(scatter, nullptr);
    const ApiArray<Zizuza::Matrix<float>> m = scatter->getMatrixArray(A_TRANSFORMS);
    ASSERT_EQ(m.size, 1u);
    EXPECT_NEAR(m.data[0].m[0].x, 0.08f, 1e-6f);
    EXPECT_NEAR(m.data[0].m[2].z, 0.08f, 1e-6f) << "the z scale is not negated";
    EXPECT_NEAR(m.data[0].m[2].w, -0.02f, 1e-6f) << "the voxel centre, z negated";

    // Without the library: no box, no samples, no instances.
    HostSetLibraryPresent(TFD_LIBRARY_ID, false);
    doc->SetTime(BaseTime(1.0));
    runPass({fluid});
    HostSetLibraryPresent(TFD_LIBRARY_ID, true);
    EXPECT_EQ(sourceGroup(0)->connectedNodeIx(0)->getMatrixArray(A_TRANSFORMS).size, 0u);

    // A spacing of 0 samples nothing and says so once.
    fluid->GetTag(ID_ZIZUZA_OBJECT_TAG)->SetParameter(DescID(1300), GeData(0.0), DESCFLAGS_SET_0);
    runPass({fluid});
    EXPECT_EQ(sourceGroup(0)->connectedNodeIx(0)->getMatrixArray(A_TRANSFORMS).size, 0u);
    EXPECT_EQ(consoleCount("Fluid Fluid: a spacing of 0 samples nothing"), 1);
}

} // namespace plugintest
