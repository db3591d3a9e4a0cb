#include "shaders/TextureCompilers.h"

#include <gtest/gtest.h>

#include "nodetypes/ProjectionNode.h"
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

// Each input of a combining texture in its own word: a node of its own on every pin, so that
// two inputs that changed places show.
TEST_F(TextureCompilersTest, CombiningTexturesPutEachInputInItsOwnWord)
{
    ShaderSystem system;
    struct Case
    {
        NodeType type;
        std::vector<std::pair<PinId, int>> inputs;
    };
    const Case cases[] = {
        {NT_TEX_MIX, {{P_AMOUNT, 1}, {P_TEXTURE1, 2}, {P_TEXTURE2, 3}}},
        {NT_TEX_COSINEMIX, {{P_AMOUNT, 1}, {P_TEXTURE1, 2}, {P_TEXTURE2, 3}}},
        {NT_TEX_MULTIPLY, {{P_TEXTURE1, 2}, {P_TEXTURE2, 3}}},
        {NT_TEX_CLAMP, {{P_INPUT, 1}, {P_MIN, 2}, {P_MAX, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Node* node = make(c.type);
        float grey = 0.1f;
        for (const auto& input : c.inputs)
        {
            setColour(*put(*node, input.first, NT_TEX_RGB), grey, grey, grey);
            grey += 0.2f;
        }
        const uint16_t index = system.compileTexture(node, N);
        for (const auto& [pin, word] : c.inputs)
        {
            const ShaderInfo* input = system.findInfo(held(*node, pin));
            ASSERT_NE(input, nullptr) << "pin " << pin;
            EXPECT_EQ(system.wordAt(index, word), input->index) << "pin " << pin;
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
            EXPECT_EQ(system.wordAt(words[size_t(w)], 0), 401) << w;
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
    EXPECT_EQ(system.wordAt(index, 2), system.wordAt(index, 3));
    EXPECT_EQ(system.compileTexture(colour, N), system.wordAt(index, 2));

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
    EXPECT_FLOAT_EQ(system.vec4At(system.wordAt(index, 1)).y, 0.5f);
}

TEST_F(TextureCompilersTest, ProceduralTexturesLayTheirOperandsOut)
{
    // What each word holds: T texture, O texture or none, V value, P projection, F field, - none.
    struct Case
    {
        NodeType type;
        uint16_t code;
        const char* words;
    };
    const Case cases[] = {
        {NT_TEX_TURBULENCE, 150, "OTTPVFV"}, {NT_TEX_SINEWAVE, 151, "PT-----"},  {NT_TEX_TRIANGLEWAVE, 152, "PT-----"},
        {NT_TEX_SAWWAVE, 153, "PT-----"},    {NT_TEX_CHECKS, 154, "P------"},    {NT_TEX_MARBLE, 156, "OTTPVT-"},
        {NT_TEX_RGFRACTAL, 157, "OTTPV--"},  {NT_TEX_DIRT, 607, "VVVFV--"},      {NT_TEX_RANDOMCOLOR, 608, "V------"},
        {NT_TEX_NOISE, 159, "FVPVFVV"},      {NT_TEX_SIDE, 160, "F------"},
    };
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = make(c.type);
        const uint16_t index = system.compileTexture(node, N);
        const Words words = shaderTest::entryWords(system, index);
        EXPECT_EQ(words[0], c.code) << c.type;
        for (int w = 1; w < 8; ++w)
        {
            const uint16_t word = words[size_t(w)];
            switch (c.words[w - 1])
            {
            case '-': EXPECT_EQ(word, N) << c.type << " word " << w; break;
            case 'F': EXPECT_NE(word, N) << c.type << " word " << w; break;
            case 'V': EXPECT_EQ(system.wordAt(word, 0), 401) << c.type << " word " << w; break;
            case 'P':
                // The projection entry is the first one after a texture's own entry that its
                // operands did not take.
                EXPECT_GT(word, index) << c.type;
                EXPECT_EQ(system.wordAt(word, 0), PROJECTION_OBJECT_SPACE) << c.type;
                break;
            default: EXPECT_GT(word, index) << c.type << " word " << w; break;
            }
        }
        // On a material the whole program passes the validator.
        Node* material = make(NT_MAT_DIFFUSE);
        material->pin(P_DIFFUSE).connectTo(node, 0);
        system.addMaterialSlot(material, nullptr);
        EXPECT_EQ(faultsOf(system), std::vector<std::string>()) << c.type;
    }
}

TEST_F(TextureCompilersTest, TurbulenceFlagsShareWordSixWithTheReservedBits)
{
    struct Case
    {
        bool turbulence;
        bool invert;
        uint16_t word;
    };
    const Case cases[] = {{false, true, 0xFFFE}, {true, true, 0xFFFF}, {false, false, 0xFFFC}, {true, false, 0xFFFD}};
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = make(NT_TEX_TURBULENCE);
        node->pin(P_TURBULENCE).writeBool(c.turbulence, 0);
        node->pin(P_INVERT).writeBool(c.invert, 0);
        const uint16_t index = system.compileTexture(node, N);
        EXPECT_EQ(system.wordAt(index, 6), c.word);
        // Toggling invert moves bit 1 only.
        setBool(*held(*node, P_INVERT), !c.invert);
        system.update(2);
        EXPECT_EQ(system.wordAt(index, 6), c.word ^ 0x0002);
    }
}

TEST_F(TextureCompilersTest, OffsetDefaultsAndNoiseType)
{
    ShaderSystem system;
    Node* sine = make(NT_TEX_SINEWAVE);
    Node* turbulence = make(NT_TEX_TURBULENCE);
    clearPin(*sine, P_OFFSET);
    clearPin(*turbulence, P_OFFSET);
    EXPECT_EQ(system.wordAt(system.compileTexture(sine, N), 2), system.defaults().texture);
    EXPECT_EQ(system.wordAt(system.compileTexture(turbulence, N), 1), N);

    Node* noise = make(NT_TEX_NOISE);
    noise->pin(P_NOISE_TYPE).writeInt(3, 0);
    EXPECT_EQ(system.wordAt(system.compileTexture(noise, N), 1), 3) << "Chips";
}
