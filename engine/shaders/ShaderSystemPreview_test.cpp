#include "shaders/ShaderSystem.h"

#include <gtest/gtest.h>

#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"
#include "shaders/ShaderTestSupport.h"

namespace shaderSystemPreviewTest
{
using ShaderSystemPreviewTest = shaderTest::ShaderTest;
} // namespace shaderSystemPreviewTest

using shaderSystemPreviewTest::ShaderSystemPreviewTest;

// The flag tells the preview kernels whether to show a texture's colour or shade a material;
// each compile sets it anew.
TEST_F(ShaderSystemPreviewTest, TheFlagMarksATexturePreview)
{
    struct Case
    {
        NodeType type;
        uint8_t flag;
    };
    const Case cases[] = {{NT_TEX_RGB, 1}, {NT_MAT_GLOSSY, 0}, {NT_TEX_FLOAT, 1}, {NT_MAT_DIFFUSE, 0}};
    ShaderSystem system;
    uint64_t level = 1;
    for (const Case& c : cases)
    {
        Node* node = make(c.type);
        const uint16_t index = system.compilePreview(node, level++);
        EXPECT_EQ(system.previewFlag(), c.flag) << c.type;
        EXPECT_NE(index, system.defaults().material) << c.type;
        EXPECT_LT(index, system.entryCount()) << c.type;
    }
}

// A texture graph previews what feeds its output, as a texture.
TEST_F(ShaderSystemPreviewTest, ATextureGraphPreviewsItsOutputsTexture)
{
    ShaderSystem system;
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "texture", false, {0, 0});
    Node* output = linker(*graph, true, PT_TEXTURE, 0);
    Node* rgb = graph->createNode(NT_TEX_RGB, 0, "", false, true, {0, 0});
    output->pin(P_INPUT).connectTo(rgb, 0);
    const uint16_t direct = system.compilePreview(rgb, 1);
    const uint16_t throughGraph = system.compilePreview(graph, 2);
    EXPECT_EQ(system.previewFlag(), 1);
    EXPECT_EQ(system.wordAt(throughGraph, 0), system.wordAt(direct, 0));
    EXPECT_TRUE(system.materialSlotList().empty());
}
