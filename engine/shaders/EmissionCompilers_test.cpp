#include "shaders/EmissionCompilers.h"

#include <gtest/gtest.h>

#include "shaders/ShaderTestSupport.h"

using EmissionCompilersTest = shaderTest::ShaderTest;
using shaderTest::N;
using shaderTest::Words;

TEST_F(EmissionCompilersTest, CodeWordCarriesKindNormalizeAndIllumination)
{
    struct Case
    {
        NodeType type;
        bool normalize;
        bool illumination;
        uint16_t word0;
    };
    const Case cases[] = {
        {NT_EMIS_BLACKBODY, true, true, 7},
        {NT_EMIS_BLACKBODY, false, false, 1},
        {NT_EMIS_BLACKBODY, false, true, 5},
        {NT_EMIS_TEXTURE, false, true, 0xFFFE},
        {NT_EMIS_TEXTURE, false, false, 0xFFFA},
    };
    ShaderSystem system;
    for (const Case& c : cases)
    {
        Node* diffuse = make(NT_MAT_DIFFUSE);
        Node* emission = put(*diffuse, P_EMISSION, c.type);
        if (c.type == NT_EMIS_BLACKBODY)
            emission->pin(P_NORMALIZE).writeBool(c.normalize, 0);
        emission->pin(P_ILLUMINATION).writeBool(c.illumination, 0);
        emission->pin(P_LIGHT_PASS_ID).writeInt(3, 0);
        system.addMaterialSlot(diffuse, nullptr);
        const uint16_t material = system.materialSlotList().back().index;
        const uint16_t index = system.wordAt(material, 4);
        ASSERT_EQ(index, system.findInfo(emission)->index);
        EXPECT_NE(system.wordAt(material, 0) & 0x400, 0);
        const Words words = shaderTest::entryWords(system, index);
        EXPECT_EQ(words[0], c.word0);
        EXPECT_EQ(system.wordAt(words[1], 0), 401);
        EXPECT_EQ(system.wordAt(words[2], 0) != N, true);
        EXPECT_EQ(system.wordAt(words[3], 0) != N, true);
        if (c.type == NT_EMIS_BLACKBODY)
            EXPECT_FLOAT_EQ(system.floatAt(system.wordAt(words[4], 1)), 6500.0f);
        else
            EXPECT_EQ(words[4], N);
        EXPECT_EQ(words[5], 3);
        EXPECT_EQ(words[6], N);
        EXPECT_EQ(words[7], N);
    }
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(EmissionCompilersTest, DisplacementEditsReachTheMaterialRecord)
{
    ShaderSystem system;
    shaderTest::RecordingShaderObserver observer;
    system.setObserver(&observer);
    Node* diffuse = make(NT_MAT_DIFFUSE);
    Node* displacement = put(*diffuse, P_DISPLACEMENT, NT_DISPLACEMENT);
    // A float texture has no transform pin: nothing is bound there and nothing is logged.
    put(*displacement, P_TEXTURE, NT_TEX_FLOAT);
    system.addMaterialSlot(diffuse, nullptr);
    EXPECT_EQ(system.wordAt(system.findInfo(displacement)->index, 0), 800);

    setFloat(*held(*displacement, P_AMOUNT), 2.0f);
    system.update(5);
    // Not enabled before and after: nothing to report, but the edit ran through.
    EXPECT_TRUE(observer.slots.empty());
    EXPECT_EQ(system.changeLevel(), 5u);
    EXPECT_FALSE(system.fullRecompilePending());
}
