/*
 * Creates bindings and looks up the bound property by name on each call, so no reference into the
 * component's property table is kept here. The component pointer does not own its target, which
 * must still exist when property() or componentProperties() is called.
 */
#include "lua/LuaBinding.h"

#include "lua/LuaComponent.h"

LuaBinding::LuaBinding(LuaComponent* component, const std::string& propertyName, int tableRef,
                       const std::string& dataKey, int callbackRef)
    : boundComponent(component), propertyKey(propertyName), table(tableRef), key(dataKey), callback(callbackRef)
{
}

RefPtr<LuaBinding> LuaBinding::create(LuaComponent* component, const std::string& propertyName, int tableRef,
                                      const std::string& dataKey, int callbackRef)
{
    return RefPtr<LuaBinding>(new LuaBinding(component, propertyName, tableRef, dataKey, callbackRef));
}

LuaProperties::Property& LuaBinding::property() const
{
    return componentProperties().get(propertyKey);
}

LuaProperties& LuaBinding::componentProperties() const
{
    return boundComponent->properties();
}
