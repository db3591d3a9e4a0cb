// The render target manager on the engine's own target, with the box scene's project.
#include "ui/RenderTargetManager.h"

#include <gtest/gtest.h>

#include "nodes/ApplicationSettings.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeTypes.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/ProjectManager.h"
#include "ui/panes/PaneTestSupport.h"
#include "ui/viewport/ViewportTestSupport.h"

namespace renderTargetManagerRenderTest
{
using namespace viewportTest;

// Gives the tests short access to the manager, the engine's target and the project's settings. The
// accessors look the objects up on each call and expect them to exist.
class RenderTargetManagerRenderTest : public ViewportTest
{
protected:
    RenderTargetManager& manager() { return *RenderTargetManager::instance(); }
    RenderTarget& target() { return *RenderEngine::instance()->renderTarget(); }
    ProjectSettingsGraph& settingsGraph() { return *ProjectManager::instance()->project->settingsGraph; }

    // Writes through the project settings node, the place where the switches for showing kinds of
    // nodes are kept.
    void setSwitch(AttributeId id, bool on)
    {
        paneTest::writeAttribute(*settingsGraph().projectSettingsNode(), id,
                                 [on](AttributeValue& value) { value.setBool(on); });
    }
};

TEST_F(RenderTargetManagerRenderTest, AReplacedMaterialShowsItsTextureOnThePreviewBallWithTheSwitchOff)
{
    // With the switch off, the texture can appear later only because it takes the place of the
    // node already shown.
    setSwitch(A_RENDER_TEXTURE_NODES, false);
    Node* material = scene().createNode(NT_MAT_GLOSSY, 0, "", false, true, {0, 0});
    ASSERT_NE(material, nullptr);
    // Forced, so the kind switches do not matter. A material cannot be rendered alone, so the
    // target moves to the preview render target with the material as its preview node.
    manager().showItem(material, true);
    EXPECT_EQ(target().previewNode(), material);
    EXPECT_EQ(target().renderTargetNode(), settingsGraph().previewRenderTargetNode());
    EXPECT_EQ(manager().current(), material);

    ChangeManager::instance()->select(material, false, false);
    // Nothing calls showItem for the texture: the manager has to follow the replacement by itself.
    Node* texture = material->replaceWithNode(NT_TEX_RGB, false, false, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(manager().current(), texture);
    EXPECT_EQ(target().previewNode(), texture);

    // A plain selection change renders nothing new.
    ChangeManager::instance()->select(renderTargetNode, false, false);
    EXPECT_EQ(manager().current(), texture);
    EXPECT_EQ(target().previewNode(), texture);
}

TEST_F(RenderTargetManagerRenderTest, UnforcedOnlyTheKindsSwitchedOnAreShown)
{
    // Starts from a known item, so a refused request can be told from one that was carried out.
    manager().showItem(renderTargetNode, true);
    EXPECT_EQ(target().renderTargetNode(), renderTargetNode);
    setSwitch(A_RENDER_MESH_NODES, false);
    // Not forced, so the switch decides: the same call is refused here and accepted once the
    // switch is on.
    manager().showItem(mesh, false);
    EXPECT_EQ(manager().current(), renderTargetNode) << "a geometry node with its switch off";
    EXPECT_EQ(target().renderTargetNode(), renderTargetNode);
    setSwitch(A_RENDER_MESH_NODES, true);
    manager().showItem(mesh, false);
    EXPECT_EQ(manager().current(), mesh);
    EXPECT_EQ(target().renderTargetNode(), settingsGraph().previewRenderTargetNode());
}

} // namespace renderTargetManagerRenderTest
