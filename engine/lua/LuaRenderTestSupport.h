#pragma once
// Test support of scripts that render: stand-in devices, and a small scene built through the
// exported node interface (the assimp box seen by the render target's camera, rendered by an
// info kernel into a small image); a script whose global "target" is the render target node.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "api/zizuza.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "render/RenderEngineTestSupport.h"

namespace luaRenderTest
{
using namespace Zizuza;

class ScriptRenderTest : public renderEngineTest::RenderEngineTest
{
public:
    static constexpr int sceneWidth = 32;
    static constexpr int sceneHeight = 24;

    ScriptRenderTest() : RenderEngineTest(1, false) {}

protected:
    void SetUp() override
    {
        RenderEngineTest::SetUp();
        buildApiScene();
        script = newScript();
    }

    void TearDown() override
    {
        script.reset();
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        ApiRenderEngine::setOnRenderFailureCallback(nullptr, nullptr);
        RenderEngineTest::TearDown();
    }

    std::unique_ptr<LuaScript> newScript()
    {
        auto fresh = std::make_unique<LuaScript>("", "", &listener, nullptr);
        luaPushNode(fresh->luaState(), target);
        lua_setglobal(fresh->luaState(), "target");
        return fresh;
    }

    // Runs the snippet (chunk name "s") in the script: what it printed, or "error: " and the
    // error text.
    std::string run(const std::string& code) { return runIn(*script, code); }

    std::string runIn(LuaScript& run, const std::string& code)
    {
        listener.lines.clear();
        std::string errorText;
        int32_t line = 0;
        if (!run.runChunk("=s", code, errorText, line))
            return "error: " + errorText;
        return listener.text();
    }

    void setGlobal(const char* name, lua_CFunction function)
    {
        lua_pushcfunction(script->luaState(), function);
        lua_setglobal(script->luaState(), name);
    }

    void setMaxSamples(int samples)
    {
        kernelNode->setPinValue(P_MAX_SAMPLES, samples, true);
        ApiChangeManager::update();
    }

    luaTest::RecordingListener listener;
    std::unique_ptr<LuaScript> script;
    ApiNode* target = nullptr;
    ApiNode* cameraNode = nullptr;
    ApiNode* kernelNode = nullptr;

private:
    void buildApiScene()
    {
        ApiRootNodeGraph* root = ApiProjectManager::rootNodeGraph();
        ASSERT_NE(root, nullptr);
        target = ApiNode::create(NT_RENDERTARGET, *root, true);
        ApiNode* box = ApiNode::create(NT_GEO_MESH, *root, true);
        ASSERT_NE(target, nullptr);
        ASSERT_NE(box, nullptr);
        box->set(A_FILENAME, renderEngineTest::objModel("box.obj").c_str(), true);
        target->connectTo(P_MESH, box, true, true);
        cameraNode = target->connectedNode(P_CAMERA);
        ASSERT_NE(cameraNode, nullptr);
        cameraNode->setPinValue(P_POSITION, Vec3<float>{2.0f, 1.5f, 3.0f}, true);
        cameraNode->setPinValue(P_TARGET, Vec3<float>{0.0f, 0.0f, 0.0f}, true);
        target->setPinValue(P_RESOLUTION, Vec2<int>{sceneWidth, sceneHeight}, true);
        kernelNode = target->createInternal(P_KERNEL, NT_KERN_INFO, true, true);
        ASSERT_NE(kernelNode, nullptr);
        kernelNode->setPinValue(P_MAX_SAMPLES, 8, true);
        kernelNode->setPinValue(P_DISTRUBUTED_TRACING, false, true);
        ApiChangeManager::update();
    }
};
} // namespace luaRenderTest
