#include "shaders/ShaderProgramCheck.h"

#include <gtest/gtest.h>

#include "shaders/ShaderTestSupport.h"

namespace shaderProgramCheckTest
{
ShaderNode entry(std::initializer_list<uint16_t> words)
{
    ShaderNode node;
    int w = 0;
    for (uint16_t word : words)
        node.word[w++] = word;
    return node;
}
} // namespace shaderProgramCheckTest

using shaderProgramCheckTest::entry;
using shaderTest::N;

TEST(ShaderProgramCheck, FindsOperandsOutsideTheirArraysAndSlotsWithoutMaterials)
{
    struct Case
    {
        std::vector<ShaderNode> program;
        std::vector<uint16_t> materials;
        size_t faults;
        const char* what;
    };
    const Case cases[] = {
        {{entry({N}), entry({1, N, 2, N, N, N, N, N}), entry({102, 0})}, {1}, 0, "a diffuse with one colour"},
        {{entry({N}), entry({1, N, 2}), entry({102, 1})}, {1}, 1, "a colour past vec4Data"},
        {{entry({N}), entry({1, N, 9})}, {1}, 1, "an operand past the program"},
        {{entry({N}), entry({401, 0})}, {1}, 1, "a slot on a value entry"},
        {{entry({N}), entry({8, N, N, 1, 2}), entry({700})}, {1}, 1, "a mix of an object layer"},
        {{entry({N}), entry({1, N, 2}), entry({999})}, {1}, 1, "an unknown texture code"},
        // A diffuse has no word 5 (a glossy's film index lies there): what a compiler writes
        // where its kind has no word, no kernel reads.
        {{entry({N}), entry({1, N, 2, N, N, 3}), entry({102, 0}), entry({401, 0})}, {1}, 1, "a word no diffuse has"},
        {{entry({N}), entry({2, N, 2, N, N, 3}), entry({102, 0}), entry({401, 0})}, {1}, 0, "a glossy's film index"},
        {{entry({N}), entry({0x21, N, N, N, N, N, 2}), entry({3, N, N, 4, N, 5}), entry({0, 4, 5}), entry({103, 0}),
          entry({401, 0})},
         {1},
         0,
         "a diffuse extension with a medium"},
    };
    for (const Case& c : cases)
    {
        ShaderProgramView view;
        view.entries = c.program.data();
        view.entryCount = c.program.size();
        view.floatCount = 1;
        view.vec4Count = 1;
        view.materialIndices = c.materials.data();
        view.materialCount = c.materials.size();
        EXPECT_EQ(ShaderProgramCheck::validate(view).size(), c.faults) << c.what;
    }
}

TEST(ShaderProgramCheck, DumpNamesEntriesByWhatReachesThem)
{
    const std::vector<ShaderNode> program = {entry({N}), entry({0x22, N, 2, N, N, N, N, N}), entry({102, 0})};
    const uint16_t materials[] = {1};
    ShaderProgramView view;
    view.entries = program.data();
    view.entryCount = program.size();
    view.vec4Count = 1;
    view.materialIndices = materials;
    view.materialCount = 1;
    EXPECT_EQ(ShaderProgramCheck::dump(view),
              "    0 -                  fffe fffe fffe fffe fffe fffe fffe fffe\n"
              "    1 glossy             0022 fffe 0002 fffe fffe fffe fffe fffe\n"
              "    2 rgb texture        0066 0000 fffe fffe fffe fffe fffe fffe\n");
}

TEST(ShaderProgramCheck, ChecksProjectionsTablesAndImageLinks)
{
    struct Case
    {
        std::vector<ShaderNode> program;
        std::vector<ImageLink> links;
        size_t tableCount;
        size_t faults;
        const char* what;
    };
    // Entry 1 is the material, entry 2 its texture.
    const Case cases[] = {
        {{entry({N}), entry({1, N, 2}), entry({154, 3}), entry({257, 1, 0, N})}, {}, 512, 0, "checks on UV set 3"},
        {{entry({N}), entry({1, N, 2}), entry({154, 3}), entry({5, 1, 0, N})}, {}, 512, 1, "an unknown source"},
        {{entry({N}), entry({1, N, 2}), entry({154, 3}), entry({1, 1, 1, N})}, {}, 512, 1, "a matrix past the array"},
        {{entry({N}), entry({1, N, 2}), entry({605, 0, N, 1})}, {}, 512, 0, "a gradient's two blocks"},
        {{entry({N}), entry({1, N, 2}), entry({605, 0, N, 1})}, {}, 256, 1, "a gradient with one block"},
        {{entry({N}), entry({1, N, 2}), entry({606, 1})}, {}, 512, 0, "a falloff map's block"},
        {{entry({N}), entry({1, N, 2}), entry({606, 2})}, {}, 512, 1, "a falloff block past the table"},
        {{entry({N}), entry({1, N, 2}), entry({200, N, N, N, 3, 0, 2, 2}), entry({2})}, {{2, 0}}, 0, 0,
         "a linked image"},
        {{entry({N}), entry({1, N, 2}), entry({200, N, N, N, N, 0, 2, 2})}, {{1, 0}}, 0, 1, "a link to a material"},
        {{entry({N}), entry({1, N, 2}), entry({200, N, N, N, N, 0, 2, 2})}, {{2, 1}}, 0, 1, "a link past the images"},
    };
    const uint16_t materials[] = {1};
    for (const Case& c : cases)
    {
        ShaderProgramView view;
        view.entries = c.program.data();
        view.entryCount = c.program.size();
        view.matrixCount = 1;
        view.tableCount = c.tableCount;
        view.imageCount = 1;
        view.imageLinks = c.links.data();
        view.imageLinkCount = c.links.size();
        view.materialIndices = materials;
        view.materialCount = 1;
        EXPECT_EQ(ShaderProgramCheck::validate(view).size(), c.faults) << c.what;
    }
}
