/*
 * Checks through a live scene which pins and default nodes a new render target gets, and how its
 * name is kept free within one tree of graphs. Each test starts from an empty scene, and most
 * requests go through the create helper, which reduces a creation to the name the node ended up
 * with. Created nodes stay in the scene, so each request is answered against the names given
 * before it. Reordering or inserting requests therefore changes the numbers expected further down.
 */
#include "nodetypes/RenderTargetNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "nodetypes/ImageResolutionNode.h"

namespace renderTargetNodeTest
{

class RenderTargetNames : public liveGraphTest::LiveGraphTest
{
protected:
    // Declared before the reference below, which binds to what it points to: members are
    // initialised in order of declaration.
    std::unique_ptr<RootNodeGraph> sceneGraph = std::make_unique<RootNodeGraph>();
    // Valid until TearDown resets sceneGraph, so test bodies may use it freely.
    RootNodeGraph& scene = *sceneGraph;

    void SetUp() override
    {
        // The base fixture is set up before the scene is initialised; TearDown undoes the two in
        // reverse.
        LiveGraphTest::SetUp();
        scene.init(currentEngineVersion, false);
    }
    void TearDown() override
    {
        // The scene is destroyed first, while whatever the base fixture set up still stands.
        sceneGraph.reset();
        LiveGraphTest::TearDown();
    }

    std::string create(NodeGraph& graph, const std::string& requested)
    {
        Node* node = graph.createNode(NT_RENDERTARGET, 0, requested, false, false, {0, 0});
        return node ? node->name() : "<none>";
    }
};

// A render target made in an empty scene owns the defaults of all its settings: camera,
// resolution, environment, kernel, render layer, render passes, imager and post-processing; only
// the geometry is left to the scene.
TEST_F(RenderTargetNames, NewRenderTargetOwnsItsDefaultSettingsNodes)
{
    Node* renderTarget = scene.createNode(NT_RENDERTARGET, 0, "", false, true, {0, 0});
    ASSERT_NE(renderTarget, nullptr);
    EXPECT_EQ(renderTarget->name(), "Render target");
    EXPECT_EQ(renderTarget->outType(), PT_RENDERTARGET);
    struct Case
    {
        PinId pin;
        NodeType owned;
    };
    const Case cases[] = {
        {P_CAMERA, NT_CAM_THINLENS},          {P_RESOLUTION, NT_IMAGE_RESOLUTION},
        {P_ENVIRONMENT, NT_ENV_TEXTURE},      {P_MESH, NT_UNKNOWN},
        {P_KERNEL, NT_KERN_DIRECTLIGHTING},   {P_RENDER_LAYER, NT_RENDER_LAYER},
        {P_RENDER_PASSES, NT_RENDER_PASSES},  {P_IMAGER, NT_IMAGER_CAMERA},
        {P_POST_PROCESSING, NT_POSTPROCESSING},
    };
    // Equal counts, together with the comparison by index below, make the table the exact pin list
    // in its exact order. A pin added to the type needs a row at the same position.
    ASSERT_EQ(renderTarget->staticPinCount(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const NodePin& pin = *renderTarget->pinByIndex(i);
        EXPECT_EQ(pin.id(), c.pin) << i;
        const NodeItem* owned = pin.ownedItem();
        // NT_UNKNOWN in a row means that the pin must own nothing.
        if (c.owned == NT_UNKNOWN)
        {
            EXPECT_EQ(owned, nullptr);
            continue;
        }
        ASSERT_NE(owned, nullptr) << c.pin;
        // Has to hold before the cast to Node on the next line.
        ASSERT_TRUE(owned->isNode());
        EXPECT_EQ(static_cast<const Node*>(owned)->type(), c.owned) << c.pin;
    }
    const IntRangeInfo& resolution = renderTarget->pin(P_RESOLUTION).info().intRange;
    EXPECT_STREQ(resolution.components[0].label, "Width");
    EXPECT_STREQ(resolution.components[1].label, "Height");
    EXPECT_EQ(resolution.components[0].minimum, 4);
    EXPECT_EQ(resolution.components[1].maximum, maximumImageHeight);
    EXPECT_EQ(renderTarget->pin(P_RESOLUTION).readInt2(), (Zizuza::Vec2<int>{defaultImageWidth, defaultImageHeight}));
    // The node made at the top of the test still holds the plain default name.
    EXPECT_EQ(create(scene, ""), "Render target (2)");
}

// The steps run in one scene, so each row depends on all rows above it.
TEST_F(RenderTargetNames, NamesAreUniqueWithinTheSceneTree)
{
    struct Step
    {
        const char* requested;
        const char* given;
    };
    // The second "Render target (9)" loses its number, finds the plain name and (2) to (4) taken
    // and becomes (5). The second " (3)" has nothing left once stripped, so it falls back to the
    // default name and gets (6). The second "Beauty (4) (7)" loses both groups, and plain "Beauty"
    // is still free. "Beauty(2)" is stripped even without the space, and with "Beauty" and "Beauty
    // (2)" taken it becomes "Beauty (3)".
    const Step steps[] = {
        {"", "Render target"},
        {"", "Render target (2)"},
        {"", "Render target (3)"},
        {"Render target (2)", "Render target (4)"},
        {"Render target (9)", "Render target (9)"},
        {"Render target (9)", "Render target (5)"},
        {" (3)", " (3)"},
        {" (3)", "Render target (6)"},
        {"Beauty (4) (7)", "Beauty (4) (7)"},
        {"Beauty (4) (7)", "Beauty"},
        {"Beauty", "Beauty (2)"},
        {"Beauty(2)", "Beauty(2)"},
        {"Beauty(2)", "Beauty (3)"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(create(scene, step.requested), step.given) << "asked for '" << step.requested << "'";
}

// A nested graph shares its root's names; another root graph, a pin and other node types do not.
TEST_F(RenderTargetNames, TreeSubGraphsShareNamesOtherTreesDoNot)
{
    NodeGraph* nested = scene.createGraph(GT_STANDARD, 0, "inner", false, {0, 0});
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(create(*nested, "Preview"), "Preview");
    EXPECT_EQ(create(scene, "Preview"), "Preview (2)");
    EXPECT_EQ(create(*nested, "Preview"), "Preview (3)");

    RootNodeGraph other;
    other.init(currentEngineVersion, false);
    EXPECT_EQ(create(other, "Preview"), "Preview");
    // The scene holds only "Preview" names so far, so the default name is still free here.
    EXPECT_EQ(create(scene, "Render target"), "Render target");

    Node* second = scene.createNode(NT_TEX_RGB, 0, "Colour", false, false, {0, 0});
    Node* third = scene.createNode(NT_TEX_RGB, 0, "Colour", false, false, {0, 0});
    ASSERT_TRUE(second && third);
    EXPECT_EQ(third->name(), "Colour");

    // Without an owner there is no tree to search, so the name is kept although the scene already
    // uses it.
    EXPECT_EQ(uniqueRenderTargetName(nullptr, "Render target"), "Render target");
    EXPECT_EQ(uniqueRenderTargetName(nullptr, ""), "Render target");
    // This name sits in the nested graph, so the search from the root has to descend; the next
    // check shows that case matters.
    EXPECT_TRUE(isRenderTargetNameUsed(scene, "Preview (3)"));
    EXPECT_FALSE(isRenderTargetNameUsed(scene, "preview (3)"));
}

// A copy is made through the same naming: in its source's tree it gets the next number.
TEST_F(RenderTargetNames, CopyInTheSameTreeGetsTheNextNumber)
{
    Node* original = scene.createNode(NT_RENDERTARGET, 0, "Final", false, false, {0, 0});
    ASSERT_NE(original, nullptr);
    NodeItem* copy = scene.copyItem(original, 0, nullptr, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Final (2)");
}

} // namespace renderTargetNodeTest
