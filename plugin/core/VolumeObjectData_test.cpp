#include "core/VolumeObjectData.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

class VolumeTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        // The fog volume type belongs to another plug-in; any object takes its parameters.
        fog = BaseObject::Alloc(Onull);
        doc->InsertObject(fog, nullptr, nullptr);
    }

    BaseDocument* doc = nullptr;
    BaseObject* fog = nullptr;
};

// A fog volume gets a grey absorption and scattering in place of what it linked, and density 10.
TEST_F(VolumeTest, NewFogVolumesGetTheirMedium)
{
    auto* old = makeNode<BaseShader>(ID_FLOAT_TEXTURE);
    fog->InsertShader(old);
    fog->GetDataInstance()->SetLink(10004, old);
    BaseLink oldLink;
    oldLink.SetLink(old);
    ASSERT_TRUE(VolumeObjectData::assignShaders(fog, 0));
    EXPECT_EQ(oldLink.ForceGetLink(), nullptr) << "replaced and freed";
    struct Medium
    {
        Int32 id;
        Float grey;
    };
    std::vector<GeListNode*> made;
    for (const Medium& m : {Medium {10004, 0.2}, Medium {10005, 0.65}})
    {
        BaseList2D* s = fog->GetDataInstance()->GetLink(m.id, doc);
        ASSERT_NE(s, nullptr) << m.id;
        EXPECT_EQ(s->GetType(), ID_RGB_SPECTRUM);
        EXPECT_EQ(s->GetDataInstance()->GetVector(RGBSPECTRUM_COLOR), Vector64(m.grey));
        made.push_back(s);
    }
    EXPECT_EQ(fog->GetFirstShader(), made[0]);
    EXPECT_EQ(fog->GetFirstShader()->GetNext(), made[1]);
    EXPECT_EQ(fog->GetDown(), nullptr) << "the shaders are no child objects";
    EXPECT_EQ(fog->GetDataInstance()->GetFloat(10007), 10.0);
    EXPECT_FALSE(VolumeObjectData::assignShaders(nullptr, 0));
}

// The sampler answers black until it holds a copy, and again once freed.
TEST_F(VolumeTest, TheShaderSamplerEvaluatesACopyOfTheShader)
{
    auto* spectrum = makeNode<BaseShader>(ID_RGB_SPECTRUM);
    fog->InsertShader(spectrum);
    spectrum->GetDataInstance()->SetVector(RGBSPECTRUM_COLOR, Vector64(0.1, 0.2, 0.3));
    CShader sampler;
    EXPECT_EQ(sampler.sample(0.5, 0.5), Vector64());
    ASSERT_TRUE(sampler.init(fog, spectrum));
    spectrum->GetDataInstance()->SetVector(RGBSPECTRUM_COLOR, Vector64(1.0));
    EXPECT_EQ(sampler.sample(0.5, 0.5), Vector64(0.1, 0.2, 0.3)) << "the copy keeps what init saw";
    EXPECT_EQ(sampler.doc, doc);
    EXPECT_TRUE(sampler.linear_workflow);
    sampler.free();
    EXPECT_FALSE(sampler.holdsCopy());
    EXPECT_EQ(sampler.sample(0.5, 0.5), Vector64());

    BaseObject* loose = BaseObject::Alloc(Onull);  // in no document
    EXPECT_FALSE(sampler.init(loose, spectrum));
    EXPECT_FALSE(sampler.init(fog, nullptr));
    EXPECT_FALSE(sampler.holdsCopy());
    BaseObject::Free(loose);
    // A second init replaces the first copy; the destructor frees the last.
    ASSERT_TRUE(sampler.init(fog, spectrum));
    ASSERT_TRUE(sampler.init(fog, spectrum));
    EXPECT_EQ(sampler.sample(0, 0), Vector64(1.0));
}

} // namespace plugintest
