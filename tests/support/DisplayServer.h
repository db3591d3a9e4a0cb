// A display of its own for a test process that shows real windows, without any GUI toolkit or
// Xlib: a virtual X server (Xvfb) on a display number it picks itself (-displayfd) and a window
// manager (openbox) that the display is ready with once it manages windows (started again should
// it exit while the machine is swamped). Tools run with the display named on their command line.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testDisplay {

// Runs a program with its arguments (on the display, when one is named), its output silenced;
// its process id (or -1).
inline pid_t spawn(const std::vector<std::string>& arguments, int keepDescriptor = -1,
                   const std::string& display = std::string())
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepDescriptor)
            close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
}

// openbox keeps the Alt buttons and the Alt wheel over any window for itself (move, resize,
// lower, switch desktops), so a window never sees them. The test display's openbox runs on a
// copy of the system's configuration without those bindings, written to path; false (and the
// system's configuration stays in use) when there is none to copy.
inline bool writeWindowManagerConfig(const std::string& path)
{
    std::ifstream system("/etc/xdg/openbox/rc.xml");
    if (!system)
        return false;
    std::stringstream text;
    text << system.rdbuf();
    static const std::regex altBinding(R"(<mousebind button="[^"]*A-[^"]*"[^>]*>[\s\S]*?</mousebind>)");
    std::ofstream copy(path);
    copy << std::regex_replace(text.str(), altBinding, "");
    return bool(copy);
}

class DisplayServer
{
public:
    // Runs once the server answers, before the window manager starts: the place for what the
    // process needs before any client of its own talks to the display (an X error handler, the
    // environment's DISPLAY).
    using Prepare = void (*)(const std::string& displayName);

    // One per process; the first caller's `prepare` is the one that runs.
    static DisplayServer& instance(Prepare prepare = nullptr)
    {
        static DisplayServer display(prepare);
        return display;
    }

    // A display without a window manager is not ready: a toolkit reads the manager's atoms when it
    // opens the display, and windows made before they exist can fail.
    bool ready() const { return !name_.empty() && managed_; }
    const std::string& name() const { return name_; }
    // Runs a shell command with this display; its exit status.
    int run(const std::string& command) const { return std::system(("DISPLAY=" + name_ + " " + command).c_str()); }
    // Ends the X server at once, as a display goes away under its clients (a desktop session that
    // ends, an ssh forwarding that drops); the window manager goes with it.
    void end()
    {
        if (server_ > 0)
        {
            kill(server_, SIGKILL);
            waitpid(server_, nullptr, 0);
        }
        server_ = -1;
        managed_ = false;
    }

    ~DisplayServer()
    {
        for (pid_t child : {windowManager_, server_})
            if (child > 0)
            {
                kill(child, SIGTERM);
                waitpid(child, nullptr, 0);
            }
        if (!windowManagerConfig_.empty())
            std::remove(windowManagerConfig_.c_str());
    }

private:
    explicit DisplayServer(Prepare prepare)
    {
        int channel[2];
        if (pipe(channel) != 0)
            return;
        server_ = spawn({"Xvfb", "-displayfd", std::to_string(channel[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                         "tcp"},
                        channel[1]);
        close(channel[1]);
        std::string number;
        char c;
        while (read(channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(channel[0]);
        if (number.empty())
            return;
        name_ = ":" + number;
        if (prepare != nullptr)
            prepare(name_);
        const std::string config = (std::filesystem::temp_directory_path() / ("openbox-rc-" + std::to_string(getpid()) + ".xml")).string();
        if (writeWindowManagerConfig(config))
        {
            windowManagerConfig_ = config;
            windowManagerArguments_.insert(windowManagerArguments_.end(), {"--config-file", config});
        }
        windowManager_ = spawn(windowManagerArguments_, -1, name_);
        // openbox announces itself on the root window once it manages windows (its atoms exist by
        // then); on a loaded machine that can take a minute and more.
        for (int attempt = 0; attempt < 3600 && !managed_; ++attempt)
        {
            if (waitpid(windowManager_, nullptr, WNOHANG) == windowManager_)
                windowManager_ = spawn(windowManagerArguments_, -1, name_);
            managed_ = run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
            if (!managed_)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::string name_;
    std::vector<std::string> windowManagerArguments_ {"openbox", "--sm-disable"};
    std::string windowManagerConfig_;
    bool managed_ = false;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
};

} // namespace testDisplay
