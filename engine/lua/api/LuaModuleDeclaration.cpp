#include "lua/api/LuaModuleDeclaration.h"

void luaDeclareFunctions(const char* module, const std::vector<LuaFunctionDeclaration>& functions)
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    for (const LuaFunctionDeclaration& function : functions)
    {
        registry.addFunction(module, function.name, function.function);
        registry.mergeFunctionDoc(module, function.name, function.description, function.params, function.returns);
    }
}
