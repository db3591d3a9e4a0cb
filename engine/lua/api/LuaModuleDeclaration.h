#pragma once
// The functions of a scripting module as a table of records: each function with its
// documentation (description, parameters, results), registered in the order given.

#include <cstdint>
#include <vector>

#include "lua/LuaApiRegistry.h"

struct LuaFunctionDeclaration
{
    const char* name;
    lua_CFunction function;
    const char* description;
    std::vector<LuaArgDoc> params;
    std::vector<LuaArgDoc> returns;
};

void luaDeclareFunctions(const char* module, const std::vector<LuaFunctionDeclaration>& functions);

struct LuaConstantTableDeclaration
{
    struct Value
    {
        const char* name;
        int32_t value;
    };

    const char* name;
    const char* description;
    std::vector<Value> values;
};

void luaDeclareConstantTables(const char* module, const std::vector<LuaConstantTableDeclaration>& tables);
