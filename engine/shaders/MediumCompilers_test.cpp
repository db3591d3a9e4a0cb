#include "shaders/MediumCompilers.h"

#include <gtest/gtest.h>

#include "shaders/ShaderTestSupport.h"

using MediumCompilersTest = shaderTest::ShaderTest;
using shaderTest::N;
using shaderTest::Words;

namespace mediumCompilersTest
{
// A specular material holding the medium, compiled as a slot; returns the medium's entry.
uint16_t compileInSpecular(ShaderSystem& system, Node& specular)
{
    system.addMaterialSlot(&specular, nullptr);
    return system.wordAt(system.wordAt(system.materialSlotList().back().index, 6), 0);
}
} // namespace mediumCompilersTest

TEST_F(MediumCompilersTest, ScatteringFlagsFollowAbsorptionWithoutRecompile)
{
    ShaderSystem system;
    Node* specular = make(NT_MAT_SPECULAR);
    Node* medium = put(*specular, P_MEDIUM, NT_MED_SCATTERING);
    Node* absorption = put(*medium, P_ABSORPTION, NT_TEX_RGB);
    setColour(*absorption, 0, 0, 0);
    setColour(*put(*medium, P_SCATTERING, NT_TEX_RGB), 0.5f, 0.5f, 0.5f);
    const uint16_t index = mediumCompilersTest::compileInSpecular(system, *specular);
    EXPECT_EQ(system.wordAt(index, 0), 2);
    const size_t entries = system.entryCount();

    setColour(*absorption, 0, 0, 0.1f);
    system.update(1);
    EXPECT_EQ(system.wordAt(index, 0), 3);
    EXPECT_EQ(system.entryCount(), entries);
    EXPECT_TRUE(faultsOf(system).empty());
}

TEST_F(MediumCompilersTest, EntryWords)
{
    ShaderSystem system;
    struct Case
    {
        NodeType type;
        NodeType absorption;
        bool emission;
        bool phase;
        uint16_t word0;
    };
    const Case cases[] = {
        {NT_MED_SCATTERING, NT_TEX_MIX, false, true, 1},
        {NT_MED_SCATTERING, NT_TEX_RGB, true, false, 0x400},
        {NT_MED_ABSORPTION, NT_TEX_MIX, true, true, 1},
        {NT_MED_ABSORPTION, NT_TEX_RGB, false, true, 0},
    };
    for (const Case& c : cases)
    {
        Node* specular = make(NT_MAT_SPECULAR);
        Node* medium = put(*specular, P_MEDIUM, c.type);
        Node* absorption = put(*medium, P_ABSORPTION, c.absorption);
        if (c.absorption == NT_TEX_RGB)
            setColour(*absorption, 0, 0, 0);
        if (c.type == NT_MED_SCATTERING)
        {
            if (c.emission)
                put(*medium, P_EMISSION, NT_EMIS_BLACKBODY);
            if (!c.phase)
                clearPin(*medium, P_PHASE);
        }
        const uint16_t index = mediumCompilersTest::compileInSpecular(system, *specular);
        const Words words = shaderTest::entryWords(system, index);
        EXPECT_EQ(words[0], c.word0);
        EXPECT_EQ(system.wordAt(words[2], 0), 401);
        if (c.type == NT_MED_ABSORPTION)
        {
            for (int w = 3; w < 8; ++w)
                EXPECT_EQ(words[size_t(w)], N) << w;
            continue;
        }
        EXPECT_EQ(words[4] != N, c.emission);
        if (c.phase)
            EXPECT_EQ(words[5], system.findInfo(held(*held(*medium, P_PHASE), P_SCATTERING_DIRECTION))->index);
        else
            EXPECT_EQ(words[5], system.defaults().floatValue);
    }
    EXPECT_TRUE(faultsOf(system).empty());
}
