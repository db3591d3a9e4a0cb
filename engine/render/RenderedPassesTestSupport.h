#pragma once
// Test support for what consumes a render's passes (exporters, their dialog and its table): the
// engine's render target renders the box on one stand-in device with the diffuse direct and
// reflection direct passes beside the beauty pass.

#include "render/RenderEngineTestSupport.h"

namespace renderedPassesTest
{
class RenderedPassesTest : public renderEngineTest::RenderEngineTest
{
protected:
    RenderedPassesTest() : RenderEngineTest(1) {}

    void SetUp() override
    {
        RenderEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Node* passes = renderTargetNode->pin(P_RENDER_PASSES).connectedItem();
        ASSERT_NE(passes, nullptr);
        passes->pin(P_RENDER_PASS_DIFFUSE_DIRECT).writeBool(true, 2);
        passes->pin(P_RENDER_PASS_REFLECTION_DIRECT).writeBool(true, 2);
        ChangeManager::update();
    }

    // The engine's render target once its beauty image has every sample.
    RenderTarget& renderedTarget()
    {
        RenderTarget& target = startRender();
        EXPECT_FALSE(waitForFinalImage(target).empty());
        return target;
    }

    // A target that renders nothing, for what must happen before any pass is fetched.
    RenderTarget& idleTarget() { return *RenderEngine::instance()->renderTarget(); }
};
} // namespace renderedPassesTest
