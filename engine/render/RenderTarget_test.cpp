/*
 * Checks how a render target follows the nodes it is handed and when its change level moves. The
 * tests run on a shared fixture that supplies the target, a render target node with its settings
 * nodes, and helpers to edit, flush and set project options. The usual path is to assign nodes,
 * note the current level, make an edit, flush, then compare the level and the nodes the target
 * reports. The level is the common yardstick: an accepted change moves it by one, while a rejected
 * or irrelevant one leaves it where it was.
 */
#include "render/RenderTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/RenderTargetTestRig.h"

namespace renderTargetTest
{

TEST_F(RenderTargetTest, FollowsTheSettingsNodesTheRenderTargetNodeOwns)
{
    target->setRenderTargetNode(renderTargetNode);
    EXPECT_EQ(target->renderTargetNode(), renderTargetNode);
    EXPECT_EQ(target->cameraNode(), settingsNodeAt(P_CAMERA));
    EXPECT_EQ(target->resolutionNode(), settingsNodeAt(P_RESOLUTION));
    EXPECT_EQ(target->environmentNode(), settingsNodeAt(P_ENVIRONMENT));
    EXPECT_EQ(target->kernelNode(), settingsNodeAt(P_KERNEL));
    EXPECT_EQ(target->imagerNode(), settingsNodeAt(P_IMAGER));
    EXPECT_EQ(target->postProcessingNode(), settingsNodeAt(P_POST_PROCESSING));
    EXPECT_EQ(target->renderPassesNode(), settingsNodeAt(P_RENDER_PASSES));
    EXPECT_EQ(target->renderLayerNode(), settingsNodeAt(P_RENDER_LAYER));
    // Just the render target node was passed in, so no mesh is followed.
    EXPECT_EQ(target->meshNode(), nullptr);
    EXPECT_EQ(target->currentChangeLevel(), 1u);
    EXPECT_GT(target->maximumSamples(), 0.0f);
}

// Each edit is flushed as an editor flushes; the level moves by one for an accepted change, and
// a snapshot built against the level before the edit says whether the devices start over.
TEST_F(RenderTargetTest, EditsRaiseTheChangeLevelByOneAndRestartOnlyWhereTheyMust)
{
    struct Case
    {
        std::string name;
        std::function<void()> edit;
        std::uint64_t levelStep;
        // Compared only when levelStep is not 0, since an unchanged level leaves nothing to
        // restart for.
        bool restarts;
    };
    // The rows share one target and run in order, so their edits pile up: from level 1 after the
    // assignment, the level goes 1, 2, 3, 4, 5.
    const Case cases[] = {
        {"flush without edits", [] {}, 0, false},
        {"camera position",
         [&] { settingsNodeAt(P_CAMERA)->pin(P_POSITION).writeFloat3({1.0f, 2.0f, 3.0f}, editMode); }, 1, true},
        {"imager exposure", [&] { settingsNodeAt(P_IMAGER)->pin(P_EXPOSURE).writeFloat(2.5f, editMode); }, 1, false},
        {"kernel sample limit", [&] { settingsNodeAt(P_KERNEL)->pin(P_MAX_SAMPLES).writeInt(777, editMode); }, 1,
         false},
        {"resolution", [&] { setValue(settingsNodeAt(P_RESOLUTION), {64, 48}); }, 1, true},
    };
    target->setRenderTargetNode(renderTargetNode);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read anew for each row, because earlier rows have already raised the level.
        const std::uint64_t before = target->currentChangeLevel();
        c.edit();
        flush();
        EXPECT_EQ(target->currentChangeLevel(), before + c.levelStep);
        if (c.levelStep != 0)
            EXPECT_EQ(restartsSince(before), c.restarts);
    }
    // The limit written by the fourth row must outlast the resolution edit after it.
    EXPECT_EQ(target->maximumSamples(), 777.0f);
}

TEST_F(RenderTargetTest, ShutterIntervalFollowsTheProjectAlignment)
{
    struct Case
    {
        int alignment;
        float start;
        float end;
    };
    // With a shutter time of 0.04, alignment 2 centres the interval on zero (-0.02 to 0.02), 1
    // ends it at zero and 0 starts it there. The value 3 gives the same interval as 0.
    const Case cases[] = {{2, -0.02f, 0.02f}, {1, -0.04f, 0.0f}, {0, 0.0f, 0.04f}, {3, 0.0f, 0.04f}};
    setProjectOption(A_SHUTTER_TIME, 0.04f);
    EXPECT_FLOAT_EQ(target->shutterTime(), 0.04f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        setProjectOption(A_SHUTTER_ALIGNMENT, c.alignment);
        const Zizuza::Vec2<float> interval = target->shutterInterval();
        EXPECT_FLOAT_EQ(interval.x, c.start);
        EXPECT_FLOAT_EQ(interval.y, c.end);
    }
}

TEST_F(RenderTargetTest, ClayModeRaisesTheLevelAndSubsamplingWaitsForTheNextRestart)
{
    target->setRenderTargetNode(renderTargetNode);
    const std::uint64_t before = target->currentChangeLevel();
    setProjectOption(A_SUBSAMPLING, 4);
    // The new subsampling value is readable at once, yet the level stays put, so the step of one
    // checked below comes from clay mode alone.
    EXPECT_EQ(target->currentChangeLevel(), before);
    EXPECT_EQ(target->subsamplingValue(), 4u);
    setProjectOption(A_CLAY_MODE, 1);
    EXPECT_EQ(target->currentChangeLevel(), before + 1);
    EXPECT_EQ(target->clayModeValue(), 1u);
    EXPECT_TRUE(restartsSince(before));
}

TEST_F(RenderTargetTest, NodesOfTheWrongOutputTypeChangeNothing)
{
    target->setRenderTargetNode(renderTargetNode);
    Node* camera = settingsNodeAt(P_CAMERA);
    Node* material = create(NT_MAT_DIFFUSE);
    // A null node means "none" in the other rows, so the camera row would no longer test a wrong
    // type.
    ASSERT_NE(material, nullptr);
    struct Case
    {
        std::string name;
        Node* renderTarget;
        Node* mesh;
        Node* camera;
        Node* preview;
    };
    // Each row puts one node of the wrong type in a different slot. The last three also pass the
    // valid render target node, which shows that one bad argument rejects the whole call.
    const Case cases[] = {
        {"render target", camera, nullptr, nullptr, nullptr},
        {"mesh", renderTargetNode, camera, nullptr, nullptr},
        {"camera", renderTargetNode, nullptr, material, nullptr},
        {"preview", renderTargetNode, nullptr, nullptr, camera},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NodesTestLog log;
        const std::uint64_t before = target->currentChangeLevel();
        target->setRenderTargetNode(c.renderTarget, c.mesh, c.camera, c.preview);
        EXPECT_TRUE(NodesTestLog::contains("Invalid render target node specified"));
        EXPECT_EQ(target->renderTargetNode(), renderTargetNode);
        EXPECT_EQ(target->cameraNode(), camera);
        EXPECT_EQ(target->currentChangeLevel(), before);
    }
}

TEST_F(RenderTargetTest, WithoutNodesTheTargetIsIdleAndSettingsFallBackToDefaults)
{
    target->setRenderTargetNode(renderTargetNode);
    settingsNodeAt(P_KERNEL)->pin(P_MAX_SAMPLES).writeInt(55, editMode);
    flush();
    // Taken after the flush, so the kernel edit is already counted and the step below belongs to
    // clearing the nodes.
    const std::uint64_t before = target->currentChangeLevel();
    target->setRenderTargetNode(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(target->currentChangeLevel(), before + 1);
    EXPECT_EQ(target->renderTargetNode(), nullptr);
    EXPECT_EQ(target->cameraNode(), nullptr);
    EXPECT_EQ(target->kernelNode(), nullptr);
    EXPECT_EQ(target->maximumSamples(), 0.0f);
    EXPECT_FALSE(target->isPaused());
    EXPECT_EQ(target->committedLevel(), 0u);
    // Edits of nodes no longer followed are not changes of this target.
    settingsNodeAt(P_KERNEL)->pin(P_MAX_SAMPLES).writeInt(66, editMode);
    // Without this flush the unchanged level would prove little, as the edit might merely be
    // waiting.
    flush();
    EXPECT_EQ(target->currentChangeLevel(), before + 1);
}

TEST_F(RenderTargetTest, DeletingThePreviewNodeAlsoDropsTheMeshNode)
{
    Node* mesh = create(NT_GEO_MESH);
    Node* material = create(NT_MAT_DIFFUSE);
    // Were either node null, the closing null checks would pass without any deletion having had an
    // effect.
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(material, nullptr);
    target->setRenderTargetNode(renderTargetNode, mesh, nullptr, material);
    EXPECT_EQ(target->meshNode(), mesh);
    EXPECT_EQ(target->previewNode(), material);
    scene().destroyItem(material, true);
    flush();
    // Only the material was destroyed; the mesh node still exists but is dropped with it, while
    // the render target node stays assigned.
    EXPECT_EQ(target->previewNode(), nullptr);
    EXPECT_EQ(target->meshNode(), nullptr);
    EXPECT_EQ(target->renderTargetNode(), renderTargetNode);
}

TEST_F(RenderTargetTest, DeletingTheRenderTargetNodeIdlesTheTarget)
{
    target->setRenderTargetNode(renderTargetNode);
    scene().destroyItem(renderTargetNode, true);
    // The fixture's pointer would otherwise go on naming a destroyed node.
    renderTargetNode = nullptr;
    flush();
    EXPECT_EQ(target->renderTargetNode(), nullptr);
    EXPECT_EQ(target->cameraNode(), nullptr);
    EXPECT_EQ(target->maximumSamples(), 0.0f);
}

TEST_F(RenderTargetTest, HeartbeatAnswersWhileTheMutexIsFree)
{
    EXPECT_TRUE(target->heartbeat());
}

} // namespace renderTargetTest
