#include "src/pluginObjectTag.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class ObjectTagTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerTagsAndScatter());
        doc = session->newDocument();
    }

    BaseList2D* linked(BaseList2D* node, Int32 id) const { return node->GetDataInstance()->GetLink(id, doc); }
    static Int32 shaderCount(BaseList2D* node)
    {
        Int32 n = 0;
        for (BaseShader* s = node->GetFirstShader(); s != nullptr; s = s->GetNext())
            ++n;
        return n;
    }

    BaseDocument* doc = nullptr;
};

// The groups shown fit the object the tag sits on: particle sources show the settings of their
// particle mode, splines and lines their spline settings, every other object (or none) the
// settings for other objects.
TEST_F(ObjectTagTest, TheGroupsFitTheObject)
{
    SceneBuilder scene(doc);
    scene.box("Box", Vector64(100, 100, 100)).spline("Spline", {Vector64(0, 0, 0), Vector64(0, 100, 0)}).emitter("Emitter", 3, Vector64(10, 0, 0), Vector64());
    const struct
    {
        const char* what;
        const char* object;  // null: the tag sits on nothing
        Int32 mode;
        std::vector<Int32> shown, hidden;
    } cases[] = {
        {"polygon object", "Box", 0, {1320}, {1317, 1321}},
        {"spline", "Spline", 0, {1320, 1321}, {1317}},
        {"emitter, mode 0", "Emitter", 0, {1317}, {1318, 1319, 1320, 1321}},
        {"emitter, instances", "Emitter", 1, {1317, 1318}, {1319, 1320}},
        {"emitter, volume", "Emitter", 2, {1317, 1319}, {1318, 1320}},
        {"no object", nullptr, 0, {1320}, {1317, 1321}},
    };
    for (const auto& c : cases)
    {
        BaseTag* tag = c.object != nullptr ? scene.objectNamed(c.object)->MakeTag(ID_ZIZUZA_OBJECT_TAG) : BaseTag::Alloc(ID_ZIZUZA_OBJECT_TAG);
        ASSERT_NE(tag, nullptr) << c.what;
        session->setParameter(tag, DescID(1295), GeData(c.mode));
        std::unique_ptr<Description> d = session->showDescription(tag);
        for (Int32 id : c.shown)
            EXPECT_FALSE(d->HostIsHidden(DescID(id))) << c.what << " shows " << id;
        for (Int32 id : c.hidden)
            EXPECT_TRUE(d->HostIsHidden(DescID(id))) << c.what << " hides " << id;
        if (c.object != nullptr)
            scene.objectNamed(c.object)->KillTag(ID_ZIZUZA_OBJECT_TAG);
        else
            BaseTag::Free(tag);
    }
}

// The first showing on a fluid container sets up its volume: mode 2, grey absorption and
// scattering, a fiery emission of power 10, density 10 and the container's size; a second
// showing changes nothing, and a container whose tag links an absorption already gets none.
TEST_F(ObjectTagTest, AFluidContainerGetsItsVolumeOnce)
{
    BaseContainer size;
    size.SetFloat(1219, 7.0);
    SceneBuilder scene(doc);
    scene.object(Otfdcontainer, "Fluid", size).object(Otfdcontainer, "Prepared", size);
    BaseTag* tag = scene.objectNamed("Fluid")->MakeTag(ID_ZIZUZA_OBJECT_TAG);
    ASSERT_NE(tag, nullptr);
    session->showDescription(tag);
    const BaseContainer* bc = tag->GetDataInstance();
    EXPECT_EQ(bc->GetInt32(1295), 2);
    EXPECT_EQ(bc->GetFloat(1300), 7.0);
    EXPECT_EQ(bc->GetFloat(1299), 10.0);
    BaseList2D* absorption = linked(tag, 1296);
    BaseList2D* scattering = linked(tag, 1297);
    BaseList2D* emission = linked(tag, 1298);
    ASSERT_TRUE(absorption && scattering && emission);
    EXPECT_EQ(absorption->GetDataInstance()->GetVector(RGBSPECTRUM_COLOR), Vector64(0.1));
    EXPECT_EQ(scattering->GetDataInstance()->GetVector(RGBSPECTRUM_COLOR), Vector64(0.3));
    EXPECT_EQ(emission->GetType(), ID_TEXTURE_EMISSION);
    EXPECT_EQ(emission->GetDataInstance()->GetFloat(2171), 10.0);
    BaseList2D* fire = linked(emission, 2170);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->GetDataInstance()->GetVector(RGBSPECTRUM_COLOR), Vector64(0.164063, 0.023438, 0.001362));
    EXPECT_EQ(shaderCount(tag), 3);
    std::unique_ptr<Description> d = session->showDescription(tag);
    EXPECT_EQ(linked(tag, 1296), absorption);
    EXPECT_EQ(shaderCount(tag), 3);
    EXPECT_FALSE(d->HostIsHidden(DescID(1319)));

    BaseTag* prepared = BaseTag::Alloc(ID_ZIZUZA_OBJECT_TAG);
    BaseShader* own = BaseShader::Alloc(Xcolor);
    prepared->InsertShader(own);
    prepared->GetDataInstance()->SetLink(1296, own);
    scene.objectNamed("Prepared")->InsertTag(prepared);
    session->showDescription(prepared);
    EXPECT_EQ(linked(prepared, 1296), own);
    EXPECT_EQ(prepared->GetDataInstance()->GetDataPointer(1295), nullptr);
    EXPECT_EQ(shaderCount(prepared), 1);
}

} // namespace plugintest
