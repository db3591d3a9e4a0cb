#include <gtest/gtest.h>

#include "core/MyPrefs.h"
#include "materials/MaterialTestSupport.h"

namespace plugintest {

using Zizuza::ApiNode;

class TextureMakersTest : public MaterialEngineTest
{
protected:
    bool statusHas(const std::string& line) const
    {
        const std::vector<std::string> lines = session->statusLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// A mix of exactly 1 is the texture itself; anything else mixes the colour in with three new
// nodes recorded in the link.
TEST_F(TextureMakersTest, MixingATextureWithAColour)
{
    ApiNode* texture = manager->makers.makeFloatTexture(link, String("tex"), 7, 0.25);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->type(), NT_TEX_FLOAT);
    EXPECT_FLOAT_EQ(texture->getFloat(A_VALUE), 0.25f);
    EXPECT_EQ(link->nodes[0].index, 7);
    EXPECT_EQ(link->nodes[0].hostNode, nullptr);

    EXPECT_EQ(manager->makers.mixTextureAndColor(link, String("dif"), 2100, texture, 1.0, Vector64(1, 0, 0)), texture);
    EXPECT_EQ(link->nodes.GetCount(), 1);
    ApiNode* mix = manager->makers.mixTextureAndColor(link, String("dif"), 2100, texture, 0.999, Vector64(1, 0, 0));
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->type(), NT_TEX_MIX);
    EXPECT_EQ(link->nodes.GetCount(), 4);
    EXPECT_EQ(mix->inputNode(P_TEXTURE2), texture);
    ASSERT_NE(mix->inputNode(P_TEXTURE1), nullptr);
    EXPECT_EQ(mix->inputNode(P_TEXTURE1)->type(), NT_TEX_RGB);
    EXPECT_FLOAT_EQ(mix->inputNode(P_TEXTURE1)->getFloat3(A_VALUE).x, 1.0f);
    EXPECT_FLOAT_EQ(mix->inputNode(P_AMOUNT)->getFloat(A_VALUE), 0.999f);
    EXPECT_EQ(manager->makers.makeFloatTexture(nullptr, String(), 0, 1.0), nullptr);
    EXPECT_EQ(manager->makers.makeRGBSpectrumTexture(nullptr, String(), 0, Vector64()), nullptr);
}

// Values owned by pins: a float node, a float texture, and a colour on the link's material
// node that is recorded and kept only when made with an index.
TEST_F(TextureMakersTest, PinsOwnTheirValues)
{
    ApiNode* specular = ApiNode::create(NT_MAT_SPECULAR, *root, true);
    manager->makers.makeFloatInternal(specular, P_INDEX, 1.7);
    EXPECT_FLOAT_EQ(specular->getPinFloat(P_INDEX), 1.7f);
    EXPECT_EQ(specular->inputNode(P_INDEX)->type(), NT_FLOAT);
    ApiNode* diffuse = ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    ApiNode* roughness = manager->makers.makeFloatTexInternal(diffuse, P_ROUGHNESS, 0.3);
    ASSERT_NE(roughness, nullptr);
    EXPECT_EQ(diffuse->inputNode(P_ROUGHNESS), roughness);
    EXPECT_FALSE(roughness->graphOwned());
    EXPECT_EQ(manager->makers.makeFloatTexInternal(nullptr, P_ROUGHNESS, 0.3), nullptr);
    EXPECT_EQ(link->nodes.GetCount(), 0);

    link->materialNode = diffuse;
    ApiNode* colour = manager->makers.makeRGBInternal(link, P_DIFFUSE, 2100, Vector64(0, 1, 0));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(diffuse->inputNode(P_DIFFUSE), colour);
    ASSERT_EQ(link->nodes.GetCount(), 1);
    EXPECT_EQ(link->nodes[0].keep, 1);
    EXPECT_EQ(link->nodes[0].index, 2100);
    ASSERT_NE(manager->makers.makeRGBInternal(link, P_DIFFUSE, Vector64(0, 0, 1)), nullptr);
    EXPECT_EQ(link->nodes.GetCount(), 1) << "without an index nothing is recorded";
    EXPECT_FLOAT_EQ(diffuse->inputNode(P_DIFFUSE)->getFloat3(A_VALUE).z, 1.0f);
}

// An image texture of the bitmap shader at a material's parameter: the file is reported and
// given to the engine, found or not; a non-bitmap shader gives nothing.
TEST_F(TextureMakersTest, ImageTexturesOfBitmapShaders)
{
    rvlPrefs->texturePower = 0.6;
    Material* standard = Material::Alloc();
    doc->InsertMaterial(standard);
    addShader(standard, 8000, Xcolor);
    const size_t owned = ownedCount();
    EXPECT_EQ(manager->makers.makeImageTexture(link, standard, String("img"), 8000, 0), nullptr);
    EXPECT_EQ(ownedCount(), owned);

    const Filename missing = session->root() + Filename("tex") + Filename("gone.png");
    addShader(standard, 8006, Xbitmap, [&](BaseContainer& bc) { bc.SetFilename(1000, missing); });
    ApiNode* image = manager->makers.makeImageTexture(link, standard, String("img"), 8006, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type(), NT_TEX_IMAGE);
    EXPECT_TRUE(statusHas("Zizuza:FILE NOT FOUND " + missing.GetString().GetStdString()));
    EXPECT_FLOAT_EQ(image->inputNode(P_POWER)->getFloat(A_VALUE), 0.6f);
    EXPECT_EQ(link->getNodeLink(image)->index, 8006);
}

// The colour channel of a standard material: its shader mixed with the colour, or the colour
// times its brightness.
TEST_F(TextureMakersTest, TheStandardMaterialsColourChannel)
{
    Material* standard = Material::Alloc();
    doc->InsertMaterial(standard);
    BaseContainer* bc = standard->GetDataInstance();
    bc->SetVector(2100, Vector64(0.5, 0.25, 0.0));
    bc->SetFloat(2101, 2.0);
    ApiNode* plain = manager->makeC4DdiffuseNode(standard, link);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->type(), NT_TEX_RGB);
    EXPECT_FLOAT_EQ(plain->getFloat3(A_VALUE).x, 1.0f);
    EXPECT_FLOAT_EQ(plain->getFloat3(A_VALUE).y, 0.5f);

    addShader(standard, 8000, ID_FLOAT_TEXTURE);
    EXPECT_EQ(manager->makeC4DdiffuseNode(standard, link)->type(), NT_TEX_FLOAT) << "mix 1: the shader alone";
    bc->SetFloat(2102, 0.5);
    ApiNode* mixed = manager->makeC4DdiffuseNode(standard, link);
    ASSERT_NE(mixed, nullptr);
    ASSERT_EQ(mixed->type(), NT_TEX_MIX);
    EXPECT_FLOAT_EQ(mixed->inputNode(P_TEXTURE1)->getFloat3(A_VALUE).x, 0.5f) << "the colour without its brightness";
}

} // namespace plugintest
