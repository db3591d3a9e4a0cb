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

// The handler of the test's script, for the Lua functions a test gives it.
LuaRenderCallbackHandler& announcedHandler(LuaRenderCallbackHandler* set = nullptr)
{
    static LuaRenderCallbackHandler* handler = nullptr;
    if (set != nullptr)
        handler = set;
    return *handler;
}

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

// Announces the image the callback just got again, twice (as the engine does when it blends
// one image again), and then ends the loop once those announcements were handled.
int announceTheImageAgain(lua_State*)
{
    ApiRenderEngine::pauseRendering();
    LuaRenderCallbackHandler& handler = announcedHandler();
    handler.renderControl()->post(false);
    handler.renderControl()->post(false);
    juce::MessageManager::callAsync([&handler] { handler.stop(false, "announced twice"); });
    return 0;
}

// The pause takes effect at the render's next launch: a launch already running may still bring an
// image of more samples, which the callback rightly gets. What must never reach it twice is one
// image, known by its samples.
TEST_F(RenderCallbackHandlerTest, AnImageAnnouncedAgainDoesNotReachTheCallbackTwice)
{
    setMaxSamples(100000);
    announcedHandler(&script->apiContext()->renderCallbackHandler());
    setGlobal("announceTheImageAgain", announceTheImageAgain);
    EXPECT_EQ(run(R"(
        local calls, repeats, seen = 0, 0, {}
        zizuza.render.start{renderTargetNode = target, callback = function(r)
            calls = calls + 1
            if seen[r.samples] then repeats = repeats + 1 end
            seen[r.samples] = true
            if calls == 1 then announceTheImageAgain() end
        end}
        print(calls > 0 and ('images delivered twice: ' .. repeats) or 'no image delivered')
    )"), "images delivered twice: 0");
    EXPECT_EQ(script->apiContext()->renderCallbackHandler().stopMessage(), "announced twice");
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
