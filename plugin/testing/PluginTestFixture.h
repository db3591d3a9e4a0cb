// Tests of the plug-in's own code on the host stand-in: the plug-in's objects are linked into
// the test binary, so a test calls PluginStart and the internal functions directly.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "testing/HostTestFixture.h"
#include "api/zizuza.h"
#include "core/Logging.h"
#include "entry/Main.h"
#include "live/zizuzaLive.h"
#include "src/ShaderFamily.h"
#include "src/pluginCameraTag.h"
#include "src/pluginDiffuseMaterial.h"
#include "src/pluginEnvironmentTags.h"
#include "src/pluginLightTag.h"
#include "src/pluginMixMaterial.h"
#include "src/pluginObjectTag.h"
#include "src/pluginPortalMaterial.h"
#include "src/pluginScatterObject.h"

namespace plugintest {

// The document's last material; null without materials.
inline BaseMaterial* lastMaterialOf(BaseDocument* doc)
{
    BaseMaterial* m = doc->GetFirstMaterial();
    while (m != nullptr && m->GetNext() != nullptr)
        m = m->GetNext();
    return m;
}

// How often the host's console shows the line.
inline int consoleCount(const std::string& line)
{
    const std::vector<std::string> lines = HostState::get().consoleLines();
    return int(std::count(lines.begin(), lines.end(), line));
}

// The images the build draws into a deliverable's res/, drawn once per test process into a
// folder of its own: test processes that run at the same time would otherwise copy images
// another one is rewriting. Removed when the process ends.
inline const std::string& pluginImages()
{
    struct Images
    {
        std::string folder;
        Images()
        {
#ifdef ZIZUZA_MAKEPLUGINRES
            const std::string f = ::testing::TempDir() + "plugin-res-images-" + std::to_string(getpid());
            std::error_code ec;
            std::filesystem::create_directories(f, ec);
            const std::string command = std::string(ZIZUZA_MAKEPLUGINRES) + " '" + f + "'";
            if (std::system(command.c_str()) == 0)
                folder = f;
#endif
        }
        ~Images()
        {
            std::error_code ec;
            if (!folder.empty())
                std::filesystem::remove_all(folder, ec);
        }
    };
    static const Images images;
    return images.folder;
}

// The plug-in folder of the session gets the plug-in's texts, descriptions and images, as a
// deliverable's folder has.
inline void copyPluginTexts()
{
    std::error_code ec;
    const std::filesystem::path res = std::filesystem::path(GeGetPluginPath().GetString().GetStdString()) / "res";
    std::filesystem::create_directories(res, ec);
    const auto options = std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive;
    std::filesystem::copy(ZIZUZA_SOURCE_DIR "/plugin/res", res, options, ec);
    if (!pluginImages().empty())
        std::filesystem::copy(pluginImages(), res, options, ec);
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

// The tags and the scatter object as the plug-in's start registers them, with the materials
// and shaders their buttons make.
inline bool registerTagsAndScatter()
{
    return registerMaterialsAndShaders() && RegisterZizuzaCamera() && RegisterZizuzaEnvironmentTag() && RegisterZizuzaDayLightTag() &&
           RegisterZizuzaLightTag() && RegisterZizuzaObjectTag() && RegisterScatterObject();
}

// A plug-in node of the type, made as the host makes one (its Init has run).
template <typename T = BaseList2D>
T* makeNode(Int32 type)
{
    return static_cast<T*>(BaseList2D::Alloc(type));
}

// A picture of the session's sandbox kept in the test's temporary folder, to be looked at.
inline void keepToLookAt(const Filename& file, const std::string& name)
{
    std::error_code ec;
    std::filesystem::copy_file(file.GetString().GetStdString(), ::testing::TempDir() + name, std::filesystem::copy_options::overwrite_existing, ec);
}

// The picture matches the plug-in's golden of that name within a tolerance; otherwise the
// picture is kept in the test's temporary folder under the golden's name, to be looked at (and,
// once looked at, to become the golden).
inline ::testing::AssertionResult matchesGolden(const Filename& png, const std::string& name)
{
    keepToLookAt(png, "plugin-golden-" + name);
    const Filename golden(String(std::string(ZIZUZA_PLUGIN_GOLDEN) + "/" + name));
    ::testing::AssertionResult close = hosttest::imagesClose(png, golden, 8);
    if (!close)
        close << "; the picture is kept at " << ::testing::TempDir() + "plugin-golden-" + name;
    return close;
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

#ifdef ZIZUZA_COVERAGE
extern "C" void __gcov_dump(void);
#endif

// A child that ends with _Exit writes no coverage counters unless told to: in the coverage
// build (scripts/coverage.sh) what only a fresh process calls would count as never called.
inline void writeCoverageCounters()
{
#ifdef ZIZUZA_COVERAGE
    __gcov_dump();
#endif
}

// Runs the body in a new process of this test binary; its failures are the test's. The device
// layer enumerates the driver's devices once per process, as a program does with a GPU driver:
// a test that shapes the devices runs afresh in a child, and this process keeps its driver.
template <typename Body>
void inFreshProcess(Body body)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            // The child reports nothing itself: its failures go to the standard error, which
            // the parent shows.
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                body();
            }
            for (int i = 0; i < failures.size(); ++i)
                std::fprintf(stderr, "%s:%d: %s\n", failures.GetTestPartResult(i).file_name(), failures.GetTestPartResult(i).line_number(),
                             failures.GetTestPartResult(i).message());
            writeCoverageCounters();
            std::_Exit(failures.size() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The render settings' key of "Lock resolution".
constexpr UInt32 kLockResolutionKey = 1279478610;  // 'LCKR'

// A session on the real clock whose dialogs open in real windows on the display.
inline HostSessionOptions realWindowOptions(const std::string& display)
{
    HostSessionOptions o = hosttest::failingOnViolations();
    o.virtualClock = false;
    o.showDisplay = display;
    return o;
}

// A session on the virtual clock: no engine thread may run in it.
// A benchmark's start: a real-clock session with the plug-in's texts and the plug-in started in
// it as the plug-in tests start it; null, after a line, when the start failed or ready says the
// plug-in lacks what the benchmark needs.
inline std::unique_ptr<HostSession> benchmarkPluginSession(const std::function<bool()>& ready)
{
    HostSessionOptions options;
    options.virtualClock = false;
    auto session = std::make_unique<HostSession>(options);
    copyPluginTexts();
    if (!PluginStart() || RVLLIVE == nullptr || !ready())
    {
        std::printf("the plug-in did not start\n");
        return nullptr;
    }
    return session;
}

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

// A message plug-in of the test that keeps the help pages asked for: the page to open (18010)
// and the page an open help window switches to (18011), in order.
class HelpPages : public MessageData
{
public:
    std::vector<std::pair<Int32, std::string>> pages;
    Bool CoreMessage(Int32 id, const BaseContainer& bc) override
    {
        if (id == 18010 || id == 18011)
            pages.emplace_back(id, static_cast<const char*>(bc.GetVoid(BFM_CORE_PAR1)));
        return true;
    }
    // The pages of one message id.
    std::vector<std::string> of(Int32 id) const
    {
        std::vector<std::string> out;
        for (const auto& p : pages)
            if (p.first == id)
                out.push_back(p.second);
        return out;
    }
};

// Registers a HelpPages under a test's own message plug-in id; the host owns it.
inline HelpPages* watchHelpPages()
{
    auto* pages = new HelpPages();
    return RegisterMessagePlugin(1000904, String(), 0, pages) ? pages : nullptr;
}

} // namespace plugintest
