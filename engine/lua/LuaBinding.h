#pragma once
// One property of a script's GUI component tied to one data key of a script property table
// (gui.bind). The component keeps the binding under its property name and the run's context
// under its data key; it goes when both have let it go. The registry references it holds live
// in the script's state and vanish with it.

#include <string>

#include "lua/LuaProperties.h"
#include "nodes/RefCounter.h"

class LuaComponent;

class LuaBinding : public RefCounter
{
public:
    // callbackRef is LUA_NOREF, or a reference that may resolve to nil, when there is no callback.
    static RefPtr<LuaBinding> create(LuaComponent* component, const std::string& propertyName, int tableRef,
                                     const std::string& dataKey, int callbackRef);

    LuaComponent* component() const { return boundComponent; }
    const std::string& propertyName() const { return propertyKey; }
    int tableRef() const { return table; }
    const std::string& dataKey() const { return key; }
    int callbackRef() const { return callback; }

    // Set while the binding's callback runs.
    bool isCallbackRunning() const { return callbackRunning; }
    void setCallbackRunning(bool running) { callbackRunning = running; }

    // The bound entry of the component's property table.
    LuaProperties::Property& property() const;
    LuaProperties& componentProperties() const;

private:
    LuaBinding(LuaComponent* component, const std::string& propertyName, int tableRef, const std::string& dataKey,
               int callbackRef);

    LuaComponent* boundComponent;
    std::string propertyKey;
    int table;
    std::string key;
    int callback;
    bool callbackRunning = false;
};
