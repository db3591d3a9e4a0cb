// Particle sources as the user makes them: the host's emitter, the plug-in's scatter object and
// a source in volume mode, each in a document whose render the user starts; checked on the
// engine's graph the render start built.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "PluginTagIds.h"
#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "export/ExportIds.h"
#include "export/updatemanager.h"
#include "live/zizuzaLive.h"
#include "src/pluginScatterObject.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using namespace Zizuza;

// Defined beside the scene export's tests: the render start as the start controls post it.
bool startAndWait(PluginEngineTest& test, HostSession& session, Int32 viewportOnly);

namespace particlescenes {

// The row r of an engine matrix as four numbers.
std::vector<float> row(const Zizuza::Matrix<float>& m, int r)
{
    const float* p = &m.m[r].x;
    return {p[0], p[1], p[2], p[3]};
}

void expectRowsNear(const Zizuza::Matrix<float>& got, const std::vector<std::vector<float>>& want)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(row(got, r)[size_t(c)], want[size_t(r)][size_t(c)], 1e-5f) << "row " << r << " column " << c;
}

} // namespace particlescenes

using namespace particlescenes;

class ParticleSceneTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        rvlPrefs->allMovable = true;
        doc = session->openScene("box-room");
        ASSERT_NE(doc, nullptr);
        doc->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_XRES, 32);
        doc->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_YRES, 24);
    }

    // The plug-in's object tag on op in the particle mode (1 instanced, 2 volume).
    BaseTag* sourceTag(BaseObject* op, Int32 mode)
    {
        BaseTag* tag = op->MakeTag(ID_ZIZUZA_OBJECT_TAG);
        if (tag != nullptr)
            tag->SetParameter(DescID(OBJECTTAG_PARTICLE_MODE), GeData(mode), DESCFLAGS_SET_0);
        return tag;
    }

    bool start()
    {
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        return startAndWait(*this, *session, 1);
    }

    // The "SctGroup" of the source at the particles group's input.
    static ApiNode* sourceGroup(Int32 input)
    {
        ApiNode* main = mainGroupOf(RVLLIVE->renderTarget);
        ApiNode* particles = main != nullptr ? main->connectedNodeIx(MAIN_GROUP_PARTICLES) : nullptr;
        ApiNode* output = particles != nullptr ? particles->connectedNodeIx(unsigned(input)) : nullptr;
        return output != nullptr ? output->connectedNode(P_INPUT) : nullptr;
    }
    static std::vector<Zizuza::Matrix<float>> transforms(ApiNode* scatter)
    {
        const ApiArray<Zizuza::Matrix<float>> m = scatter->getMatrixArray(A_TRANSFORMS);
        return std::vector<Zizuza::Matrix<float>>(m.data, m.data + m.size);
    }

    BaseDocument* doc = nullptr;
};

// The host's emitter with its particle tag, in particle mode: every living particle is a small
// sphere of size 0.02 at the particle's place, z negated, at the export scale.
TEST_F(ParticleSceneTest, TheHostEmittersParticlesPlaceSmallSpheres)
{
    SceneBuilder scene(doc);
    scene.emitter("Emitter", 3, Vector64(100, 0, 50), Vector64()).at(Vector64(0, 200, 0));
    sourceTag(scene.objectNamed("Emitter"), 1);
    ASSERT_TRUE(start());
    ApiNode* group = sourceGroup(0);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->name(), "SctGroup");
    ASSERT_EQ(group->getInt(A_PIN_COUNT), 1);
    ApiNode* sphere = group->connectedNodeIx(0);
    ASSERT_NE(sphere, nullptr);
    EXPECT_STREQ(sphere->name(), "BaseSct");
    const auto placed = transforms(sphere);
    ASSERT_EQ(placed.size(), 3u);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        SCOPED_TRACE("particle " + std::to_string(i));
        const float k = float(i);
        expectRowsNear(placed[i], {{0.02f, 0, 0, k}, {0, 0.02f, 0, 2.0f}, {0, 0, -0.02f, -0.5f * k}});
    }
}

// The plug-in's scatter object on a cube with two children: the scatter node of each child
// places that child's instances, each matrix in engine space (the third row negated, the
// offset at the export scale).
TEST_F(ParticleSceneTest, TheScatterObjectPlacesEachChildsInstances)
{
    SceneBuilder scene(doc);
    BaseContainer size;
    size.SetVector(PRIM_CUBE_LEN, Vector64(60, 40, 20));
    scene.object(Ocube, "Surface", size).at(Vector64(30, 20, 10));
    scene.object(ID_INSTANCER_OBJECT, "Scatter");
    BaseObject* scatter = scene.last();
    scene.begin();
    scene.box("Child A", Vector64(2, 2, 2)).box("Child B", Vector64(3, 3, 3));
    scene.end();
    session->setParameter(scatter, DescID(10002), GeData(Int32(2)));
    session->setParameter(scatter, DescID(10000), GeData(static_cast<BaseList2D*>(scene.objectNamed("Surface"))));
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    auto* data = scatter->GetNodeData<InstancerObject>();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->cloneKindCount(), 2);
    ASSERT_GT(data->instancesOfKind(0).size() + data->instancesOfKind(1).size(), 0u);
    ASSERT_TRUE(start());

    ApiNode* group = sourceGroup(0);
    ASSERT_NE(group, nullptr);
    const float s = float(sceneScale);
    for (Int32 kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE("kind " + std::to_string(kind));
        ApiNode* node = group->connectedNodeIx(unsigned(kind));
        ASSERT_NE(node, nullptr);
        const auto placed = transforms(node);
        const std::vector<Matrix64>& wanted = data->instancesOfKind(kind);
        ASSERT_EQ(placed.size(), wanted.size());
        for (size_t i = 0; i < placed.size(); ++i)
        {
            const Matrix64& m = wanted[i];
            expectRowsNear(placed[i], {{float(m.v1.x), float(m.v2.x), float(m.v3.x), float(m.off.x) * s},
                                       {float(m.v1.y), float(m.v2.y), float(m.v3.y), float(m.off.y) * s},
                                       {-float(m.v1.z), -float(m.v2.z), -float(m.v3.z), -float(m.off.z) * s}});
        }
    }
}

// A fluid container in volume mode, started: its tag asks for an absorption shader (an rgb
// spectrum), a phase direction and a density.
class VolumeSourceTest : public ParticleSceneTest
{
protected:
    BaseTag* startVolumeSource()
    {
        SceneBuilder scene(doc);
        scene.fluid("Fluid", 2, 2, 2, 4.0, {{"density", std::vector<Float32>(8, 1.0f)}});
        BaseTag* tag = sourceTag(scene.objectNamed("Fluid"), PARTICLE_MODE_VOLUME);
        if (tag == nullptr)
            return nullptr;
        BaseShader* colour = BaseShader::Alloc(ID_RGB_SPECTRUM);
        if (colour == nullptr)
            return nullptr;
        colour->GetDataInstance()->SetVector(1200, Vector64(0.25, 0.5, 0.75));
        tag->InsertShader(colour);
        tag->SetParameter(DescID(OBJECTTAG_ABSORPTION), GeData(static_cast<BaseList2D*>(colour)), DESCFLAGS_SET_0);
        tag->SetParameter(DescID(OBJECTTAG_DENSITY), GeData(3.5), DESCFLAGS_SET_0);
        tag->SetParameter(DescID(OBJECTTAG_PHASE), GeData(0.25), DESCFLAGS_SET_0);
        return start() ? tag : nullptr;
    }

    // Every "Medium" graph of the scene.
    static size_t mediumGraphs()
    {
        ApiItemArray found;
        ApiProjectManager::rootNodeGraph()->findItemsByName("Medium", found, true);
        return found.size();
    }

    // The density of the source's medium, or -1 while it has none (or more than one).
    static float mediumDensity()
    {
        ApiNode* group = sourceGroup(0);
        ApiNodeGraph* sourceGraph = group != nullptr ? group->graphOwner() : nullptr;
        if (sourceGraph == nullptr)
            return -1.0f;
        ApiItemArray graphs;
        sourceGraph->findItemsByName("Medium", graphs, false);
        if (graphs.size() != 1 || !graphs.get(0)->isGraph())
            return -1.0f;
        ApiNodeArray media;
        graphs.get(0)->toGraph()->findNodes(NT_MED_SCATTERING, media, false);
        return media.size() == 1 ? media.get(0)->getPinFloat(P_SCALE) : -1.0f;
    }

    // The source's graph holds one "Medium" graph: a scattering medium behind its output linker,
    // the converted absorption shader, a Schlick phase with the tag's direction and the density.
    static void expectMedium(float density)
    {
        ApiNode* group = sourceGroup(0);
        ASSERT_NE(group, nullptr);
        ApiNodeGraph* sourceGraph = group->graphOwner();
        ASSERT_NE(sourceGraph, nullptr);
        ApiItemArray graphs;
        sourceGraph->findItemsByName("Medium", graphs, false);
        ASSERT_EQ(graphs.size(), 1u);
        ASSERT_TRUE(graphs.get(0)->isGraph());
        ApiNodeGraph* graph = graphs.get(0)->toGraph();
        ApiNodeArray media, outputs;
        graph->findNodes(NT_MED_SCATTERING, media, false);
        graph->findNodes(NT_OUT_MEDIUM, outputs, false);
        ASSERT_EQ(media.size(), 1u);
        ASSERT_EQ(outputs.size(), 1u);
        ApiNode* medium = media.get(0);
        EXPECT_EQ(outputs.get(0)->connectedNode(P_INPUT), medium);
        ApiNode* absorption = medium->connectedNode(P_ABSORPTION);
        ASSERT_NE(absorption, nullptr);
        EXPECT_TRUE(absorption->graphOwned()) << "the converted shader, not the pin's own value";
        const Vec3<float> rgb = absorption->getFloat3(A_VALUE);
        EXPECT_TRUE(rgb.x == 0.25f && rgb.y == 0.5f && rgb.z == 0.75f) << rgb.x << " " << rgb.y << " " << rgb.z;
        ApiNode* scattering = medium->connectedNode(P_SCATTERING);
        EXPECT_TRUE(scattering == nullptr || !scattering->graphOwned()) << "no scattering shader";
        ApiNode* phase = medium->inputNode(P_PHASE);
        ASSERT_NE(phase, nullptr);
        EXPECT_EQ(phase->type(), NT_PHASE_SCHLICK);
        EXPECT_FLOAT_EQ(phase->getPinFloat(P_SCATTERING_DIRECTION), 0.25f);
        EXPECT_FLOAT_EQ(medium->getPinFloat(P_SCALE), density);
    }
};

// A fluid container in volume mode gets its "Medium" graph at the start.
TEST_F(VolumeSourceTest, AVolumeModeSourceGetsItsMedium)
{
    ASSERT_NE(startVolumeSource(), nullptr);
    EXPECT_EQ(mediumGraphs(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectMedium(3.5f));
}

// Each new density rebuilds the medium in place of the old one. The second edit comes with the
// checks long bound to the user's document, so no first look of theirs regenerates the source
// for it.
TEST_F(VolumeSourceTest, EachNewDensityReplacesTheMedium)
{
    BaseTag* tag = startVolumeSource();
    ASSERT_NE(tag, nullptr);
    for (const double density : {1.5, 0.75})
    {
        SCOPED_TRACE(density);
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_CHANGE, tag);
        session->setParameter(tag, DescID(OBJECTTAG_DENSITY), GeData(density));
        doc->EndUndo();
        EventAdd();
        // The medium is connected to no render input, so the engine's change level need not
        // move: the medium's own pin shows the edit.
        ASSERT_TRUE(waitFor([&] { return sendThread->isFree() && mediumDensity() == float(density); }))
            << "the edit never reached the engine: density " << mediumDensity();
        EXPECT_EQ(mediumGraphs(), 1u) << "the old medium is gone";
        ASSERT_NO_FATAL_FAILURE(expectMedium(float(density)));
    }
}

} // namespace plugintest
