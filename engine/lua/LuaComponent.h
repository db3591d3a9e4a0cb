#pragma once
// A GUI component that a script created: the side of the widget that the Lua runtime sees. The
// runtime owns every component it handed to a script and deletes it when the run ends; what a
// component is beyond its name and kind belongs to the widget classes.

#include <string>

class LuaComponent
{
public:
    LuaComponent() = default;
    LuaComponent(const LuaComponent&) = delete;
    LuaComponent& operator=(const LuaComponent&) = delete;
    virtual ~LuaComponent() = default;

    // The component's "name" property and the name of its kind (BUTTON, WINDOW, ...).
    virtual std::string name() const = 0;
    virtual std::string typeName() const = 0;
};
