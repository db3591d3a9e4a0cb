/*
 * Enters tables of records into the LuaApiRegistry instance one by one, in the order given and
 * under the caller's module name.
 */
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

void luaDeclareConstantTables(const char* module, const std::vector<LuaConstantTableDeclaration>& tables)
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    for (const LuaConstantTableDeclaration& table : tables)
    {
        // The table's own record goes in before its values, which are stored under the same module
        // and table name; a table without values is still registered.
        registry.addEnum(module, table.name, table.description);
        for (const LuaConstantTableDeclaration::Value& value : table.values)
            registry.addEnumValue(module, table.name, value.name, value.value);
    }
}
