#include "export/meshdata.h"

#include <gtest/gtest.h>

#include <cmath>

#include "export/ExportTestSupport.h"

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

namespace plugintest {

using exporttest::float3s;
using exporttest::texts;

// The sphere of the light shapes: radius 0.5 times the scale, 48 segments around (24 down, the
// pole rows triangles); setDataToZizuza writes it unchanged with the one material name.
TEST_F(ExportEngineTest, MeshDataCachesAPrimitiveOnce)
{
    MeshData sphere;
    ASSERT_TRUE(sphere.make(Osphere, 0.04));
    EXPECT_EQ(sphere.arrays.polygonOffset, 48 * 24);
    EXPECT_EQ(sphere.arrays.triangleCount, 2 * (48 * 24 - 2 * 48) + 2 * 48);
    Float32 farthest = 0.0f;
    for (Int64 i = 0; i < sphere.arrays.vertexOffset; ++i)
    {
        const auto& v = sphere.arrays.vertices[i];
        farthest = std::max(farthest, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    }
    EXPECT_NEAR(farthest, 0.02f, 1e-7);

    Zizuza::ApiNode* mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *root, true);
    sphere.setDataToZizuza(mesh, nullptr);
    const auto sent = float3s(mesh, A_VERTICES);
    ASSERT_EQ(Int64(sent.size()), sphere.arrays.vertexOffset);
    EXPECT_EQ(sent[7].x, sphere.arrays.vertices[7].x);
    EXPECT_EQ(sent[7].z, sphere.arrays.vertices[7].z);
    EXPECT_EQ(texts(mesh, A_MATERIAL_NAMES), (std::vector<std::string> {"lightmat"}));
    EXPECT_EQ(mesh->connectedNodeIx(0), nullptr) << "no material, no connection";

    // Scale 2 and a size object of (1, 0.5, 3): x times 2, y times 1, z times 6.
    BaseObject* size = BaseObject::Alloc(Onull);
    size->GetDataInstance()->SetFloat(100010, 1.0);
    size->GetDataInstance()->SetFloat(100011, 0.5);
    size->GetDataInstance()->SetFloat(100012, 3.0);
    sphere.sendDataToZizuza(size, mesh, matManager->defaultMaterial, 2.0);
    BaseList2D::Free(size);
    const auto scaled = float3s(mesh, A_VERTICES);
    EXPECT_FLOAT_EQ(scaled[7].x, 2.0f * sphere.arrays.vertices[7].x);
    EXPECT_FLOAT_EQ(scaled[7].y, sphere.arrays.vertices[7].y);
    EXPECT_FLOAT_EQ(scaled[7].z, 6.0f * sphere.arrays.vertices[7].z);
    EXPECT_EQ(mesh->connectedNodeIx(0), matManager->defaultMaterial);
}

// UVWs go in as they are with v flipped; a type without polygons leaves the record empty, and
// make says so.
TEST_F(PluginTest, MeshDataFlipsVAndReportsAnEmptyCache)
{
    SceneBuilder scene(session->newDocument());
    scene.polygon("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {CPolygon(0, 1, 2)});
    BaseObject* tri = scene.objectNamed("Tri");
    UVWTag* uvw = UVWTag::Alloc(1);
    uvw->GetDataAddressW()[0] = UVWStruct {{0.25, 0.75, 0}, {0.5, 0.5, 0}, {0, 0, 0}, {}};
    tri->InsertTag(uvw);
    scene.tag(texture("none"));
    MeshData data;
    ASSERT_TRUE(data.genAndCachePolygons(tri, tri->GetTag(Ttexture), 1.0f));
    // Corner a is emitted last.
    EXPECT_FLOAT_EQ(data.arrays.uvws[2].x, 0.25f);
    EXPECT_FLOAT_EQ(data.arrays.uvws[2].y, 0.25f);
    EXPECT_EQ(data.arrays.polyMaterialIndices[0], 0);

    MeshData none;
    EXPECT_FALSE(none.make(Onull, 1.0));
    EXPECT_TRUE(none.empty());
}

} // namespace plugintest
