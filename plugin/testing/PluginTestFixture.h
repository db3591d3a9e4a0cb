// Tests of the plug-in's own code on the host stand-in: the plug-in's objects are linked into
// the test binary, so a test calls PluginStart and the internal functions directly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/HostTestFixture.h"
#include "api/zizuza.h"
#include "core/Logging.h"
#include "core/Main.h"
#include "live/zizuzaLive.h"
#include "src/ShaderFamily.h"
#include "src/pluginDiffuseMaterial.h"
#include "src/pluginMixMaterial.h"
#include "src/pluginPortalMaterial.h"

namespace plugintest {

// How often the host's console shows the line.
inline int consoleCount(const std::string& line)
{
    const std::vector<std::string> lines = HostState::get().consoleLines();
    return int(std::count(lines.begin(), lines.end(), line));
}

// The plug-in folder of the session gets the plug-in's texts, as a deliverable's folder has.
inline void copyPluginTexts()
{
    std::error_code ec;
    const std::filesystem::path res = std::filesystem::path(GeGetPluginPath().GetString().GetStdString()) / "res";
    std::filesystem::create_directories(res, ec);
    std::filesystem::copy(ZIZUZA_SOURCE_DIR "/plugin/res", res, std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive, ec);
}

// The plug-in's materials and shaders, registered as the plug-in's start registers them but
// without the live controller and the engine; their names come from the plug-in's texts.
inline bool registerMaterialsAndShaders()
{
    bool ok = PluginMessage(C4DPL_INIT_SYS, nullptr) && RegisterZizuzaDiffuseMaterial() && RegisterZizuzaMixMaterial() &&
              RegisterZizuzaPortalMaterial();
    for (const ShaderMember& m : shaderFamily())
        ok = registerShaderMember(m.id) && ok;
    return ok;
}

// A plug-in node of the type, made as the host makes one (its Init has run).
template <typename T = BaseList2D>
T* makeNode(Int32 type)
{
    return static_cast<T*>(BaseList2D::Alloc(type));
}

// Sends the host's command line to the plug-in; entries it consumed come back empty.
inline void sendCommandLine(std::vector<std::string>& args)
{
    std::vector<std::vector<char>> storage;
    for (const std::string& a : args)
        storage.emplace_back(a.c_str(), a.c_str() + a.size() + 1);
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    C4DPL_CommandLineArgs record;
    record.argc = Int32(argv.size());
    record.argv = argv.data();
    PluginMessage(C4DPL_COMMANDLINEARGS, &record);
    for (size_t i = 0; i < args.size(); ++i)
        if (argv[i] == nullptr)
            args[i].clear();
}

// A session on the virtual clock: no engine thread may run in it.
class PluginTest : public ::testing::Test
{
protected:
    std::unique_ptr<HostSession> session = std::make_unique<HostSession>(hosttest::failingOnViolations());

    PluginTest() { copyPluginTexts(); }
    ~PluginTest() override
    {
        LOGOUT.store(0);
        session.reset();
    }
};

// A session on the real clock for tests that start the engine library or run threads of
// their own. Whatever the plug-in started is ended with the end of activity.
class PluginEngineTest : public ::testing::Test
{
protected:
    static HostSessionOptions realClock()
    {
        HostSessionOptions o = hosttest::failingOnViolations();
        o.virtualClock = false;
        return o;
    }

    std::unique_ptr<HostSession> session = std::make_unique<HostSession>(realClock());

    PluginEngineTest() { copyPluginTexts(); }
    ~PluginEngineTest() override
    {
        if (RVLLIVE != nullptr)
            closeZizuzaLive();
        if (Zizuza::apiMode_Shared_isStarted())
            Zizuza::apiMode_Shared_exit();
        LOGOUT.store(0);
        session.reset();
    }

    // Waits on the host's loop for a condition of another thread, with a generous bound.
    bool waitFor(const std::function<bool()>& condition)
    {
        return session->runUntil(condition, 120000);
    }
};

// A message plug-in of the test that sees every core message, as the plug-in's hub would.
class CoreMessageRecorder : public MessageData
{
public:
    explicit CoreMessageRecorder(std::function<void(Int32)> onMessage) : onMessage_(std::move(onMessage)) {}
    Bool CoreMessage(Int32 id, const BaseContainer&) override
    {
        onMessage_(id);
        return true;
    }

private:
    std::function<void(Int32)> onMessage_;
};

} // namespace plugintest
