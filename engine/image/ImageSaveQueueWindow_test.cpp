// The save queue's waiting window on a real display: the test process's shared test display
// (Xvfb with openbox: JUCE windows need a window manager there) and the window part in a fresh
// process of this test binary, whose toolkit sees the display from its start.

#include "image/ImageSaveQueue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ZizuzaApp.h"
#include "base/FileName.h"
#include "base/ToolkitDisplay.h"
#include "image/ImageFileTestSupport.h"
#include "image/ImageSaveJob.h"
#include "support/DisplayServer.h"

extern char** environ;

namespace imageSaveQueueWindowTest
{
using imageFileTest::haveTool;

// A process this test started, ended by its id unless it ended by itself.
class Child
{
public:
    // descriptors: (our descriptor, the child's descriptor number) pairs.
    Child(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment,
          const std::vector<std::pair<int, int>>& descriptors = {})
    {
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env(extraEnvironment);
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("DISPLAY=", 0) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const auto& [ours, theirs] : descriptors)
            posix_spawn_file_actions_adddup2(&actions, ours, theirs);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (pid > 0 && !finished)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        finished = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool started() const { return pid > 0; }

private:
    pid_t pid = -1;
    bool finished = false;
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    return text;
}

TEST(ImageSaveQueueWindow, WaitingWindowFollowsThePendingSaves)
{
    if (!haveTool("Xvfb") || !haveTool("openbox") || !haveTool("xprop"))
        GTEST_SKIP() << "needs Xvfb, openbox and xprop";
    // The process's shared test display; only the window part's process talks to it.
    const testDisplay::DisplayServer& server = testDisplay::DisplayServer::instance();
    ASSERT_TRUE(server.ready()) << "no virtual display with a window manager";
    const std::string& display = server.name();

    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile("zizuza_save_window", "", false);
    ASSERT_TRUE(folder.createDirectory());
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    Child part({"/proc/self/exe", "--gtest_filter=ImageSaveQueueWindow.DISABLED_WindowPart",
                "--gtest_also_run_disabled_tests"},
               {"DISPLAY=" + display, "ZIZUZA_SAVE_WINDOW_FOLDER=" + folder.getFullPathName().toStdString()},
               {{output[1], 1}});
    close(output[1]);
    const std::string lines = readAll(output[0]);
    close(output[0]);
    EXPECT_EQ(part.wait(), 0) << lines;
    const std::string second = folder.getChildFile("second.exr").getFullPathName().toStdString();
    EXPECT_NE(lines.find("window: saving 2 images...\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("window: saving " + second + "...\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("after: closed\n"), std::string::npos) << lines;
    EXPECT_TRUE(folder.getChildFile("first.exr").getSize() > 0);
    EXPECT_TRUE(folder.getChildFile("second.exr").getSize() > 0);
    folder.deleteRecursively();
}

// Runs only when the test above asks for it, in its own process, on the display it started.
class TextRecorder : public MainWindow
{
public:
    juce::Component* content() override { return nullptr; }
    void showStatusMessage(const juce::String& text, int) override
    {
        // After the save's message is handled the window shows the saves still pending.
        if (text.startsWith("Saved "))
            juce::MessageManager::callAsync([] { record(); });
    }
    void runScript(int, bool) override {}

    static void record() { std::cout << "window: " << imageSaveWaitText() << std::endl; }
};

RefPtr<ImageSaveJob> largeJob(const std::string& path)
{
    // Large enough that each save lasts well beyond the handling of a message.
    constexpr unsigned side = 2048;
    std::vector<float> pixels(size_t(side) * side * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = float(i % 1013) / 1013.0f;
    return RefPtr<ImageSaveJob>(new ImageSaveJob(pixels.data(), {side, side}, side * 16, HDR_RGBA, true, -1,
                                                 FileName(path)));
}

TEST(ImageSaveQueueWindow, DISABLED_WindowPart)
{
    const char* folder = std::getenv("ZIZUZA_SAVE_WINDOW_FOLDER");
    ASSERT_NE(folder, nullptr);
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // A program with windows of the library has connected to the display: the waiting window
    // opens none of its own.
    ASSERT_TRUE(toolkitDisplay::connect());
    ASSERT_NE(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
    zizuzaApp().setMainWindow(std::make_unique<TextRecorder>());
    startImageSaveQueue(1);
    // Posted before the saves: the first thing the waiting window's loop handles.
    juce::MessageManager::callAsync([] { TextRecorder::record(); });
    ASSERT_TRUE(queueImageSave(largeJob(std::string(folder) + "/first.exr")));
    ASSERT_TRUE(queueImageSave(largeJob(std::string(folder) + "/second.exr")));
    waitForPendingImageSaves();
    std::cout << "after: " << (imageSaveWaitText().isEmpty() && pendingImageSaveCount() == 0 ? "closed" : "open")
              << std::endl;
    stopImageSaveQueue();
    zizuzaApp().setMainWindow(nullptr);
}

} // namespace imageSaveQueueWindowTest
