#pragma once
// The process-wide catalogue of the scripting interface: modules, the native functions of each
// module with their documentation, constant tables, property-table documentation and variables.
// It holds no Lua state; every script state builds its global table from it. Registration runs
// while the library loads (add operations return 0 to initialise namespace-scope integers);
// scripts add documentation at run time on the message thread. Every list is in byte order of
// the names. Nothing is ever refused or removed: a store into a missing record reports and
// creates the record.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lua/LuaProperties.h"

struct lua_State;
using lua_CFunction = int (*)(lua_State*);

struct LuaArgDoc
{
    std::string name;
    std::string type;
    std::string description;
};

struct LuaFunctionDoc
{
    std::string module;
    std::string name;
    // Null for a record that exists only for the documentation.
    lua_CFunction function = nullptr;
    std::string description;
    std::vector<LuaArgDoc> returns;
    std::vector<LuaArgDoc> params;
};

struct LuaEnumDoc
{
    std::string module;
    std::string description;
    std::string name;
    std::map<std::string, int32_t> values;
};

struct LuaPropertiesDoc
{
    std::string module;
    std::string name;
    std::string description;
    std::unique_ptr<LuaProperties> prototype;
};

struct LuaVariableDoc
{
    std::string module;
    std::string name;
    std::string description;
};

struct LuaModuleDoc
{
    // Empty while the module exists only because something was stored into it.
    std::string name;
    std::string description;
    std::map<std::string, LuaFunctionDoc> functions;
    std::map<std::string, LuaEnumDoc> enums;
    std::map<std::string, LuaPropertiesDoc> properties;
    std::map<std::string, LuaVariableDoc> variables;
};

class LuaApiRegistry
{
public:
    // The longest help text, in characters.
    static constexpr size_t maxHelpLength = 9999;

    static LuaApiRegistry& instance();

    LuaApiRegistry();
    ~LuaApiRegistry();
    LuaApiRegistry(const LuaApiRegistry&) = delete;
    LuaApiRegistry& operator=(const LuaApiRegistry&) = delete;

    int addModule(const char* module, const char* description);
    bool hasModule(const char* module) const;
    // The module must exist.
    const LuaModuleDoc& module(const char* module) const;
    std::vector<std::string> moduleNames() const;

    int addFunction(const char* module, const char* name, lua_CFunction function);
    bool hasFunction(const char* module, const char* name) const;
    // Both must exist.
    const LuaFunctionDoc& functionDoc(const char* module, const char* name) const;
    std::vector<std::string> functionNames(const char* module) const;
    const LuaFunctionDoc* functionDocFor(lua_CFunction function) const;
    // After the description: paramCount triples and then returnCount triples of texts (name,
    // type, description), appended without looking for duplicates.
    int addFunctionDoc(const char* module, const char* name, const char* description, int paramCount,
                       int returnCount, ...);
    // Appends the parameters and returns whose names are not there yet.
    int mergeFunctionDoc(const char* module, const char* name, const char* description,
                         const std::vector<LuaArgDoc>& params, const std::vector<LuaArgDoc>& returns);
    std::string functionHelp(const char* module, const char* name) const;
    std::string helpFor(lua_CFunction function) const;

    int addEnum(const char* module, const char* name, const char* description);
    bool hasEnum(const char* module, const char* name) const;
    const LuaEnumDoc& enumDoc(const char* module, const char* name) const;
    int addEnumValue(const char* module, const char* name, const char* valueName, int32_t value);
    std::vector<std::string> enumNames(const char* module) const;

    // The registry owns the prototype from then on.
    int addProperties(const char* module, const char* name, const char* description, LuaProperties* prototype);
    bool hasProperties(const char* module, const char* name) const;
    const LuaPropertiesDoc& propertiesDoc(const char* module, const char* name) const;
    std::vector<std::string> propertiesNames(const char* module) const;

    int addVariable(const char* module, const char* name, const char* description);
    bool hasVariable(const char* module, const char* name) const;
    const LuaVariableDoc& variableDoc(const char* module, const char* name) const;
    std::vector<std::string> variableNames(const char* module) const;

    // Appends the script-graph example of the resource data to the "scriptgraph" description,
    // once per process, so that a restarted library does not show it twice.
    void appendScriptGraphExample();

private:
    std::map<std::string, LuaModuleDoc> modules;
    bool scriptGraphExampleAppended = false;

    const LuaModuleDoc* findModule(const char* module) const;
    // Reports nothing; creates the implicit record.
    LuaModuleDoc& moduleRecord(const char* module) { return modules[module]; }
    void checkDocTarget(const char* module, const char* name) const;
};
