#pragma once
// The side of a script's GUI component that Lua sees. A widget class derives from it and from a
// JUCE component class: it hands its property set (a LuaComponentProperties or derived) to this
// base, applies the set to its JUCE side in applyProperties, and in its input handlers writes the
// new value into its own property, calls notifyBinding for it and then fireEvent, in that order.
// The script's LuaApiContext owns every component it handed out and deletes it when the run
// ends; Lua's garbage collection never does. Message thread only. A widget names properties and
// isEnabled as LuaComponent::properties and LuaComponent::isEnabled: juce::Component has
// members of those names too.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "lua/LuaBinding.h"
#include "lua/LuaComponentProperties.h"

namespace juce { class Component; }
class LuaApiContext;

class LuaComponent
{
public:
    LuaComponent(LuaApiContext* context, std::unique_ptr<LuaComponentProperties> properties);
    LuaComponent(const LuaComponent&) = delete;
    LuaComponent& operator=(const LuaComponent&) = delete;
    virtual ~LuaComponent();

    // Applies the own property set to the JUCE side; false when a value is not acceptable.
    virtual bool applyProperties() = 0;

    LuaApiContext* apiContext() const { return context; }
    LuaProperties& properties() { return *ownProperties; }
    const LuaProperties& properties() const { return *ownProperties; }
    // Copies the writable properties that values and the own set share, sets the JUCE side's
    // name, enablement and (when not empty) tooltip, and answers applyProperties. The whole
    // state is applied again on every call.
    bool updateProperties(const LuaProperties& values);
    // The JUCE side; null, after an error line, for a component that has none.
    juce::Component* component();

    int32_t type() const;
    std::string name() const;
    // The name of the component's kind, as componentTypeName gives it.
    std::string typeName() const;
    int x() const;
    int y() const;
    int width() const;
    int height() const;
    std::string tooltip() const;
    bool isEnabled() const;
    int callbackRef() const;
    int mouseCallbackRef() const;
    // Containers report the size they computed.
    void setWidth(int width);
    void setHeight(int height);

    // Calls "callback" with the component and the event; its errors are printed, not raised.
    void fireEvent(int32_t eventType);
    // Calls "mouseCallback" with the component, the event, the position and the wheel deltas;
    // its error ends the wait that is running and is raised by the gui call that waited.
    void fireMouseEvent(int32_t eventType, int x, int y, float wheelX, float wheelY);
    // Stores the property's value in its bound table and calls the binding's callback (whose error
    // is kept like a mouse callback's).
    void notifyBinding(const std::string& propertyName);
    // Refused, with nothing changed, when the property is already bound.
    bool addBinding(const RefPtr<LuaBinding>& binding);

private:
    LuaApiContext* context;
    std::unique_ptr<LuaComponentProperties> ownProperties;
    std::map<std::string, RefPtr<LuaBinding>> bindings;

    int intProperty(const char* key) const;
    void applyToJuceSide();
};
