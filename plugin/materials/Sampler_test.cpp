/*
 * Drives the sampler with a recording shader that writes its calls into a shared record. The
 * fixture sets up a document at two seconds and a standard material whose colour channel holds
 * that shader. One test walks through the Inits that must fail, the other follows start, sampling,
 * restart and end. The counts in the second test are running totals, so its blocks depend on their
 * order.
 */
#include "materials/Sampler.h"

#include <gtest/gtest.h>

#include "materials/MaterialTestSupport.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class SamplerTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        ASSERT_TRUE(registerRecordingShader());
        doc = session->newDocument();
        doc->SetFps(25);
        doc->SetTime(BaseTime(2.0));
        standard = Material::Alloc();
        doc->InsertMaterial(standard);
        shader = addShader(standard, 8000, kRecordingShader);
        ASSERT_NE(shader, nullptr);
    }

    BaseDocument* doc = nullptr;
    Material* standard = nullptr;
    BaseShader* shader = nullptr;
};

// Each failure has its code; only a shader that was asked to initialise is freed again.
TEST_F(SamplerTest, InitTellsWhatIsMissing)
{
    // This material stands for one without host channels: asking it for channel 0 must give
    // NO_CHANNEL rather than NO_SHADER.
    BaseMaterial* plugin = makeNode<BaseMaterial>(ID_ZIZUZA_MATERIAL);
    ASSERT_NE(plugin, nullptr) << "the plug-in's materials are not registered in this session";
    doc->InsertMaterial(plugin);
    // The container value makes this shader refuse its start. It sits in the bump channel, so the
    // table reaches it both directly and through CHANNEL_BUMP.
    BaseShader* refusing = addShader(standard, 8006, kRecordingShader, [](BaseContainer& bc) { bc.SetInt32(1, 1); });
    const struct
    {
        const char* what;
        std::function<Int32(Sampler&)> init;
        Int32 code;
        // Expected FreeRender calls over the sampler's whole life, its destructor included.
        Int32 frees;
    } cases[] = {
        {"channel 13", [&](Sampler& s) { return s.Init(standard, 13, 0.0, doc, nullptr); }, Sampler::NO_RECORD, 0},
        {"channel -1", [&](Sampler& s) { return s.Init(standard, -1, 0.0, doc, nullptr); }, Sampler::NO_RECORD, 0},
        {"no document", [&](Sampler& s) { return s.Init(standard, 0, 0.0, nullptr, nullptr); }, Sampler::NO_RECORD, 0},
        {"no material", [&](Sampler& s) { return s.Init(nullptr, 0, 0.0, doc, nullptr); }, Sampler::NO_RECORD, 0},
        {"no such channel", [&](Sampler& s) { return s.Init(plugin, 0, 0.0, doc, nullptr); }, Sampler::NO_CHANNEL, 0},
        {"no shader in the channel", [&](Sampler& s) { return s.Init(standard, CHANNEL_LUMINANCE, 0.0, doc, nullptr); }, Sampler::NO_SHADER, 0},
        {"no shader", [&](Sampler& s) { return s.Init(standard, nullptr, 0.0, doc); }, Sampler::NO_SHADER, 0},
        {"shader without document", [&](Sampler& s) { return s.Init(standard, shader, 0.0, nullptr); }, Sampler::NO_RECORD, 0},
        {"refused", [&](Sampler& s) { return s.Init(standard, refusing, 0.0, doc); }, Sampler::REFUSED, 1},
        {"refused in its channel", [&](Sampler& s) { return s.Init(standard, CHANNEL_BUMP, 0.0, doc, nullptr); }, Sampler::REFUSED, 1},
    };
    for (const auto& c : cases)
    {
        // The record is shared by all cases; without the reset the refused ones would add up and
        // the exact counts below would fail.
        shaderCalls() = ShaderCalls();
        {
            // The inner block destroys the sampler before the count is read, so a second
            // FreeRender from the destructor would show as 2 instead of 1.
            Sampler sampler;
            EXPECT_EQ(c.init(sampler), c.code) << c.what;
            EXPECT_EQ(sampler.SampleUV(Vector64(0.5, 0.5, 0.0), 0.0), Vector64()) << c.what << ": nothing to sample";
        }
        EXPECT_EQ(shaderCalls().frees, c.frees) << c.what << ": freed on refusal only, never again at the end";
    }
}

// The shader starts at the document's time with the sampler's own volume data, sees a pure UV
// lookup with no shading point, and is freed once when the sampler goes.
TEST_F(SamplerTest, AShaderSamplesAtUvWithTheDocumentsTime)
{
    {
        Sampler sampler;
        // The argument 7.0 differs from the document's 2.0, so the recorded start time shows which
        // of the two was used.
        ASSERT_EQ(sampler.Init(standard, shader, 7.0, doc), Sampler::READY);
        // A reference to the live record: the later checks through it see calls made after this
        // line.
        const ShaderCalls& c = shaderCalls();
        EXPECT_EQ(c.inits, 1);
        EXPECT_DOUBLE_EQ(c.initTime, 2.0) << "the document's time, not the argument";
        EXPECT_FALSE(c.initHostFlag);
        EXPECT_NE(c.initVolume, nullptr);
        // The z of 0.9 must not reach the shader; SampleUV passes on (0.75, 0.25, 0.0).
        const Vector64 uv(0.75, 0.25, 0.9);
        EXPECT_EQ(sampler.SampleUV(uv, 1.5), recordedColour(uv));
        EXPECT_EQ(c.lastPoint, Vector64(0.75, 0.25, 0.0)) << "z is always 0";
        EXPECT_FALSE(c.lastHadVolume);
        // Its records are its own: it starts again after sampling, ending the first start.
        ASSERT_EQ(sampler.Init(standard, CHANNEL_COLOR, 0.0, doc, nullptr), Sampler::READY);
        // The second Init ended the first start before making its own, hence one free against two
        // inits.
        EXPECT_EQ(c.frees, 1);
        EXPECT_EQ(c.inits, 2);
        EXPECT_EQ(sampler.SampleUV(uv, 0.0), recordedColour(uv));
        sampler.Free();
        // This call finds the flag already cleared, so the total stops at 2.
        sampler.Free();
        EXPECT_EQ(c.frees, 2);
    }
    EXPECT_EQ(shaderCalls().frees, 2) << "nothing left to free at the end";
    {
        Sampler sampler;
        // No Free() here: the destructor alone has to raise the total from 2 to 3.
        ASSERT_EQ(sampler.Init(standard, shader, 0.0, doc), Sampler::READY);
    }
    EXPECT_EQ(shaderCalls().frees, 3);

    // On an object: the shading point's object is it, with its points for a polygon object.
    SceneBuilder scene(doc);
    // Four points and one polygon: the count of 4 expected below is that of the points, which Init
    // copies from the polygon object into the hit record.
    scene.polygon("Quad", {Vector64(0, 0, 0), Vector64(1, 0, 0), Vector64(1, 1, 0), Vector64(0, 1, 0)}, {CPolygon(0, 1, 2, 3)});
    BaseObject* quad = doc->GetFirstObject();
    ASSERT_NE(quad, nullptr);
    Sampler sampler;
    ASSERT_EQ(sampler.Init(standard, CHANNEL_COLOR, 0.0, doc, quad), Sampler::READY);
    EXPECT_EQ(shaderCalls().initObject, quad);
    EXPECT_EQ(shaderCalls().initPoints, 4);
    EXPECT_EQ(shaderCalls().initObjectKind, 3);
}

} // namespace plugintest
