/*
 * Keeps the process-wide benchmark flag and runs the bundled benchmark script through the script
 * manager. runBenchmark sets the flag before the script starts, so the script already finds the
 * mode on, and shows a message box when the run returns false.
 */
#include "lua/LuaBenchmark.h"

#include "base/MessageBox.h"
#include "base/ResourceData.h"
#include "base/Utf8Text.h"
#include "lua/LuaScriptManager.h"

namespace {

bool benchmarkMode = false;

bool runBenchmarkScript(const std::vector<std::string>& arguments, std::string& errorText)
{
    LuaScriptManager* manager = LuaScriptManager::instance();
    // Without a manager no state can run the script; the text set here reaches the user through
    // the same message box as a script error.
    if (manager == nullptr)
    {
        errorText = "the application is not started";
        return false;
    }
    int32_t errorLine = 0;
    return manager->runScriptText(resourceSlots[ResourceSlot::benchmarkScript].text(), "zizuzabenchmark.lua",
                                  &arguments, nullptr, errorText, errorLine);
}

} // namespace

bool isBenchmarkMode()
{
    return benchmarkMode;
}

void runBenchmark(const std::vector<std::string>& arguments)
{
    benchmarkMode = true;
    std::string errorText;
    if (!runBenchmarkScript(arguments, errorText))
        showMessage("Zizuza Benchmark Error",
                    juce::String("Zizuza Benchmark Error:\n") + utf8ToJuceString(errorText.c_str()), nullptr,
                    MessageType::Error);
}

bool benchmarkUploadSupported()
{
    return false;
}

bool benchmarkUploadResult(const std::string&)
{
    return false;
}

void setBenchmarkModeForTesting(bool on)
{
    benchmarkMode = on;
}
