#include "core/MaterialHousekeeping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/PluginTestFixture.h"

namespace plugintest {

// A point on a surface facing up, seen from above; lights as the host's render lists them.
class IlluminationTest : public PluginTest
{
protected:
    void SetUp() override
    {
        vd = VolumeData::Alloc();
        hit = RayObject::Alloc();
        hit->link = BaseObject::Alloc(Onull);
        vd->op = hit;
        vd->bumpn = vd->orign = vd->n = Vector64(0, 1, 0);
        vd->ray.v = Vector64(0, -1, 0);
        vd->cosc = 1.0;
    }
    void TearDown() override
    {
        BaseObject* object = hit->link;
        BaseObject::Free(object);
        RayObject::Free(hit);
        VolumeData::Free(vd);
    }

    // A light at the distance 4 whose direction makes the angle (in degrees) with the normal.
    static RayLight at(Float degrees)
    {
        RayLight light;
        const Float a = degrees * PI / 180.0;
        light.m.off = Vector64(std::sin(a), std::cos(a), 0.0) * 4.0;
        return light;
    }

    VolumeData* vd = nullptr;
    RayObject* hit = nullptr;
};

TEST_F(IlluminationTest, DiffuseAndSpecularLightOfEachKind)
{
    ObjectRestriction specularOnly;
    specularOnly.entries.push_back(ObjectRestriction::Entry {hit->link, true, false});
    struct Case
    {
        const char* what;
        RayLight light;
        Float cosc;
        Vector64 diffuse, specular;
    };
    std::vector<Case> cases;
    cases.push_back({"along the normal", at(0), 1.0, Vector64(1), Vector64(1)});
    cases.push_back({"at 60 degrees", at(60), 1.0, Vector64(0.5), Vector64(std::pow(0.5, 5.0))});
    RayLight contrast = at(60);
    contrast.contrast = 2.0;
    cases.push_back({"contrast 2 at 60 degrees", contrast, 1.0, Vector64(0.25), Vector64(std::pow(0.5, 5.0))});
    RayLight red = at(0);
    red.color = Vector64(1, 0, 0);
    cases.push_back({"a red light", red, 1.0, Vector64(1, 0, 0), Vector64(1, 0, 0)});
    RayLight noDiffuse = at(0);
    noDiffuse.nodiffuse = true;
    cases.push_back({"diffuse switched off", noDiffuse, 1.0, Vector64(), Vector64(1)});
    RayLight noSpecular = at(0);
    noSpecular.nospecular = true;
    cases.push_back({"specular switched off", noSpecular, 1.0, Vector64(1), Vector64()});
    RayLight restricted = at(0);
    restricted.lr = &specularOnly;
    cases.push_back({"restricted to specular on the object", restricted, 1.0, Vector64(), Vector64(1)});
    cases.push_back({"seen from behind", at(0), -1.0, Vector64(), Vector64(1)});
    RayLight ambient;
    ambient.ambient = true;
    ambient.color = Vector64(0.1, 0.2, 0.3);
    cases.push_back({"ambient", ambient, 1.0, Vector64(0.1, 0.2, 0.3), Vector64()});
    RayLight area = at(0);
    area.type = RT_LT_AREA;
    cases.push_back({"an area light", area, 1.0, Vector64(1), Vector64(1)});
    RayLight onThePoint;  // its light vector is zero: it reaches nothing
    cases.push_back({"on the point", onThePoint, 1.0, Vector64(), Vector64()});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vd->lights = {c.light};
        vd->cosc = c.cosc;
        Vector64 d(-1), s(-1);
        vd->IlluminanceSimple(&d, &s, 5.0, SimpleIllumModel, nullptr);
        EXPECT_NEAR((d - c.diffuse).GetLength(), 0.0, 1e-9);
        EXPECT_NEAR((s - c.specular).GetLength(), 0.0, 1e-9);
    }
    vd->lights = {at(0), at(60), ambient};
    Vector64 d, s;
    vd->IlluminanceSimple(&d, &s, 5.0, SimpleIllumModel, nullptr);
    EXPECT_NEAR((d - Vector64(1.6, 1.7, 1.8)).GetLength(), 0.0, 1e-9) << "the lights add up";
}

// The host's renderer shades the main material: colour x (diffuse + ambient) + specular.
TEST_F(IlluminationTest, TheMainMaterialsSurfaceForTheHostsRenderer)
{
    ASSERT_TRUE(registerMaterialsAndShaders());
    BaseMaterial* material = makeNode<BaseMaterial>(1029501);
    ASSERT_NE(material, nullptr);
    material->GetDataInstance()->SetVector(2515, Vector64(0.5, 0.25, 1.0));
    auto* data = material->GetNodeData<MaterialData>();
    InitRenderStruct irs;
    ASSERT_EQ(data->InitRender(material, irs), INITRENDERRESULT_OK);
    vd->lights = {at(60)};
    vd->ambient = Vector64(0.1);
    VolumeMultipass passes;
    passes.diffuse = {Vector64(1.0)};
    passes.specular = {Vector64(2.0)};
    vd->multipass = &passes;
    data->CalcSurface(material, vd);
    const Vector64 a(0.5, 0.25, 1.0);
    EXPECT_NEAR((vd->col - (a * Vector64(0.6) + Vector64(std::pow(0.5, 5.0)))).GetLength(), 0.0, 1e-9);
    EXPECT_EQ(passes.materialColor, a);
    EXPECT_EQ(passes.materialSpecularColor, Vector64(1.0));
    EXPECT_EQ(passes.materialSpecular, 0.4);
    EXPECT_NEAR((passes.ambient - a * 0.1).GetLength(), 0.0, 1e-12);
    EXPECT_EQ(passes.diffuse[0], a);
    EXPECT_EQ(passes.specular[0], Vector64(2.0));
    vd->multipass = nullptr;
    BaseMaterial::Free(material);
}

TEST_F(PluginTest, ContainerRangesAreCopiedWithBothEnds)
{
    BaseContainer from, to;
    for (Int32 id : {2999, 3000, 3500, 4000, 4001})
        from.SetInt32(id, id);
    to.SetString(3500, String("old"));
    to.SetInt32(10, 1);
    EXPECT_TRUE(copyBaseContainer(&from, &to, 3000, 4000));
    EXPECT_EQ(to.GetDataPointer(2999), nullptr);
    EXPECT_EQ(to.GetInt32(3000), 3000);
    EXPECT_EQ(to.GetInt32(3500), 3500) << "an entry there is overwritten";
    EXPECT_EQ(to.GetInt32(4000), 4000);
    EXPECT_EQ(to.GetDataPointer(4001), nullptr);
    EXPECT_EQ(to.GetInt32(10), 1);
    EXPECT_FALSE(copyBaseContainer(nullptr, &to, 0, 1));
    EXPECT_FALSE(copyBaseContainer(&from, nullptr, 0, 1));
}

} // namespace plugintest
