#pragma once
// A script timer: calls a Lua function with its extra arguments at a regular interval on the
// message thread, whenever the message loop dispatches (between script calls, or inside a
// blocking call that runs the loop). The callback table (callback, n, the arguments at 1..n and,
// while running, active = the timer's userdata) lives in the registry of the script's main
// state, so a running timer stays alive without a script reference and calls back into the main
// state even when a coroutine created it.

#include <juce_events/juce_events.h>

#include <string>

struct lua_State;

class LuaTimer : public juce::Timer
{
public:
    // Takes the registry reference of the callback table.
    LuaTimer(lua_State* mainState, int tableReference);
    ~LuaTimer() override;

    // Whole milliseconds of the seconds, saturated to 0 .. INT_MAX (NaN gives 0); the toolkit
    // raises an interval below 1 ms to 1 ms.
    static int intervalOf(double seconds);

    // Sets the table's entry active to the timer's userdata at the absolute stack index.
    void start(lua_State* state, int userdataIndex, double seconds);
    void stop();

    // Deletes the timer now, or, while its own callback runs, when that returns.
    void destroy();

private:
    lua_State* L;
    int reference;
    bool inCallback = false;
    bool destroyRequested = false;

    // The userdata at the absolute stack index, or nil for index 0.
    void setActive(lua_State* state, int userdataIndex);
    void timerCallback() override;
    // Runs the callback in protected mode; false, with the error text, when it raised.
    bool callScript(std::string& errorText);
};
