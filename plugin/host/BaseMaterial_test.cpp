/*
 * Builds materials with SceneBuilder and checks that channels, reflectance layers and layer-shader
 * layers find their shaders, in the material and in a clone of it. The long test works in stages
 * that share one material, and the links set in the middle are what the clone checks at the end
 * rely on. A second test covers the selected paint texture.
 */
#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

TEST_F(HostTest, StandardMaterialChannelsLayersAndLayerShaders)
{
    SceneBuilder b(session->newDocument());
    // The noise shader is nested inside the layer shader, so it is found in that shader's own list
    // and not in the material's.
    b.material("Standard").shader(8000, Xcolor).shader(8006, Xlayer).beginShader().shader(1, Xnoise).endShader();
    auto* mat = static_cast<Material*>(b.materialNamed("Standard"));
    BaseShader* colour = mat->GetFirstShader();
    auto* layers = static_cast<LayerShader*>(colour->GetNext());
    ASSERT_EQ(layers->GetType(), Xlayer);
    BaseShader* noise = layers->GetFirstShader();
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->GetType(), Xnoise);

    struct Case
    {
        Int32 channel;
        BaseShader* shader;
    };
    // Luminance has a link parameter with nothing in it, while specular has no link parameter at
    // all; both must give a channel with a null shader.
    const Case cases[] = {{CHANNEL_COLOR, colour}, {CHANNEL_BUMP, layers}, {CHANNEL_LUMINANCE, nullptr}, {CHANNEL_SPECULAR, nullptr}};
    for (const Case& c : cases)
    {
        BaseChannel* channel = mat->GetChannel(c.channel);
        ASSERT_NE(channel, nullptr) << c.channel;
        EXPECT_EQ(channel->GetShader(), c.shader) << c.channel;
        // Linking a shader does not switch its channel on.
        EXPECT_FALSE(mat->GetChannelState(c.channel));
    }
    // One past CHANNEL_NORMAL, the last channel at 13.
    EXPECT_EQ(mat->GetChannel(14), nullptr);
    EXPECT_EQ(mat->GetChannel(-1), nullptr);
    mat->SetChannelState(CHANNEL_COLOR, true);
    EXPECT_TRUE(mat->GetChannelState(CHANNEL_COLOR));
    BaseContainer offset;
    offset.SetFloat(1003, 0.25);
    mat->GetChannel(CHANNEL_COLOR)->SetData(offset);
    // The channel is fetched again, and the value comes back from the material's container.
    EXPECT_EQ(mat->GetChannel(CHANNEL_COLOR)->GetData().GetFloat(1003), 0.25);
    b.material("Other", Mhair);
    EXPECT_EQ(b.materialNamed("Other")->GetChannel(CHANNEL_COLOR), nullptr);

    // Reflectance layers keep their parameters in the material, from their data id on.
    EXPECT_EQ(mat->GetReflectionLayerIndex(0), nullptr);
    ReflectionLayer* first = mat->AddReflectionLayer();
    ASSERT_NE(first, nullptr);
    ReflectionLayer* second = mat->AddReflectionLayer();
    EXPECT_NE(first->GetDataID(), second->GetDataID());
    // The first layer's pointer must survive the second add.
    EXPECT_EQ(mat->GetReflectionLayerIndex(0), first);
    // The first layer's data id is 100000, so this link lies at entry 100067, where the clone is
    // checked below.
    mat->GetDataInstance()->SetLink(first->GetDataID() + 67, noise);

    // Layers of the layer shader: a shader layer links its shader at 2002.
    EXPECT_EQ(layers->GetFirstLayer(), nullptr);
    BaseContainer link;
    link.SetLink(LAYER_S_PARAM_SHADER_LINK, noise);
    // The image layer goes in first, so the checks below cover layer order as well as type.
    layers->HostAddLayer(TypeImage, BaseContainer());
    layers->HostAddLayer(TypeShader, link);
    LayerShaderLayer* layer = layers->GetFirstLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetType(), TypeImage);
    GeData value;
    // An image layer has no shader link, so the read must fail, not give an empty link.
    EXPECT_FALSE(layer->GetParameter(LAYER_S_PARAM_SHADER_LINK, value));
    layer = layer->GetNext();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetType(), TypeShader);
    ASSERT_TRUE(layer->GetParameter(LAYER_S_PARAM_SHADER_LINK, value));
    EXPECT_EQ(value.GetLink(b.document()), noise);
    EXPECT_EQ(layer->GetNext(), nullptr);

    // A copy of the material has its own layers and links, pointing at the copied shaders.
    auto* copy = static_cast<Material*>(mat->GetClone(COPYFLAGS_0, nullptr));
    // Shaders keep their order in the clone, so the layer shader is again second.
    auto* copiedLayers = static_cast<LayerShader*>(copy->GetFirstShader()->GetNext());
    ASSERT_NE(copy->GetReflectionLayerIndex(1), nullptr);
    // The link must lead to the clone's own noise shader, not the original's. It is read with a
    // null document because the clone has not been inserted into one.
    EXPECT_EQ(copy->GetDataInstance()->GetLink(copy->GetReflectionLayerIndex(0)->GetDataID() + 67, nullptr), copiedLayers->GetFirstShader());
    ASSERT_NE(copiedLayers->GetFirstLayer(), nullptr);
    ASSERT_TRUE(copiedLayers->GetFirstLayer()->GetNext()->GetParameter(LAYER_S_PARAM_SHADER_LINK, value));
    EXPECT_EQ(value.GetLink(nullptr), copiedLayers->GetFirstShader());
    EXPECT_EQ(copy->GetChannel(CHANNEL_BUMP)->GetShader(), copiedLayers);
    // The clone belongs to no document, so the test has to free it.
    BaseMaterial::Free(copy);
}

// The painted texture is the host's selection, and a session starts without one.
TEST_F(HostTest, ThePaintedTextureIsTheSelectedFile)
{
    EXPECT_EQ(PaintTexture::GetSelectedTexture(), nullptr);
    const Filename file = session->root() + Filename("tex") + Filename("wood.png");
    PaintTexture::HostSelect(file);
    ASSERT_NE(PaintTexture::GetSelectedTexture(), nullptr);
    EXPECT_EQ(PaintTexture::GetSelectedTexture()->GetFilename().GetString(), file.GetString());
    // Selecting an empty file name clears the selection.
    PaintTexture::HostSelect(Filename());
    EXPECT_EQ(PaintTexture::GetSelectedTexture(), nullptr);
}

} // namespace hosttest
