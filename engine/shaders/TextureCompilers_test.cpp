#include "shaders/TextureCompilers.h"

#include <gtest/gtest.h>

#include "shaders/ShaderTestSupport.h"

using TextureCompilersTest = shaderTest::ShaderTest;
using shaderTest::N;
using shaderTest::Words;

TEST_F(TextureCompilersTest, CombiningTexturesFillTheirOperandsInOrder)
{
    ShaderSystem system;
    const uint16_t texture = system.defaults().texture;
    struct Case
    {
        NodeType type;
        uint16_t code;
        std::vector<int> textureWords;
    };
    const Case cases[] = {
        {NT_TEX_MIX, 601, {1, 2, 3}},      {NT_TEX_COSINEMIX, 603, {1, 2, 3}},
        {NT_TEX_MULTIPLY, 602, {2, 3}},    {NT_TEX_CLAMP, 604, {1, 2, 3}},
        {NT_TEX_INVERT, 155, {2}},         {NT_TEX_GAUSSIANSPECTRUM, 100, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        Node* node = make(c.type);
        const uint16_t index = system.compileTexture(node, N);
        const Words words = shaderTest::entryWords(system, index);
        EXPECT_EQ(words[0], c.code) << c.type;
        for (int w = 1; w < 8; ++w)
        {
            const bool used = std::find(c.textureWords.begin(), c.textureWords.end(), w) != c.textureWords.end();
            if (!used)
                EXPECT_EQ(words[size_t(w)], N) << c.type << " word " << w;
            else
                // An operand entry follows its texture, or the pin owns nothing and gets the default.
                EXPECT_TRUE(words[size_t(w)] > index || words[size_t(w)] == texture) << c.type << " word " << w;
        }
    }
}

TEST_F(TextureCompilersTest, ColourCorrectionWritesInvertAndValues)
{
    ShaderSystem system;
    for (bool invert : {true, false})
    {
        Node* node = make(NT_TEX_COLORCORRECTION);
        node->pin(P_INVERT).writeBool(invert, 0);
        const Words words = shaderTest::entryWords(system, system.compileTexture(node, N));
        EXPECT_EQ(words[0], 158);
        EXPECT_EQ(words[1], invert ? 1 : 0);
        for (int w = 4; w < 8; ++w)
            EXPECT_EQ(system.word(words[size_t(w)], 0), 401) << w;
    }
}

TEST_F(TextureCompilersTest, SharedNodesCompileOnceAndOtherTypesKeepTheFirstDefault)
{
    ShaderSystem system;
    Node* colour = make(NT_TEX_RGB);
    Node* mix = make(NT_TEX_MIX);
    mix->pin(P_TEXTURE1).connectTo(colour, 0);
    mix->pin(P_TEXTURE2).connectTo(colour, 0);
    const uint16_t index = system.compileTexture(mix, N);
    EXPECT_EQ(system.word(index, 2), system.word(index, 3));
    EXPECT_EQ(system.compileTexture(colour, N), system.word(index, 2));

    // Two float textures of equal value keep two values; one node used twice keeps one.
    Node* a = make(NT_TEX_FLOAT);
    Node* b = make(NT_TEX_FLOAT);
    const size_t floats = system.floatCount();
    system.compileTexture(a, N);
    system.compileTexture(b, N);
    system.compileTexture(a, N);
    EXPECT_EQ(system.floatCount(), floats + 2);

    Node* notATexture = make(NT_MAT_DIFFUSE);
    EXPECT_EQ(system.compileTexture(notATexture, 17), 17);
    EXPECT_EQ(system.compileTexture(notATexture, 23), 17);
    EXPECT_EQ(system.compileTexture(nullptr, 23), 23);
}

TEST_F(TextureCompilersTest, RgbEditRewritesItsColourOnly)
{
    ShaderSystem system;
    Node* colour = make(NT_TEX_RGB);
    const uint16_t index = system.compileTexture(colour, N);
    const size_t entries = system.entryCount();
    setColour(*colour, 0.25f, 0.5f, 0.75f);
    system.update(3);
    EXPECT_EQ(system.entryCount(), entries);
    EXPECT_FLOAT_EQ(system.vec4At(system.word(index, 1)).y, 0.5f);
}
