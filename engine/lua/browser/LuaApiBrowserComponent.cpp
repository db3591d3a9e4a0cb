#include "lua/browser/LuaApiBrowserComponent.h"

LuaApiBrowserComponent::LuaApiBrowserComponent() = default;

LuaApiBrowserComponent::~LuaApiBrowserComponent() = default;

void LuaApiBrowserComponent::selectModule(const std::string&)
{
}

void LuaApiBrowserComponent::showMember(const std::string& module, const std::string&)
{
    selectModule(module);
}
