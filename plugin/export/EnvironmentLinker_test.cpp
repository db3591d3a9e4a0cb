/*
 * Runs the environment linker against a started engine and reads the outcome back from the render
 * target's P_ENVIRONMENT pin. Both tests build a scene, hand its document to the fixture through
 * exportDefaults, link a sun or a sky and call update before they look at the pin. The linker and
 * the live controller are globals, so the fixture puts them back after each test.
 */
#include "export/EnvironmentLinker.h"

#include <gtest/gtest.h>

#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using namespace Zizuza;

class EnvironmentLinkerTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
    }
    void TearDown() override
    {
        // The linker holds plain pointers to scene objects and engine nodes, so it forgets them
        // before the document is freed below.
        if (envLinker != nullptr)
            envLinker->reset();
        RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0);
        BaseDocument::Free(doc_);
    }

    // The engine's defaults for the document, and the linker on it.
    void exportDefaults(BaseDocument* doc)
    {
        doc_ = doc;
        RVLLIVE->setDocument(doc_, doc_);
        RVLLIVE->liveExport.ResetAndInit(true);
        ASSERT_NE(RVLLIVE->renderTarget, nullptr);
    }

    BaseDocument* doc_ = nullptr;
};

TEST_F(EnvironmentLinkerTest, RemovingTheSunReconnectsTheTextureEnvironment)
{
    SceneBuilder scene;
    scene.light("Sun", LIGHT_TYPE_DISTANT);
    BaseObject* sun = scene.objectNamed("Sun");
    exportDefaults(scene.release());
    ApiNode* target = RVLLIVE->renderTarget;

    envLinker->setSunObject(sun);
    envLinker->update(false, target);
    ApiNode* daylight = target->inputNode(P_ENVIRONMENT);
    ASSERT_NE(daylight, nullptr);
    EXPECT_EQ(daylight->type(), NT_ENV_DAYLIGHT);
    const Vec3<float> direction = daylight->getPinFloat3(P_SUN_DIR);
    EXPECT_FLOAT_EQ(direction.z, 1.0f) << "the light's z axis, x and y negated";

    envLinker->setSunObject(nullptr);
    envLinker->update(false, target);
    ApiNode* texture = target->inputNode(P_ENVIRONMENT);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->type(), NT_ENV_TEXTURE);
    ApiNodeArray daylights;
    // The pin check above would also pass if the daylight node were merely disconnected; the
    // search of the root graph shows that none is left.
    ApiProjectManager::rootNodeGraph()->findNodes(NT_ENV_DAYLIGHT, daylights, true);
    EXPECT_EQ(daylights.size(), 0u) << "the daylight environment is destroyed";
}

TEST_F(EnvironmentLinkerTest, TheSkysTextureOffsetsTurnTheEnvironment)
{
    SceneBuilder scene;
    scene.material("Sky").object(Osky, "Sky", BaseContainer()).tag(texture("Sky"));
    BaseObject* sky = scene.objectNamed("Sky");
    static_cast<Material*>(scene.materialNamed("Sky"))->SetChannelState(0, true);
    BaseTag* tag = sky->GetTag(Ttexture);
    ASSERT_NE(tag, nullptr);
    tag->GetDataInstance()->SetFloat(TEXTURETAG_OFFSETX, 0.25);
    tag->GetDataInstance()->SetFloat(TEXTURETAG_OFFSETY, 0.0);
    exportDefaults(scene.release());

    envLinker->setSkyObject(sky);
    envLinker->update(false, RVLLIVE->renderTarget);
    ApiNode* environment = RVLLIVE->renderTarget->inputNode(P_ENVIRONMENT);
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->type(), NT_ENV_TEXTURE);
    EXPECT_EQ(envLinker->skyOffset, Vector64(0.25, 0.0, 0.0));
    const Vec2<float> rotation = skyRotation(envLinker->skyOffset);
    // A quarter offset is a quarter turn: 0.25 x 6.28318 = 1.570795. The tolerance is narrower
    // than the distance to pi/2 (about 1.3e-6), so a turn constant with more digits would fail
    // here.
    EXPECT_NEAR(rotation.x, 1.570795f, 1e-6f);
    EXPECT_FLOAT_EQ(rotation.y, 0.0f);
    EXPECT_NE(environment->inputNode(P_TEXTURE), nullptr) << "the sky material's colour";
}

} // namespace plugintest
