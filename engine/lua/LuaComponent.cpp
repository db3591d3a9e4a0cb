/*
 * Keeps a component's state in one property set and answers the getters from it by key, so no
 * second copy can go stale. An update runs from the set to the JUCE side and then to the widget's
 * own applyProperties. Events run the other way, through the context, which gets the callback
 * reference stored in the set. Without a context, events and bindings do nothing, while the
 * properties still work.
 */
#include "lua/LuaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/LuaApiContext.h"

LuaComponent::LuaComponent(LuaApiContext* apiContext, std::unique_ptr<LuaComponentProperties> properties)
    : context(apiContext), ownProperties(std::move(properties))
{
    // properties() dereferences the set unchecked, so a null argument is replaced by a plain set
    // of type 0, named NEW_INVALID_COMPONENT.
    if (!ownProperties)
        ownProperties = std::make_unique<LuaComponentProperties>(0);
    if (!juce::MessageManager::existsAndIsCurrentThread())
        reportError("Lua components should only be created by the juce message thread.");
}

LuaComponent::~LuaComponent() = default;

bool LuaComponent::updateProperties(const LuaProperties& values)
{
    // The values are copied before they are applied and are not rolled back, so after a false
    // result the set still holds the refused ones.
    ownProperties->updateFrom(values);
    applyToJuceSide();
    return applyProperties();
}

void LuaComponent::applyToJuceSide()
{
    juce::Component* side = component();
    if (side == nullptr)
        return;
    side->setName(utf8ToJuceString(name().c_str()));
    side->setEnabled(isEnabled());
    const std::string tip = tooltip();
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(side); client != nullptr && !tip.empty())
        client->setTooltip(utf8ToJuceString(tip.c_str()));
}

juce::Component* LuaComponent::component()
{
    // The cast across to the sibling base needs a fully constructed widget; during this class's
    // constructor or destructor it would give null.
    auto* side = dynamic_cast<juce::Component*>(this);
    if (side == nullptr)
        reportError("LuaComponent %s is not a Component.", name().c_str());
    return side;
}

int32_t LuaComponent::type() const
{
    return properties().get("type").value().getInt();
}

std::string LuaComponent::name() const
{
    return properties().get("name").value().getString();
}

std::string LuaComponent::typeName() const
{
    return componentTypeName(type());
}

int LuaComponent::intProperty(const char* key) const
{
    return properties().get(key).value().getInt();
}

int LuaComponent::x() const
{
    return intProperty("x");
}

int LuaComponent::y() const
{
    return intProperty("y");
}

int LuaComponent::width() const
{
    return intProperty("width");
}

int LuaComponent::height() const
{
    return intProperty("height");
}

std::string LuaComponent::tooltip() const
{
    return properties().get("tooltip").value().getString();
}

bool LuaComponent::isEnabled() const
{
    return properties().get("enable").value().getBool();
}

int LuaComponent::callbackRef() const
{
    return properties().get("callback").value().getFunction();
}

int LuaComponent::mouseCallbackRef() const
{
    return properties().get("mouseCallback").value().getFunction();
}

void LuaComponent::setWidth(int width)
{
    // Changes the stored number only; nothing is applied to the JUCE side from here.
    properties().get("width").setValue(LuaValue(int32_t(width)));
}

void LuaComponent::setHeight(int height)
{
    properties().get("height").setValue(LuaValue(int32_t(height)));
}

void LuaComponent::fireEvent(int32_t eventType)
{
    if (context != nullptr)
        context->callEventCallback(callbackRef(), this, eventType);
}

void LuaComponent::fireMouseEvent(int32_t eventType, int x, int y, float wheelX, float wheelY)
{
    if (context != nullptr)
        context->callMouseCallback(mouseCallbackRef(), this, eventType, x, y, wheelX, wheelY);
}

void LuaComponent::notifyBinding(const std::string& propertyName)
{
    const auto found = bindings.find(propertyName);
    if (found != bindings.end() && context != nullptr)
        context->updateBinding(found->second);
}

bool LuaComponent::addBinding(const RefPtr<LuaBinding>& binding)
{
    // The null test must come first because the key is read through the pointer. For a taken key
    // emplace keeps the old entry and answers false.
    return binding && bindings.emplace(binding->propertyName(), binding).second;
}
