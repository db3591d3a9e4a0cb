#pragma once
// Test support for script components: a run with the gui prelude, test modules that reach the
// JUCE side of components, and the check of a component's class.

#include <lua.hpp>

#include <initializer_list>
#include <string>
#include <utility>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"

namespace luaGuiTest
{

// Four lines before the text: gui, the constant tables T (componentType) and E (eventType), and
// leaf(w, h, x, y), a group without children that stands in for a leaf widget.
inline std::string runGuiScript(const std::string& text, luaTest::RecordingListener& listener)
{
    LuaScript script("local gui = zizuza.gui\nlocal T, E = gui.componentType, gui.eventType\n"
                     "local function leaf(w, h, x, y)\n"
                     "  return gui.create({type = T.GROUP, width = w, height = h, x = x, y = y}) end\n" +
                         text,
                     LuaApiContext::STANDALONE, "", &listener);
    return luaTest::printedOrError(script, listener);
}

// What the run printed, or its error.
inline std::string runGuiScript(const std::string& text)
{
    luaTest::RecordingListener listener;
    return runGuiScript(text, listener);
}

// For a namespace-scope initialiser: the module and its functions in the registry.
inline int registerTestModule(const char* module, std::initializer_list<std::pair<const char*, lua_CFunction>> functions)
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(module, "Functions of a script component test.");
    for (const auto& [name, function] : functions)
        registry.addFunction(module, name, function);
    return 0;
}

// The component at the index as the class; a Lua error for another kind.
template <typename Component>
Component* checkComponentAs(lua_State* L, int index)
{
    auto* component = dynamic_cast<Component*>(luaCheckComponent(L, index));
    if (component == nullptr)
        luaL_error(L, "wrong kind of component");
    return component;
}

} // namespace luaGuiTest
