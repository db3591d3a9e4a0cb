#pragma once
// The entry points of the Lua API browser: one window per process, made on first use and only
// hidden afterwards, so every later call finds it as the user left it. The main window's menu,
// the script editor's toolbar and the application's "show the type of this item" action open it.
// Message thread only.

#include "lua/browser/LuaApiBrowserTarget.h"

namespace juce { class Component; }

class LuaApiBrowserWindow;

// Creates the window on first use (centred on the parent, when given), shows the target when
// given, and brings the window to the front with the keyboard focus. True when this call
// created the window or it was hidden; false when it was already on the screen.
bool showLuaApiBrowser(juce::Component* parent, const LuaApiBrowserTarget* target = nullptr);
bool showLuaApiBrowser(juce::Component* parent, const LuaApiBrowserTarget& target);
// Hides the window when there is one; it is not destroyed.
void hideLuaApiBrowser();
// Deletes the window when there is one; the next show makes a new one. The application's stop
// calls it, before the toolkit goes.
void destroyLuaApiBrowser();

// The window, or null before the first show.
LuaApiBrowserWindow* luaApiBrowserWindow();
