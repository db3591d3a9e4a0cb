// Showing a material on the preview scene's ball through the engine's render target: what is
// refused, and that the render uses the ball, the preview camera and the material while the
// render target node gives the rest.
#include <gtest/gtest.h>

#include "api/ApiPinAccess.h"
#include "api/ApiRenderEngineAccess.h"
#include "app/ZizuzaApp.h"
#include "render/RenderEngineTestSupport.h"

namespace apiRenderEngineAccessTest
{
using renderEngineTest::LineLog;

class ShowMaterialPreviewTest : public renderEngineTest::RenderEngineTest
{
protected:
    ShowMaterialPreviewTest() : RenderEngineTest(1) {}

    void SetUp() override
    {
        RenderEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        material = scene().createNode(NT_MAT_DIFFUSE, 0, "", false, true, {0, 0});
        ASSERT_NE(material, nullptr);
    }

    static Zizuza::ApiNode* handleOf(Node* node) { return apiPinAccess::toHandle(node); }

    Node* material = nullptr;
};

TEST_F(ShowMaterialPreviewTest, RefusesWhatIsNoRenderTargetNodeOrNoMaterial)
{
    struct Case
    {
        Node* target;
        Node* material;
    };
    const Case cases[] = {
        {nullptr, material},          {mesh, material}, {renderTargetNode, nullptr},
        {renderTargetNode, mesh},     {material, material},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(apiRenderEngineAccess::showMaterialPreview(handleOf(c.target), handleOf(c.material)));
    EXPECT_EQ(LineLog::instance().count("A material preview needs a render target node and a material node."),
              int(std::size(cases)));
    EXPECT_EQ(apiRenderEngineAccess::heldTarget().target().renderTargetNode(), nullptr);
}

TEST_F(ShowMaterialPreviewTest, RendersTheMaterialOnTheBallThroughThePreviewCamera)
{
    ASSERT_TRUE(apiRenderEngineAccess::showMaterialPreview(handleOf(renderTargetNode), handleOf(material)));
    const RenderTargetHold held = apiRenderEngineAccess::heldTarget();
    RenderTarget& target = held.target();
    existingTarget = &target;
    target.addRenderingConsumer(&consumer);
    EXPECT_EQ(target.renderTargetNode(), renderTargetNode);
    EXPECT_EQ(target.previewNode(), material);
    EXPECT_EQ(target.cameraNode(), zizuzaApp().materialPreviewCamera());
    // The ball is the application's, not a scene mesh.
    EXPECT_EQ(target.meshNode(), nullptr);
    const renderEngineTest::PassImage image = waitForFinalImage(target);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.width, unsigned(width));
    EXPECT_EQ(image.height, unsigned(height));
}
} // namespace apiRenderEngineAccessTest
