/*
 * Follows one ImageObject through the life of a background object: first load, shader edit, new
 * size, switched off and deleted. The fixture saves a small picture, builds a scene around it and
 * hands the object over, and the test then alternates isUpdated and reload as a user of the class
 * would. The steps share one image and build on each other, so their order matters.
 */
#include "live/ImageObject.h"

#include <gtest/gtest.h>

#include "HostMaterialIds.h"
#include "export/ExportIds.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// A background object whose material's colour shows a small picture in the sandbox.
bool addBackdrop(HostSession& session, BaseDocument* doc)
{
    AutoAlloc<BaseBitmap> picture;
    // The picture has to be on disk before reload runs, as it is read from this path and not from
    // memory.
    const Filename file = session.root() + Filename("backdrop.png");
    if (picture->Init(4, 4, 24) != IMAGERESULT_OK || picture->Save(file, FILTER_PNG, nullptr, SAVEBIT_0) != IMAGERESULT_OK)
        return false;
    BaseContainer bitmap;
    bitmap.SetFilename(BITMAP_FILE, file);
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
        // Needed before the first reload, which gives 0 for a size of zero. 8 x 6 differs from the
        // 4 x 4 picture, so the result shows the scaling.
        image.setSize(8, 6);
    }
    // Each call takes one thing it saw; a few calls settle an unchanged image.
    bool settles()
    {
        // Up to three calls take the dirty sum, the object and the material; the fourth then finds
        // nothing new.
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
    // A call to isUpdated does not clear a size mismatch, so the reload has to come before the
    // next settles.
    image.setSize(16, 12);
    EXPECT_EQ(image.isUpdated(0), 1) << "the render size no longer matches";
    ASSERT_EQ(image.reload(doc, 0), 1);
    ASSERT_TRUE(settles());

    // Render mode off gives no image; a deleted object leaves nothing to follow.
    backdrop->SetRenderMode(MODE_OFF);
    EXPECT_EQ(image.reload(doc, 1), 0);
    // Taken out of the document before it is freed, or the document would keep a pointer to a dead
    // object.
    backdrop->Remove();
    BaseObject::Free(backdrop);
    EXPECT_EQ(image.object(), nullptr);
    EXPECT_EQ(image.isUpdated(0), 1) << "the object went";
    EXPECT_EQ(image.reload(doc, 1), 0);
}

} // namespace plugintest
