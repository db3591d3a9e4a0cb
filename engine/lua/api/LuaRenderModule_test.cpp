// The module "render" on stand-in devices: the blocking render of start with its callback and
// stops, the controls it guards, and the functions that only ask or set the engine.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "app/ZizuzaApp.h"
#include "image/ImageBuffer.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaComponent.h"
#include "lua/LuaRenderCallbackHandler.h"
#include "lua/LuaRenderControl.h"
#include "lua/LuaRenderTestSupport.h"
#include "lua/LuaScriptManager.h"
#include "render/RenderEngine.h"

namespace luaRenderModuleTest
{
using namespace Zizuza;

// Runs Lua scripts against the engine and compares what they print, or the error they end with, to
// expected text. The fixture gives the scripts extra global functions with which a callback can
// disturb its own running render, such as moving the camera, aborting or starting a second script.
// Lua passes these functions nothing but a state, so they reach the fixture through runningTest,
// which is set from SetUp to TearDown. Many tests ask for far more samples than they wait for, end
// the render by the event under test, and then check the state of the handler and the engine.
class RenderModuleTest;
// Null outside a test. One pointer is enough because the tests of a process run one after another,
// each with its own fixture object.
RenderModuleTest* runningTest = nullptr;

// Extends the shared fixture by the disturbing functions and by room for a second script.
class RenderModuleTest : public luaRenderTest::ScriptRenderTest
{
protected:
    void SetUp() override
    {
        ScriptRenderTest::SetUp();
        // Has to be set before a script runs, since the functions registered below use the pointer
        // without testing it.
        runningTest = this;
        setGlobal("moveCamera", moveCamera);
        setGlobal("abortScript", abortScript);
        setGlobal("pauseEngine", pauseEngine);
        setGlobal("quitApplication", quitApplication);
        setGlobal("startOtherScript", startOtherScript);
        setGlobal("postMouseDown", postMouseDown);
        setGlobal("postBindingNotice", postBindingNotice);
    }

    void TearDown() override
    {
        // Takes down in the reverse order of SetUp: the second script goes while everything the
        // base class prepared still stands, then the pointer, then the base.
        other.reset();
        runningTest = nullptr;
        ScriptRenderTest::TearDown();
    }

    // Leads to the handler of the fixture's own script, so a test can still ask for its stop
    // message and state after start has returned or failed.
    LuaRenderCallbackHandler& handler() { return script->apiContext()->renderCallbackHandler(); }

    // The image of the result table the script keeps in the global.
    RefPtr<ImageBuffer> resultImage(const char* global)
    {
        lua_State* L = script->luaState();
        lua_getglobal(L, global);
        lua_getfield(L, -1, "image");
        // Outside a protected call a failing check would end the process.
        RefPtr<ImageBuffer> image = lua_isuserdata(L, -1) ? luaCheckImage(L, -1) : RefPtr<ImageBuffer>();
        // Removes the global and its image field, the two values pushed above, so that the stack
        // is left as it was found. The image is already held by the RefPtr.
        lua_pop(L, 2);
        return image;
    }

    // Moves the camera through the node interface; returns the engine's change level after it.
    static int moveCamera(lua_State* L)
    {
        runningTest->cameraNode->setPinValue(P_POSITION, Vec3<float>{3.0f, 1.0f, 2.0f}, true);
        // Hands the pin change on before the level is read. Otherwise the script could be given
        // the level from before the move and would take the new images for stale ones.
        ApiChangeManager::update();
        // Cut to 32 bits before it becomes a Lua number; the script compares it with the
        // changeLevel of the results.
        lua_pushnumber(L, lua_Number(uint32_t(ApiRenderEngine::getCurrentChangeLevel())));
        return 1;
    }

    static int abortScript(lua_State*)
    {
        runningTest->script->abort();
        return 0;
    }

    static int pauseEngine(lua_State*)
    {
        // Calls the engine directly. The script's own zizuza.render.pause would be refused inside
        // the callback by guardedControl.
        ApiRenderEngine::pauseRendering();
        return 0;
    }

    static int quitApplication(lua_State*)
    {
        // Asks JUCE's message loop to end while start is still waiting in the callback's script,
        // so start has to notice the quitting itself.
        juce::MessageManager::getInstance()->stopDispatchLoop();
        return 0;
    }

    // A second script starts a render of its own: what it printed or its error.
    static int startOtherScript(lua_State* L)
    {
        // Kept in the fixture and not in a local variable, so the second script outlives this call
        // and is destroyed in TearDown.
        runningTest->other = runningTest->newScript();
        const std::string outcome =
            runningTest->runIn(*runningTest->other, "local r = zizuza.render.start{renderTargetNode = target}\n"
                                                    "print(r.samples)");
        // Lua makes its own copy of the text, so the local string may go out of scope.
        lua_pushstring(L, outcome.c_str());
        return 1;
    }

    // A mouse press on the component, or its property reported to its binding, delivered by
    // the message loop in the next render slice, as the toolkit delivers user input.
    static int postMouseDown(lua_State* L)
    {
        LuaComponent* component = luaCheckComponent(L, 1);
        // The call is only queued: this function returns to the callback first, and the mouse
        // handler runs later, while start waits for results. The lambda holds a plain pointer, so
        // the component must still exist at that time.
        juce::MessageManager::callAsync([component] { component->fireMouseEvent(2, 1, 1, 0.0f, 0.0f); });
        return 0;
    }

    static int postBindingNotice(lua_State* L)
    {
        LuaComponent* component = luaCheckComponent(L, 1);
        // Copied into a std::string because the lambda runs after this function has returned, when
        // the argument may have left the Lua stack.
        const std::string property = luaL_checkstring(L, 2);
        juce::MessageManager::callAsync([component, property] { component->notifyBinding(property); });
        return 0;
    }

    // Empty unless startOtherScript has been called in the test.
    std::unique_ptr<LuaScript> other;
};

TEST_F(RenderModuleTest, StartRendersToMaxSamplesAndReturnsTheEnginesImageUpsideDown)
{
    setMaxSamples(32);
    // The loop looks at the engine's latest image only: a render whose last sample comes before
    // the loop first looks (a loaded machine can hold the loop back that long) has no intermediate
    // result to show, and is rendered again.
    const std::string printed = run(R"(
        local seen = {}
        for attempt = 1, 5 do
            seen = {}
            result = zizuza.render.start{renderTargetNode = target, callback = function(r)
                seen[#seen + 1] = r.samples
                assert(r.samples < r.maxSamples, "a callback got the final result")
                assert(r.image ~= nil)
            end}
            if #seen > 0 then break end
        end
        local rising = true
        for i = 2, #seen do rising = rising and seen[i] > seen[i - 1] end
        print(#seen > 0, rising, result.samples >= result.maxSamples, result.maxSamples, result.renderPassId,
              zizuza.render.isPaused())
    )");
    // In order: a callback was called, the samples rose from call to call, the final result
    // reached the limit, the limit is the 32 set above, the pass is BEAUTY with id 0, and the
    // engine is paused at the end.
    EXPECT_EQ(printed, "true true true 32 0 true");

    const RefPtr<ImageBuffer> image = resultImage("result");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), unsigned(sceneWidth));
    ASSERT_EQ(image->height(), unsigned(sceneHeight));

    // The engine is paused on the image the script got.
    ApiArray<ApiRenderImage> lent;
    ASSERT_TRUE(ApiRenderEngine::getAndLockAllRenderImages(lent));
    ASSERT_GE(lent.size, 1u);
    const ApiRenderImage& engineImage = lent.data[0];
    ASSERT_EQ(engineImage.type, image->type());
    const size_t row = image->rowBytes();
    size_t differentRows = 0;
    for (unsigned y = 0; y < image->height(); ++y)
    {
        // Row y of the script's image is compared with the engine's row height - 1 - y, so for a
        // height of 4 row 0 meets row 3. The engine's rows lie pitch bytes apart, which may be
        // more than the rowBytes of the copy.
        const auto* source = static_cast<const unsigned char*>(engineImage.buffer) +
                             size_t(image->height() - 1 - y) * engineImage.pitch;
        // Only rowBytes bytes are compared, which leaves out padding at the end of the engine's
        // rows. Differing rows are counted and judged after the unlock, so a mismatch neither
        // leaves the loop early nor floods the log.
        differentRows += std::memcmp(image->pixels() + y * row, source, row) != 0 ? 1 : 0;
    }
    ApiRenderEngine::freeRenderImages(lent);
    ApiRenderEngine::unlockRenderImages();
    EXPECT_EQ(differentRows, 0u);
}

// The functions that only ask or set the engine: after a render the statistics of the beauty
// pass show its samples and the change level is the engine's; the shutter time and a device's
// activity reach the engine.
TEST_F(RenderModuleTest, StatisticsChangeLevelShutterAndDeviceActivityAreTheEnginesOwn)
{
    setMaxSamples(8);
    // 0.375 is 3/8 and exact in binary, so it passes through the engine's float and is printed
    // unchanged. The level is stored in a global for the comparison in C++ below.
    ASSERT_EQ(run(R"(
        local r = zizuza.render.start{renderTargetNode = target}
        local stats = zizuza.render.getAllRenderPassesStatistics()
        print(#stats, stats[1].renderPassId == r.renderPassId, stats[1].maxSamples, stats[1].blendedSamples >= 8)
        level = zizuza.render.getChangeLevel()
        zizuza.render.setShutterTime(0.375)
        print(zizuza.render.getShutterTime())
    )"),
              "1 true 8 true\n0.375");
    lua_State* L = script->luaState();
    lua_getglobal(L, "level");
    // The script read its level before it set the shutter time, so this comparison also expects
    // that setting the shutter time leaves the change level where it was.
    EXPECT_EQ(uint64_t(lua_tonumber(L, -1)), ApiRenderEngine::getCurrentChangeLevel());
    lua_pop(L, 1);
    EXPECT_FLOAT_EQ(ApiRenderEngine::shutterTime(), 0.375f);

    // Makes sure that the device starts out active; otherwise the check after switching it off
    // would prove nothing. Device 1 of the script is device 0 of the engine.
    ASSERT_TRUE(ApiRenderEngine::getRenderDeviceActivity(0));
    EXPECT_EQ(run("zizuza.render.setRenderDeviceActive(1, false)"), "");
    EXPECT_FALSE(ApiRenderEngine::getRenderDeviceActivity(0));
    EXPECT_EQ(run("zizuza.render.setRenderDeviceActive(1, true)"), "");
    EXPECT_TRUE(ApiRenderEngine::getRenderDeviceActivity(0));
    // There is one device, so 2 is the first number past the end. The error comes from
    // checkDeviceIndex, before the engine is called.
    EXPECT_EQ(run("zizuza.render.setRenderDeviceActive(2, false)"), "error: s:1: Invalid device index: 2");
}

TEST_F(RenderModuleTest, ThePreviewRenderTargetRendersToMaxSamples)
{
    ApiNode* preview = ApiProjectManager::previewRenderTarget();
    ASSERT_NE(preview, nullptr);
    ApiNode* kernel = preview->inputNode(P_KERNEL);
    ASSERT_NE(kernel, nullptr);
    // The sample limit belongs to the kernel node and the resolution to the render target. Both
    // are set before the update, so start finds a small render of 4 samples with a known width.
    kernel->setPinValue(P_MAX_SAMPLES, 4, true);
    preview->setPinValue(P_RESOLUTION, Vec2<int>{sceneWidth, sceneHeight}, true);
    ApiChangeManager::update();
    EXPECT_EQ(run(R"(
        local preview = zizuza.render.getPreviewRenderTargetNode()
        previewResult = zizuza.render.start{renderTargetNode = preview}
        print(previewResult.samples >= previewResult.maxSamples, previewResult.maxSamples)
    )"),
              "true 4");
    const RefPtr<ImageBuffer> image = resultImage("previewResult");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), unsigned(sceneWidth));
}

TEST_F(RenderModuleTest, FirstResultAtTheLimitsReturnsWithoutACallback)
{
    // One sample is all: the first result has it; a zero render time is over at the first
    // result.
    const struct
    {
        // Each case puts one limit within reach of the first result and the other far away, so it
        // is clear which of them ended the render.
        int maxSamples;
        const char* maxRenderTime;
    } cases[] = {{1, "86400"}, {1000, "0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maxSamples);
        setMaxSamples(c.maxSamples);
        // The count of 0 shows that a result which already meets a limit is not handed to the
        // callback but returned by start, with its pass and its image. The time limit is kept as
        // text because it is pasted into the script.
        EXPECT_EQ(run(std::string("local calls = 0\n"
                                  "local r = zizuza.render.start{renderTargetNode = target, maxRenderTime = ") +
                      c.maxRenderTime +
                      ", callback = function() calls = calls + 1 end}\n"
                      "print(calls, r.renderPassId, r.image ~= nil)"),
                  "0 0 true");
    }
}

TEST_F(RenderModuleTest, CallbackStopsAndErrorsEndStart)
{
    // More samples than the render gets to within the test, so it ends by what the callback does
    // and not by itself.
    setMaxSamples(100000);
    const struct
    {
        // A Lua statement that becomes the body of the callback. After callbackStop, start returns
        // and the line behind it prints; after an error that line is not reached. A thrown table
        // carries no text, so nothing follows "error: " in the last case.
        const char* callback;
        const char* expected;
    } cases[] = {
        {"zizuza.render.callbackStop()", "stopped 0"},
        {"error('broken callback')", "error: s:1: broken callback"},
        {"error({})", "error: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.callback);
        EXPECT_EQ(run(std::string("local r = zizuza.render.start{renderTargetNode = target, callback = function(r) ") +
                      c.callback + " end}\nprint('stopped', r.renderPassId)"),
                  c.expected);
        // Checked after each of the endings, because the next case renders with the same script
        // and needs a handler that is idle again.
        EXPECT_FALSE(handler().isRendering());
        EXPECT_TRUE(ApiRenderEngine::isRenderingPaused());
    }
}

TEST_F(RenderModuleTest, TheRenderControlsAndANestedStartRefuseInsideTheCallback)
{
    setMaxSamples(100000);
    // pcall keeps a refusal from ending the callback, and gsub strips a position at the front of
    // the message. The nested start raises nothing: it returns an empty result with pass -1 and 0
    // samples, and the outer render can still be stopped afterwards. Once start has returned, the
    // same continue works again, so the last line is false.
    EXPECT_EQ(run(R"(
        local texts = {}
        zizuza.render.start{renderTargetNode = target, callback = function()
            for _, name in ipairs{"pause", "continue", "restart", "clear", "reset"} do
                local ok, message = pcall(zizuza.render[name])
                texts[#texts + 1] = name .. ": " .. tostring(message):gsub("^s:%d+: ", "")
            end
            local nested = zizuza.render.start{renderTargetNode = target}
            texts[#texts + 1] = "nested " .. nested.renderPassId .. " " .. nested.samples
            zizuza.render.callbackStop()
        end}
        print(table.concat(texts, "\n"))
        zizuza.render.continue()
        print(zizuza.render.isPaused())
    )"),
              "pause: invalid call from render callback\n"
              "continue: invalid call from render callback\n"
              "restart: invalid call from render callback\n"
              "clear: invalid call from render callback\n"
              "reset: invalid call from render callback\n"
              "nested -1 0\n"
              "false");
}

TEST_F(RenderModuleTest, ACallbackThatMovesTheCameraSeesOnlyImagesOfTheNewState)
{
    setMaxSamples(100000);
    // The first callback moves the camera and keeps the level that results must carry from then
    // on; it returns before anything is counted. Later results with another level count as stale.
    // Three of them are awaited, so an old image that arrives after the first new one would be
    // noticed too.
    EXPECT_EQ(run(R"(
        local moved, stale, after = nil, 0, 0
        zizuza.render.start{renderTargetNode = target, callback = function(r)
            if moved == nil then
                moved = moveCamera()
                return
            end
            if r.changeLevel ~= moved then stale = stale + 1 end
            after = after + 1
            if after == 3 then zizuza.render.callbackStop() end
        end}
        print(stale, after)
    )"),
              "0 3");
}

// A gui callback that fails while start waits ends the render as a failing result callback
// does; the script can render again afterwards.
TEST_F(RenderModuleTest, AGuiCallbackErrorDuringTheWaitEndsStartWithItsMessage)
{
    setMaxSamples(100000);
    const struct
    {
        // A statement pasted into the first callback, where it queues the event. The handler's
        // error is therefore raised outside the callback, during the wait for the next result.
        const char* post;
        const char* expected;
    } cases[] = {
        {"postMouseDown(b)", "mouse failed"},
        {"postBindingNotice(b, 'opacity')", "bound opacity"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.post);
        // The handlers raise with level 0, which adds no position, so the message is exactly the
        // expected text. Only the first callback posts the event, and fewer than 1000 calls show
        // that the error ended the render long before its 100000 samples. The second start has to
        // return normally: an error that was left pending would be raised there.
        EXPECT_EQ(run(std::string(R"(
            local gui = zizuza.gui
            local b = gui.create({type = gui.componentType.BITMAP, width = 8, height = 8,
                                  mouseCallback = function() error('mouse failed', 0) end})
            -- The script state stays for every case: each binds its own data key.
            gui.bind(b, 'opacity', gui.createPropertyTable(), tostring(b), function() error('bound opacity', 0) end)
            local calls = 0
            print(pcall(zizuza.render.start, {renderTargetNode = target, callback = function()
                calls = calls + 1
                if calls == 1 then )") + c.post + R"( end
            end}))
            print(calls < 1000)
            local r = zizuza.render.start{renderTargetNode = target, callback = function()
                zizuza.render.callbackStop()
            end}
            print('again', r.renderPassId)
        )"),
                  std::string("false ") + c.expected + "\ntrue\nagain 0");
        EXPECT_FALSE(handler().isRendering());
        EXPECT_TRUE(ApiRenderEngine::isRenderingPaused());
    }
}

TEST_F(RenderModuleTest, AnAbortStopsTheRenderAndKillsTheScript)
{
    setMaxSamples(100000);
    // The print behind start must not appear: the kill ends the whole script and not just the
    // render. The script's error and the handler's stop message differ, because start honours the
    // kill request before it would raise the reason of the stop.
    EXPECT_EQ(run("zizuza.render.start{renderTargetNode = target, callback = function() abortScript() end}\n"
                  "print('still running')"),
              "error: Script killed.");
    EXPECT_EQ(handler().stopMessage(), "script aborted");
    EXPECT_TRUE(ApiRenderEngine::isRenderingPaused());
}

// The render loop of the script the application runs, as it stands, and whether the engine
// still has the render thread of its device.
int runningRenderState(lua_State* L)
{
    // Asks the application for its running script and not the fixture for its own, as the test
    // that uses this function runs a separate script through the manager.
    LuaScript* running = zizuzaApp().scriptManager()->runningScript();
    LuaRenderCallbackHandler& handler = running->apiContext()->renderCallbackHandler();
    lua_pushstring(L, handler.stopMessage().c_str());
    lua_pushboolean(L, handler.isRendering());
    lua_pushboolean(L, RenderEngine::instance()->renderThread(0) != nullptr);
    // The three values are printed side by side, for example "render engine reset false false":
    // the stop message, no render in progress and no render thread.
    return 3;
}

TEST_F(RenderModuleTest, AProjectResetInsideTheCallbackEndsTheRenderAndStopsTheEngine)
{
    setMaxSamples(100000);
    // Without the reset ending it, the render would wait for images of a deleted scene until
    // its time limit.
    LuaScript managed(R"(
        local calls = 0
        local r = zizuza.render.start{renderTargetNode = target, maxRenderTime = 120, callback = function()
            calls = calls + 1
            zizuza.project.reset()
            print(runningRenderState())
        end}
        print('returned', calls, r.renderPassId)
    )",
                      "", &listener, nullptr);
    // This script has a Lua state of its own, so the target and the helper function have to be set
    // there as well; the fixture's globals do not reach it.
    luaPushNode(managed.luaState(), target);
    lua_setglobal(managed.luaState(), "target");
    lua_pushcfunction(managed.luaState(), runningRenderState);
    lua_setglobal(managed.luaState(), "runningRenderState");
    // Drops lines from earlier output, so the comparison below sees what this script prints and
    // nothing else.
    listener.lines.clear();
    std::string errorText;
    int32_t line = 0;
    // Runs through the manager, since runningRenderState asks it for the running script. The = in
    // front of the chunk name tells Lua to use the rest as it stands, so positions in messages
    // would read s:1: and so on.
    EXPECT_TRUE(zizuzaApp().scriptManager()->runScript(managed, "=s", errorText, line)) << errorText;
    // The callback finishes its print although the reset has already ended the render around it.
    // It is called once, and start then returns a result for pass 0 instead of raising an error.
    EXPECT_EQ(listener.text(), "render engine reset false false\nreturned 1 0");
}

TEST_F(RenderModuleTest, AnInjectedDriverFailureFailsStartAndLeavesRenderingPaused)
{
    // One launch of the info kernel's wireframe channel fails on its device.
    cudaStandIn::failLaunch("do_wireframe", 1);
    setMaxSamples(100000);
    // No time limit and no callback are given, so it is the failure itself that has to end the
    // wait. Its message comes without a position, since start raises the reason as it is.
    EXPECT_EQ(run("zizuza.render.start{renderTargetNode = target}"), "error: render engine failure");
    EXPECT_TRUE(ApiRenderEngine::isRenderingPaused());
}

TEST_F(RenderModuleTest, AStartOnADeviceThatAlreadyFailedFailsAtOnce)
{
    // The device fails while the target renders for somebody else, before the script starts: its
    // failure is told once, and nobody listened for it.
    cudaStandIn::failLaunch("do_wireframe", 1);
    setMaxSamples(100000);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(target));
    // Waits until the engine reports the failure; only then does the script start, so the failure
    // is older than the render it asks for.
    ASSERT_TRUE(renderEngineTest::pumpUntil([] { return ApiRenderEngine::isRenderFailure(); }));
    // Bounded, so that a start that waits for the failure fails here instead of hanging.
    EXPECT_EQ(run("zizuza.render.start{renderTargetNode = target, maxRenderTime = 60}"),
              "error: render engine failure");
    EXPECT_TRUE(ApiRenderEngine::isRenderingPaused());
}

TEST_F(RenderModuleTest, StartRefusesWhatCannotRender)
{
    // A render target with no kernel connected to it, for the second refusal below.
    ApiNode* bare = ApiNode::create(NT_RENDERTARGET, *ApiProjectManager::rootNodeGraph(), false);
    ASSERT_NE(bare, nullptr);
    luaPushNode(script->luaState(), bare);
    lua_setglobal(script->luaState(), "bare");
    // The refusals of the render itself arrive without a position. A missing table is caught
    // earlier, while the argument is read, and that message names the chunk and line.
    EXPECT_EQ(run("zizuza.render.start{}"), "error: render target node doesn't exist");
    EXPECT_EQ(run("zizuza.render.start{renderTargetNode = bare}"), "error: no kernel node connected to render target");
    EXPECT_EQ(run("zizuza.render.start()"), "error: s:1: Expecting a table with properties.");

    // The target is complete here, but with the only device switched off there is nothing to
    // render on. The device is switched on again below.
    ApiRenderEngine::setRenderDeviceActivity(0, false);
    EXPECT_EQ(run("zizuza.render.start{renderTargetNode = target}"), "error: no supported render device is active");
    ApiRenderEngine::setRenderDeviceActivity(0, true);
}

TEST_F(RenderModuleTest, MaxRenderTimeEndsARenderThatStopsDeliveringResults)
{
    // The engine is paused behind the loop's back: its render time stands still below the limit.
    setMaxSamples(100000);
    const juce::uint32 begin = juce::Time::getMillisecondCounter();
    // After the first callback no new results come, and the last reported render time stays below
    // the limit of 1. The render can therefore not end by the time in its results; start has to
    // keep a clock of its own for this case.
    EXPECT_EQ(run(R"(
        local calls, time = 0, 0
        local r = zizuza.render.start{renderTargetNode = target, maxRenderTime = 1, callback = function(r)
            calls = calls + 1
            time = r.renderTime
            if calls == 1 then pauseEngine() end
        end}
        print(calls >= 1, time < 1, r.renderPassId)
    )"),
              "true true 0");
    EXPECT_EQ(handler().stopMessage(), "max render time reached");
    // The wait lasts at least 3000 ms although the limit was 1, so start does not give up as soon
    // as the limit has passed. The unsigned difference stays right even if the millisecond counter
    // wraps between the two readings.
    EXPECT_GE(juce::Time::getMillisecondCounter() - begin, juce::uint32(3000));
}

TEST_F(RenderModuleTest, AStartWhileAnotherScriptRendersFailsAndLeavesItsRenderAlone)
{
    setMaxSamples(100000);
    // The second script starts during the first callback, and its error comes back as text, so the
    // first script is not disturbed by it. Two more callbacks must follow before the stop; they
    // show that the refused start neither ended nor replaced the running render.
    EXPECT_EQ(run(R"(
        local calls, other = 0, nil
        zizuza.render.start{renderTargetNode = target, callback = function()
            calls = calls + 1
            if calls == 1 then other = startOtherScript() end
            if calls == 3 then zizuza.render.callbackStop() end
        end}
        print(calls, other)
    )"),
              "3 error: render engine is busy with the render of another script");
}

TEST_F(RenderModuleTest, AQuittingMessageLoopEndsStartAndReleasesTheEngine)
{
    setMaxSamples(100000);
    EXPECT_EQ(run("zizuza.render.start{renderTargetNode = target, callback = function() quitApplication() end}"),
              "error: application is quitting");
    EXPECT_FALSE(handler().isRendering());
    // After the quit the control must have let go of the engine's callbacks, besides the handler
    // being idle.
    EXPECT_FALSE(handler().renderControl()->holdsEngineCallbacks());
}

TEST_F(RenderModuleTest, DisplayedPassAndPassInfo)
{
    // Z_DEPTH is known to the catalogue, so its info can be read, but it is not enabled on the
    // target and cannot be displayed. select(2, ...) picks the message from what pcall returns. It
    // has no position in front because the function is called by pcall itself, which is not Lua
    // code with a line.
    EXPECT_EQ(run(R"(
        zizuza.render.setDisplayRenderPassId(zizuza.render.renderPassId.BEAUTY)
        local info = zizuza.render.getRenderPassInfo(0)
        local depth = zizuza.render.getRenderPassInfo(zizuza.render.renderPassId.Z_DEPTH)
        print(zizuza.render.getDisplayRenderPassId(), info.name, info.shortName, info.isInfo, info.pinId, depth.isInfo)
        print(select(2, pcall(zizuza.render.setDisplayRenderPassId, zizuza.render.renderPassId.Z_DEPTH)))
    )"),
              "0 Beauty Main false 0 true\n"
              "failed set display render pass to \"Z-depth\"");

    // Another client tonemaps two passes: the beauty pass is reported, with a line.
    const RenderPassId two[] = {RENDER_PASS_BEAUTY, RENDER_PASS_Z_DEPTH};
    ApiArray<RenderPassId> passes;
    // Borrows the local array, which therefore has to outlive the call below.
    passes.data = two;
    passes.size = 2;
    ASSERT_TRUE(ApiRenderEngine::setAsyncTonemapRenderPasses(passes));
    // Cleared right before the query, so the count of exactly one belongs to that single call.
    renderEngineTest::LineLog::instance().clear();
    EXPECT_EQ(run("print(zizuza.render.getDisplayRenderPassId())"), "0");
    EXPECT_EQ(renderEngineTest::LineLog::instance().count("invalid number of tonemap passes 2"), 1);
}

TEST_F(RenderModuleTest, DevicesModesAndRegionCheckTheirArguments)
{
    // In fails, the outer parentheses cut off gsub's second result, the number of replacements.
    // The rejected numbers lie next to the valid ranges, such as devices 0 and 2 around the only
    // device 1. The third entry of regionMin, 99, has no effect because a corner consists of two
    // numbers. The list of pass ids is longer than the 28 named constants, and its first id is 0.
    EXPECT_EQ(run(R"(
        local function fails(f, ...) return (select(2, pcall(f, ...)):gsub("^s:%d+: ", "")) end
        local r = zizuza.render
        print(r.getDeviceCount(), r.getDeviceProperties(1).index, r.getDeviceProperties(1).supported)
        print(fails(r.getDeviceProperties, 0), fails(r.getDeviceProperties, 2))
        print(fails(r.setSubSampleMode, 0), fails(r.setSubSampleMode, 5), fails(r.setClayMode, 3))
        r.setSubSampleMode(r.subSampleMode.SS_2X2)
        r.setClayMode(r.clayMode.GREY)
        print(r.getSubSampleMode(), r.getClayMode())
        r.setRenderRegion{active = true, regionMin = {2, 3, 99}, regionMax = {10, 20}}
        local region = r.getRenderRegion()
        print(region.active, region.regionMin[1], region.regionMin[2], region.regionMax[1], region.regionMax[2])
        print(#r.getAllRenderPassIds() > 28, r.getAllRenderPassIds()[1], r.getMemoryUsage().meshCount ~= nil)
    )"),
              "1 1 true\n"
              "Invalid device index: 0 Invalid device index: 2\n"
              "invalid sub-sampling mode invalid sub-sampling mode invalid clay mode\n"
              "2 1\n"
              "true 2 3 10 20\n"
              "true 0 true");
}
TEST(RenderModuleRegistration, FunctionsTablesAndConstants)
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    // Fixed numbers and names: whoever adds a function, a property table or a constant to the
    // module has to extend this test too.
    EXPECT_EQ(registry.functionNames("render").size(), 28u);
    // The names are expected in the order in which registerTables adds them, which is alphabetical
    // as well.
    EXPECT_EQ(registry.propertiesNames("render"),
              (std::vector<std::string>{"PROPS_RENDER_DEVICE", "PROPS_RENDER_MEM_USAGE", "PROPS_RENDER_PASS_EXPORT",
                                        "PROPS_RENDER_PASS_INFO", "PROPS_RENDER_PASS_STATISTICS", "PROPS_RENDER_REGION",
                                        "PROPS_RENDER_RESULT", "PROPS_RENDER_START"}));
    const struct
    {
        // Each row names the last constant of its table along with the number of entries, so a
        // registration loop that stops one entry short fails both checks.
        const char* table;
        size_t count;
        const char* constant;
        int32_t value;
    } tables[] = {
        {"renderPassId", 28, "RENDER_LAYER_MASK", 100013}, {"imageType", 4, "EXRTONEMAPPED", 3},
        {"exrCompressionType", 8, "B44A", 8},              {"subSampleMode", 3, "SS_4X4", 4},
        {"clayMode", 3, "COLOR", 2},
    };
    for (const auto& t : tables)
    {
        SCOPED_TRACE(t.table);
        const LuaEnumDoc& doc = registry.enumDoc("render", t.table);
        EXPECT_EQ(doc.values.size(), t.count);
        EXPECT_EQ(doc.values.at(t.constant), t.value);
    }
}
} // namespace luaRenderModuleTest
