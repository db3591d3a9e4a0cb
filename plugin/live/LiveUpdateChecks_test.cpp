#include <gtest/gtest.h>

#include "export/ExportIds.h"
#include "live/DirtyChecker.h"
#include "live/zizuzaLive.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class DirtyScanTest : public PluginTest
{
public:
    BaseDocument* doc = nullptr;
    DirtyChecker checker;

    void SetUp() override
    {
        doc = session->newDocument();
        SceneBuilder(doc)
            .box("First", Vector64(10, 10, 10))
            .null("Group")
            .begin()
            .box("Child", Vector64(5, 5, 5))
            .end()
            .light("Lamp", 0)
            .camera("Camera")
            .box("Last", Vector64(10, 10, 10));
        // The first scan sees every object as new.
        EXPECT_EQ(checker.checkScene(doc), UPDATEFLAG_GEOMETRY | UPDATEFLAG_OTHERS);
    }
    BaseObject* named(const char* name)
    {
        for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
            if (op->GetName() == String(name))
                return op;
        return nullptr;
    }
};

TEST_F(DirtyScanTest, EachEditGivesItsFlags)
{
    struct Case
    {
        const char* edit;
        std::function<void(DirtyScanTest&)> apply;
        Int32 flags;
    };
    const Case cases[] = {
        {"nothing", [](DirtyScanTest&) {}, 0},
        {"an object moved", [](DirtyScanTest& t) { t.named("Last")->SetRelPos(Vector64(0, 9, 0)); }, UPDATEFLAG_GEOMETRY},
        {"a light moved", [](DirtyScanTest& t) { t.named("Lamp")->SetRelPos(Vector64(0, 9, 0)); }, UPDATEFLAG_OTHERS},
        {"the camera moved", [](DirtyScanTest& t) { t.named("Camera")->SetRelPos(Vector64(0, 9, 0)); }, 0},
        {"a null object renamed: its child counts", [](DirtyScanTest& t) { t.named("Group")->SetName(String("Renamed")); }, UPDATEFLAG_GEOMETRY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.edit);
        c.apply(*this);
        EXPECT_EQ(checker.checkScene(doc), c.flags);
        EXPECT_EQ(checker.checkScene(doc), 0) << "a second scan of the same state";
    }
}

TEST_F(DirtyScanTest, DeletingTheFirstObjectChangesTheEntryCount)
{
    BaseObject* first = doc->GetFirstObject();
    first->Remove();
    BaseObject::Free(first);
    // Places are compared, not objects: the null now at place 0 counts as changed, and its child.
    EXPECT_NE(checker.checkScene(doc) & UPDATEFLAG_GEOMETRY, 0);
    ASSERT_EQ(checker.entries.GetCount(), 5);
    EXPECT_EQ(checker.entries[0].changed, 1);
    EXPECT_EQ(checker.entries[1].changed, 1);
    EXPECT_EQ(checker.checkScene(doc), 0);
}

// A background object whose material's colour shows a small picture in the sandbox.
bool addBackdrop(HostSession& session, BaseDocument* doc)
{
    AutoAlloc<BaseBitmap> picture;
    const Filename file = session.root() + Filename("backdrop.png");
    if (picture->Init(4, 4, 24) != IMAGERESULT_OK || picture->Save(file, FILTER_PNG, nullptr, SAVEBIT_0) != IMAGERESULT_OK)
        return false;
    BaseContainer bitmap;
    bitmap.SetFilename(BITMAPSHADER_FILENAME, file);
    SceneBuilder(doc).material("Backdrop").shader(8000, Xbitmap, bitmap).object(Obackground, "Background").tag(texture("Backdrop"));
    return doc->GetFirstObject() != nullptr;
}

class ImageObjectTest : public PluginTest
{
protected:
    BaseDocument* doc = nullptr;
    BaseObject* backdrop = nullptr;
    ImageObject image;

    void SetUp() override
    {
        doc = session->newDocument();
        ASSERT_TRUE(addBackdrop(*session, doc));
        backdrop = doc->GetFirstObject();
        image.setObject(backdrop);
        image.setSize(8, 6);
    }
    // Each call takes one thing it saw; a few calls settle an unchanged image.
    bool settles()
    {
        for (int i = 0; i < 4; ++i)
            if (image.isUpdated(0) == 0)
                return true;
        return false;
    }
};

TEST_F(ImageObjectTest, ReloadsForShaderSizeAndObjectChangesOnly)
{
    ASSERT_EQ(image.reload(doc, 1), 1);
    EXPECT_EQ(image.bitmap->GetBw(), 8);
    EXPECT_EQ(image.bitmap->GetBh(), 6);
    ASSERT_TRUE(settles());
    EXPECT_EQ(image.isUpdated(0), 0);

    doc->GetFirstMaterial()->GetFirstShader()->SetName(String("edited"));
    EXPECT_EQ(image.isUpdated(0), 1) << "the material's shader changed";
    ASSERT_TRUE(settles());
    image.setSize(16, 12);
    EXPECT_EQ(image.isUpdated(0), 1) << "the render size no longer matches";
    ASSERT_EQ(image.reload(doc, 0), 1);
    ASSERT_TRUE(settles());

    // Render mode off gives no image; a deleted object leaves nothing to follow.
    backdrop->SetRenderMode(MODE_OFF);
    EXPECT_EQ(image.reload(doc, 1), 0);
    backdrop->Remove();
    BaseObject::Free(backdrop);
    EXPECT_EQ(image.object(), nullptr);
    EXPECT_EQ(image.isUpdated(0), 1) << "the object went";
    EXPECT_EQ(image.reload(doc, 1), 0);
}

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
