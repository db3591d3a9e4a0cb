#include "live/LiveUpdateChecks.h"

#include <gtest/gtest.h>

#include "live/zizuzaLive.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// Defined beside the image object's tests: a background object showing a small picture.
bool addBackdrop(HostSession& session, BaseDocument* doc);

// Defined beside the scene export's tests: the render start as the start controls post it.
bool startAndWait(PluginEngineTest& test, HostSession& session, Int32 viewportOnly);

class OtherChecksTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
    }
};

TEST_F(OtherChecksTest, TheBackgroundImageFollowsItsObject)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder(doc).renderSize(32, 24);
    ASSERT_TRUE(addBackdrop(*session, doc));
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));

    EXPECT_NE(RVLLIVE->liveUpdateChecks.checkOtherUpdates(doc) & UPDATEFLAG_BITMAPS, 0);
    EXPECT_EQ(RVLLIVE->backgroundLoaded, 1);
    EXPECT_EQ(RVLLIVE->foregroundLoaded, 0) << "no foreground object";
    // A few calls settle what the image took; then an unchanged scene reloads nothing.
    for (int i = 0; i < 4 && (RVLLIVE->liveUpdateChecks.checkOtherUpdates(doc) & UPDATEFLAG_BITMAPS) != 0; ++i)
    {
    }
    EXPECT_EQ(RVLLIVE->liveUpdateChecks.checkOtherUpdates(doc) & UPDATEFLAG_BITMAPS, 0);

    BaseObject* backdrop = doc->GetFirstObject();
    backdrop->Remove();
    BaseObject::Free(backdrop);
    EXPECT_NE(RVLLIVE->liveUpdateChecks.checkOtherUpdates(doc) & UPDATEFLAG_BITMAPS, 0);
    EXPECT_EQ(RVLLIVE->backgroundLoaded, 0);
    EXPECT_EQ(RVLLIVE->background.object(), nullptr);
}

// The others' walk looks again only where something changed: a moved triangle costs one
// object's look, a moved area light and a new light are walked and found where they are.
TEST_F(OtherChecksTest, TheOthersWalkLooksOnlyWhereSomethingChanged)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    scene.renderSize(32, 24);
    for (int i = 0; i < 20; ++i)
        scene.polygon("Tri " + std::to_string(i), {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {CPolygon(0, 1, 2)}).at(Vector64(20.0 * i, 0, 0));
    scene.null("Lamps").begin().light("Panel", LIGHT_TYPE_AREA).at(Vector64(0, 300, 0)).end();
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    LiveUpdateChecks& checks = RVLLIVE->liveUpdateChecks;
    checks.checkOtherUpdates(doc);
    ASSERT_EQ(RVLLIVE->areaLights.GetCount(), 1);

    scene.objectNamed("Tri 7")->SetRelPos(Vector64(-50, 5, 0));
    checks.checkOtherUpdates(doc);
    EXPECT_EQ(checks.lastWalkVisits(), 1);
    ASSERT_EQ(RVLLIVE->areaLights.GetCount(), 1);

    scene.objectNamed("Lamps")->SetRelPos(Vector64(0, 0, 70));
    checks.checkOtherUpdates(doc);
    ASSERT_EQ(RVLLIVE->areaLights.GetCount(), 1);
    EXPECT_EQ(RVLLIVE->areaLights[0].matrix.off, Vector64(0, 300, 70));

    BaseObject* second = BaseObject::Alloc(Olight);
    second->SetParameter(DescID(LIGHT_TYPE), GeData(Int32(LIGHT_TYPE_AREA)), DESCFLAGS_SET_0);
    second->InsertUnderLast(scene.objectNamed("Tri 3"));
    checks.checkOtherUpdates(doc);
    EXPECT_EQ(RVLLIVE->areaLights.GetCount(), 2) << "a light below an object that held none";
}

} // namespace plugintest
