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

} // namespace plugintest
