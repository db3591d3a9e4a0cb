// The built-in scripts of the resource data, each run as the script manager runs it (the
// extension scripts first) on a small scene that renders quickly on the stand-in devices, writing
// into a folder of the test's own.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ZizuzaApp.h"
#include "base/ResourceData.h"
#include "lua/LuaRenderTestSupport.h"
#include "lua/LuaScriptManager.h"

namespace builtinScriptsTest
{
using namespace Zizuza;

// Gives each test a temporary folder and the means to run a script in it, and to examine what it
// printed and wrote. The scene nodes, the listener and the scene size come from the base fixture.
class BuiltinScriptsTest : public luaRenderTest::ScriptRenderTest
{
protected:
    void SetUp() override
    {
        ScriptRenderTest::SetUp();
        // createTempFile only picks an unused name; the folder itself is made by the next line.
        folder = juce::File::createTempFile("scripts");
        // A fatal failure here keeps the test body from running, so no script starts without its
        // folder.
        ASSERT_TRUE(folder.createDirectory().wasOk());
    }

    void TearDown() override
    {
        // Removed before the base fixture is torn down, the reverse of the order in SetUp.
        folder.deleteRecursively();
        ScriptRenderTest::TearDown();
    }

    // Finds a script by its exact name. An unknown name records a test failure and returns null,
    // which runBuiltin turns into an error text instead of using it.
    const LuaScriptInfo* builtin(const std::string& name)
    {
        for (const LuaScriptInfo& info : zizuzaApp().scriptManager()->builtinScripts())
            if (info.name == name)
                return &info;
        ADD_FAILURE() << "no built-in script " << name;
        return nullptr;
    }

    // Runs the built-in script with the global "outputFolder" set to the test's folder: the
    // printed lines, or "error: " and the error text.
    std::string runBuiltin(const std::string& name, int32_t* numericResult = nullptr)
    {
        const LuaScriptInfo* info = builtin(name);
        if (info == nullptr)
            return "error: missing";
        return runText(info->sourceText(), info->scriptId, info->name, numericResult);
    }

    std::string runText(const std::string& text, const std::string& scriptId, const std::string& chunkName,
                        int32_t* numericResult = nullptr)
    {
        // Drops the lines of an earlier run, so a test may run several scripts and see the output
        // of the latest alone.
        listener.lines.clear();
        LuaScript run(text, scriptId, &listener, nullptr);
        // Set before the script runs, because the script reads the global to find where to write.
        lua_pushstring(run.luaState(), folder.getFullPathName().toRawUTF8());
        lua_setglobal(run.luaState(), "outputFolder");
        std::string errorText;
        int32_t line = 0;
        if (!zizuzaApp().scriptManager()->runScript(run, chunkName, errorText, line))
            return "error: " + errorText;
        // On success the last argument of runScript is taken as the script's numeric result. After
        // an error the caller's variable keeps its old value.
        if (numericResult != nullptr)
            *numericResult = line;
        return listener.text();
    }

    // The file names in the test's folder, sorted.
    std::vector<std::string> writtenFiles() const
    {
        std::vector<std::string> names;
        // The search is recursive and includes folders, so a stray subfolder shows up in the
        // comparison as well.
        for (const juce::File& file : folder.findChildFiles(juce::File::findFilesAndDirectories, true))
            names.push_back(file.getRelativePathFrom(folder).toStdString());
        // The order of a directory listing is not guaranteed; sorting lets tests compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every file is an image of the scene's size.
    void expectSceneImages(const std::vector<std::string>& names) const
    {
        // An empty list passes without a check, so the tests compare the names first.
        for (const std::string& name : names)
        {
            const juce::Image image = juce::ImageFileFormat::loadFrom(folder.getChildFile(name));
            EXPECT_TRUE(image.isValid()) << name;
            EXPECT_EQ(image.getWidth(), sceneWidth) << name;
            EXPECT_EQ(image.getHeight(), sceneHeight) << name;
        }
    }

    juce::File folder;
};

std::vector<std::string> numberedNames(const char* pattern, int count)
{
    std::vector<std::string> names;
    char name[64];
    for (int index = 0; index < count; ++index)
    {
        std::snprintf(name, sizeof(name), pattern, index);
        names.push_back(name);
    }
    return names;
}

// Every line matches the pattern.
void expectLines(const std::string& printed, const std::string& pattern, size_t count)
{
    std::vector<std::string> lines;
    std::istringstream stream(printed);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // Leaves this helper only; the calling test goes on. The count is checked first because an
    // empty output would otherwise match any pattern.
    ASSERT_EQ(lines.size(), count) << printed;
    const std::regex expected(pattern);
    // regex_match must cover the whole line, so extra text before or after fails.
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, expected)) << line;
}

TEST_F(BuiltinScriptsTest, BatchRenderingSavesOneImagePerRenderTarget)
{
    // The space in the name becomes an underscore in the file name, while the printed line keeps
    // the name as it is.
    target->setName("Main view");
    ApiChangeManager::update();
    const std::string printed = runBuiltin("Batch rendering");
    expectLines(printed, "Main view: 8 samples in 00:00:\\d\\d\\.\\d\\d -> .*/01_Main_view\\.png", 1);
    EXPECT_EQ(writtenFiles(), std::vector<std::string>{"01_Main_view.png"});
    expectSceneImages(writtenFiles());
}

TEST_F(BuiltinScriptsTest, BatchRenderingNamesEachImageByItsTargetsPlaceAndName)
{
    ApiNode* second = ApiNode::create(NT_RENDERTARGET, *ApiProjectManager::rootNodeGraph(), true);
    ASSERT_NE(second, nullptr);
    // The slash must become an underscore too; kept as it is, it would point into a subfolder
    // "02_side".
    second->setName("side/view 2");
    // The second target shares the mesh and the camera of the first and gets a kernel of its own.
    second->connectTo(P_MESH, target->connectedNode(P_MESH), true, true);
    second->connectTo(P_CAMERA, cameraNode, true, true);
    second->setPinValue(P_RESOLUTION, Vec2<int>{sceneWidth, sceneHeight}, true);
    ApiNode* kernel = second->createInternal(P_KERNEL, NT_KERN_INFO, true, true);
    ASSERT_NE(kernel, nullptr);
    // Two samples keep the second render short.
    kernel->setPinValue(P_MAX_SAMPLES, 2, true);
    kernel->setPinValue(P_DISTRUBUTED_TRACING, false, true);
    ApiChangeManager::update();
    const std::string printed = runBuiltin("Batch rendering");
    // The output has no newline after its last line, so one newline means two lines.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(writtenFiles(), (std::vector<std::string>{"01_Render_target.png", "02_side_view_2.png"})) << printed;
    expectSceneImages(writtenFiles());
}

// Without a render target every rendering script stops with its message before it writes.
TEST_F(BuiltinScriptsTest, RenderingScriptsRefuseASceneWithoutRenderTarget)
{
    target->destroy();
    // Cleared together with the target, so that the fixture keeps no pointer to the destroyed
    // node.
    target = nullptr;
    cameraNode = nullptr;
    kernelNode = nullptr;
    ApiChangeManager::update();
    struct Case
    {
        const char* script;
        const char* error;
    };
    // The expected texts hold the chunk name and the line in the script that raises the error.
    // Adding or removing lines above that point in a script changes the number here.
    const Case cases[] = {
        {"Batch rendering", "error: [string \"Batch rendering\"]:9: the current scene has no render target"},
        {"Daylight animation", "error: [string \"Daylight animation\"]:9: no render target in the current scene"},
        {"Turntable animation", "error: [string \"Turntable animation\"]:10: no render target in the current scene"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runBuiltin(c.script), c.error);
    // The benchmark is taken from its resource slot and run as text, with the id and chunk name
    // given by hand.
    EXPECT_EQ(runText(resourceSlots[ResourceSlot::benchmarkScript].text(), "benchmark", "benchmark.lua"),
              "error: [string \"benchmark.lua\"]:8: no render target in the current scene");
    EXPECT_TRUE(writtenFiles().empty());
}

// The helpers that the extension scripts give every script.
TEST_F(BuiltinScriptsTest, ExtensionHelpersPrintMessagesAndChooseTheOutputFolder)
{
    // The expected folder is worked out at run time, since it differs between machines and users.
    const std::string home =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
    // The script first sees the folder set by runText, so the comparison prints true; after the
    // global is set to nil the helper falls back to the home folder. This must run before the
    // project is saved below, which changes the fallback.
    EXPECT_EQ(runText("helpers.showMessage('Done', 'all frames saved')\n"
                      "print(helpers.outputFolder() == outputFolder)\n"
                      "outputFolder = nil\n"
                      "print(helpers.outputFolder())",
                      "", "t"),
              "Done: all frames saved\ntrue\n" + home)
        << "an unsaved project writes into the home folder";

    const juce::File projectFolder = folder.getChildFile("project");
    ASSERT_TRUE(projectFolder.createDirectory().wasOk());
    ASSERT_TRUE(ApiProjectManager::saveProject(projectFolder.getChildFile("scene.rvs").getFullPathName().toRawUTF8()));
    // An empty string counts as no folder, just like nil, so the helper falls back to the
    // project's place.
    EXPECT_EQ(runText("outputFolder = '' print(helpers.outputFolder())", "", "t"),
              projectFolder.getFullPathName().toStdString())
        << "a saved project writes beside its file";
}

TEST_F(BuiltinScriptsTest, DaylightAnimationRendersTheDayAndPutsTheHourBack)
{
    // The scene starts without a daylight environment, so the first run must stop with a message
    // and write nothing. The environment is added afterwards for the real run.
    EXPECT_EQ(runBuiltin("Daylight animation"),
              "error: [string \"Daylight animation\"]:15: the render target has no daylight environment with a sun "
              "direction");
    EXPECT_TRUE(writtenFiles().empty());

    ApiNode* environment = target->createInternal(P_ENVIRONMENT, NT_ENV_DAYLIGHT, true, true);
    ASSERT_NE(environment, nullptr);
    ApiNode* sun = environment->connectedNode(P_SUN_DIR);
    // A sun direction is created only when the new environment does not already come with one.
    if (sun == nullptr)
        sun = environment->createInternal(P_SUN_DIR, NT_SUN_DIRECTION, true, true);
    ASSERT_NE(sun, nullptr);
    // Differs from the last hour rendered, 20, so the check at the end notices a script that
    // leaves its own value behind.
    sun->setPinValue(P_HOUR, 9.5f, true);
    ApiChangeManager::update();

    const std::string printed = runBuiltin("Daylight animation");
    // From 6 to 20 hours in 29 frames is a step of 14 / 28 = 0.5 hours.
    expectLines(printed, "[ \\d]\\d\\.\\d\\d h rendered in 00:00:\\d\\d\\.\\d\\d", 29);
    EXPECT_EQ(printed.substr(0, 6), " 6.00 ");
    // Frame 14 is 6 + 14 * 0.5 = 13. The newline in the search text ties the hour to the start of
    // a line.
    EXPECT_NE(printed.find("\n13.00 h"), std::string::npos) << "the middle frame";
    // Hours are padded to five characters, so with the space after it the hour takes six, as in "
    // 6.00 " above.
    EXPECT_EQ(printed.substr(printed.rfind('\n') + 1, 6), "20.00 ");
    EXPECT_EQ(writtenFiles(), numberedNames("daylight_%04d.png", 29));
    expectSceneImages(writtenFiles());
    float hour = 0;
    sun->getPinValue(P_HOUR, hour);
    EXPECT_FLOAT_EQ(hour, 9.5f);
}

TEST_F(BuiltinScriptsTest, TurntableAnimationCirclesTheCameraAndPutsItBack)
{
    const std::string printed = runBuiltin("Turntable animation");
    // One progress line for each of the 36 frames; the bar may consist of hash signs, dots or
    // both.
    expectLines(printed, "\\[#*\\.*\\] +\\d+%", 36);
    EXPECT_EQ(printed.substr(printed.rfind('\n') + 1), "[####################] 100%");
    EXPECT_EQ(writtenFiles(), numberedNames("turntable_%04d.png", 36));
    expectSceneImages(writtenFiles());
    juce::MemoryBlock first, quarterTurn;
    ASSERT_TRUE(folder.getChildFile("turntable_0000.png").loadFileAsData(first));
    // Nine of 36 frames are a quarter of the circle.
    ASSERT_TRUE(folder.getChildFile("turntable_0009.png").loadFileAsData(quarterTurn));
    // Compares the bytes of the two files, which is enough to show that the camera moved.
    EXPECT_NE(first, quarterTurn) << "a quarter turn shows the box from another side";
    Vec3<float> position{};
    cameraNode->getPinValue(P_POSITION, position);
    // The position must be the one the camera had before the script ran, not that of the last
    // frame.
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    EXPECT_FLOAT_EQ(position.y, 1.5f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
}

TEST_F(BuiltinScriptsTest, BenchmarkPrintsAndReturnsTheSpeedOfTheActiveDevices)
{
    // Starts at -1, which the comparison below cannot accept, because the printed speed has no
    // minus sign.
    int32_t result = -1;
    const std::string printed =
        runText(resourceSlots[ResourceSlot::benchmarkScript].text(), "benchmark", "benchmark.lua", &result);
    expectLines(printed, "\\d+\\.\\d\\d samples per second on Stand-in 0", 1);
    // stod reads the number at the start of the line and stops at the space; the cast drops the
    // decimals, so 12.75 gives 12.
    EXPECT_EQ(result, int32_t(std::stod(printed)));
    EXPECT_TRUE(writtenFiles().empty());
}

} // namespace builtinScriptsTest
