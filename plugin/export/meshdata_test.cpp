#include "export/meshdata.h"

#include <gtest/gtest.h>

#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// A UVW texture tag uses the first UVW tag after it on its object, going round to the first
// tag; a tag of another object uses the object's first UVW tag. Neither is the map's to free.
// Another projection generates a UVW tag that the map owns and frees.
TEST_F(PluginTest, TheUvwMapFindsOrGeneratesTheTagsCoordinates)
{
    SceneBuilder scene(session->newDocument());
    scene.null("Parent").begin().box("Box", Vector64(10, 10, 10)).end();
    auto* box = static_cast<PolygonObject*>(scene.objectNamed("Box"));
    UVWTag* first = UVWTag::Alloc(box->GetPolygonCount());
    UVWTag* second = UVWTag::Alloc(box->GetPolygonCount());
    TextureTag* texture = TextureTag::Alloc();
    texture->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
    box->InsertTag(first);
    box->InsertTag(second, first);
    box->InsertTag(texture, second);
    const struct
    {
        const char* what;
        BaseTag* after;  // the texture tag goes after this one (null: first)
        UVWTag* expected;
    } cases[] = {{"after both, going round", second, first}, {"between them", first, second}, {"first", nullptr, first}};
    for (const auto& c : cases)
    {
        texture->Remove();
        box->InsertTag(texture, c.after);
        myUVWTexMap map(texture, Matrix64());
        map.init(box, box->GetMg(), nullptr);
        EXPECT_EQ(map.uvwTag(), c.expected) << c.what;
        EXPECT_FALSE(map.owned()) << c.what;
    }
    TextureTag* onParent = TextureTag::Alloc();
    onParent->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
    scene.objectNamed("Parent")->InsertTag(onParent);
    {
        myUVWTexMap map(onParent, Matrix64());
        map.init(box, box->GetMg(), nullptr);
        EXPECT_EQ(map.uvwTag(), first);
    }
    onParent->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, 2);
    {
        myUVWTexMap map(onParent, scene.objectNamed("Parent")->GetMg());
        map.init(box, box->GetMg(), nullptr);
        ASSERT_NE(map.uvwTag(), nullptr);
        EXPECT_TRUE(map.owned());
        EXPECT_EQ(map.uvwTag()->GetDataCount(), box->GetPolygonCount());
        EXPECT_EQ(map.uvwTag()->GetObject(), nullptr) << "generated, not on the object";
        map.finish();
        EXPECT_FALSE(map.owned());
        EXPECT_EQ(map.uvwTag(), nullptr);
    }
    myUVWTexMap none(nullptr, Matrix64());
    none.init(box, box->GetMg(), nullptr);
    EXPECT_EQ(none.uvwTag(), nullptr);
}

} // namespace plugintest
