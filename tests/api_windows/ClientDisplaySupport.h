#pragma once
// What the window clients' tests share: the test display the library shows its windows on, waits
// for what the user would see, and the window manager's view of the shown windows (xdotool,
// xwininfo). Only the public header and the toolkit-free display starter.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/zizuza.h"
#include "support/VirtualDisplay.h"

namespace clientDisplay
{
constexpr auto patience = std::chrono::seconds(180);

template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds bound = patience)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Runs a request to the window manager (an xdotool command line) until its effect shows: on a
// loaded display openbox now and then drops a request for a window it is still taking on, and a
// user would move the window again.
template <typename Run, typename Condition>
bool requestUntil(Run run, Condition condition)
{
    constexpr int attempts = 4;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        run();
        if (waitUntil(condition, std::chrono::duration_cast<std::chrono::milliseconds>(patience) / attempts))
            return true;
    }
    return false;
}

inline testDisplay::VirtualDisplay& display()
{
    return testDisplay::VirtualDisplay::instance();
}

// A command's standard output, run on the test display.
inline std::string output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(("DISPLAY=" + display().name() + " " + command + " 2>/dev/null").c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        pclose(pipe);
    }
    return text;
}

// The shown windows of the title (a regular expression), by X window id.
inline std::vector<std::string> windowsNamed(const std::string& title)
{
    std::string quoted;
    for (char c : title)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    std::istringstream ids(output("xdotool search --onlyvisible --name '" + quoted + "'"));
    std::vector<std::string> found;
    for (std::string id; ids >> id;)
        found.push_back(id);
    return found;
}

// A window's place on the screen as the window manager framed it; -1 where xwininfo told none.
struct Geometry
{
    int x = -1, y = -1, width = -1, height = -1;
    bool operator==(const Geometry& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

inline Geometry geometryOf(const std::string& window)
{
    Geometry g;
    std::istringstream lines(output("xwininfo -id " + window));
    for (std::string line; std::getline(lines, line);)
    {
        std::sscanf(line.c_str(), "  Absolute upper-left X: %d", &g.x);
        std::sscanf(line.c_str(), "  Absolute upper-left Y: %d", &g.y);
        std::sscanf(line.c_str(), "  Width: %d", &g.width);
        std::sscanf(line.c_str(), "  Height: %d", &g.height);
    }
    return g;
}

// The library started with its own message thread on the test display, once for a test suite.
inline void startLibraryOnTheTestDisplay(const char* client)
{
    ASSERT_TRUE(display().ready()) << "no test display (Xvfb and openbox are test packages)";
    setenv("DISPLAY", display().name().c_str(), 1);
    const char* error = nullptr;
    ASSERT_TRUE(Zizuza::apiMode_Shared_start(client, true, &error)) << error;
}

inline void stopLibraryIfStarted()
{
    if (Zizuza::apiMode_Shared_isStarted())
        Zizuza::apiMode_Shared_exit();
}
} // namespace clientDisplay
