// The render loop's handler apart from the module: messages and engine callbacks that come after
// the loop or its handler have gone.
#include "lua/LuaRenderCallbackHandler.h"

#include <gtest/gtest.h>

#include "lua/LuaApiContext.h"
#include "lua/LuaRenderControl.h"
#include "lua/LuaRenderTestSupport.h"

namespace luaRenderCallbackHandlerTest
{
using namespace Zizuza;
using renderEngineTest::pumpMessages;

class RenderCallbackHandlerTest : public luaRenderTest::ScriptRenderTest
{
};

TEST_F(RenderCallbackHandlerTest, MessagesQueuedForAGoneHandlerDoNothing)
{
    setMaxSamples(100000);
    ASSERT_EQ(run("zizuza.render.start{renderTargetNode = target, callback = zizuza.render.callbackStop}"), "");
    const std::shared_ptr<LuaRenderControl> control = script->apiContext()->renderCallbackHandler().renderControl();
    // The loop has ended: what is still queued is dropped by the handler.
    control->post(false);
    control->post(true);
    pumpMessages(50);
    EXPECT_EQ(script->apiContext()->renderCallbackHandler().stopMessage(), "stopped rendering from script");

    // The handler goes while messages for it are queued.
    control->post(false);
    control->post(true);
    script.reset();
    EXPECT_EQ(control->handler(), nullptr);
    EXPECT_FALSE(control->holdsEngineCallbacks());
    pumpMessages(50);
}

TEST_F(RenderCallbackHandlerTest, OnlyTheBlockHoldingTheEngineCallbacksReleasesThem)
{
    auto first = std::make_shared<LuaRenderControl>(nullptr);
    auto second = std::make_shared<LuaRenderControl>(nullptr);
    first->claimEngineCallbacks();
    second->claimEngineCallbacks();
    EXPECT_FALSE(first->holdsEngineCallbacks());
    first->releaseEngineCallbacks();
    EXPECT_TRUE(second->holdsEngineCallbacks()) << "a released block must not take another's callbacks away";
    second->setLevel(5);
    EXPECT_TRUE(first->anotherLoopRenders());
    EXPECT_FALSE(second->anotherLoopRenders());
    second->detach();
    EXPECT_FALSE(second->holdsEngineCallbacks());
    EXPECT_FALSE(first->anotherLoopRenders());
}
} // namespace luaRenderCallbackHandlerTest
