// The module "help": the documentation of the module registry for scripts, and the additions
// through which scripts document modules and functions of their own. Additions stay in the
// registry while the engine runs; a function added this way has no code, and later scripts find
// a stand-in under its name that raises an error.
#include <lua.hpp>

#include <string>
#include <vector>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaValueConversion.h"
#include "lua/api/LuaModuleDeclaration.h"

namespace luaHelpModule
{
constexpr const char* moduleName = "help";

// Raises for an argument that is no string and for an unknown module, so callers can use the
// result directly. The pointer refers to the Lua string in the argument slot and holds while that
// argument stays on the stack.
const char* checkModule(lua_State* L, int position)
{
    const char* module = luaL_checkstring(L, position);
    if (!LuaApiRegistry::instance().hasModule(module))
        luaL_error(L, "no documentation found for zizuza.%s", module);
    return module;
}

// luaL_error does not return, but it is declared with an int result; the unreachable mark lets the
// compiler accept [[noreturn]]. Callers rely on this and read the entry right after the check
// without an else.
[[noreturn]] void noDocumentation(lua_State* L, const char* module, const char* name)
{
    luaL_error(L, "no documentation found for zizuza.%s.%s", module, name);
    __builtin_unreachable();
}

// Expects the table on top of the stack; once the value is pushed, the table sits at -2. The stack
// is as high afterwards as before.
void setField(lua_State* L, const char* key, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

// Leaves one array on the stack. Element 0 of the vector becomes index 1 in Lua, and an empty
// vector gives an empty table, not nil, so scripts can apply # to it.
void pushArgDocs(lua_State* L, const std::vector<LuaArgDoc>& docs)
{
    lua_createtable(L, int(docs.size()), 0);
    for (size_t index = 0; index < docs.size(); ++index)
    {
        lua_createtable(L, 0, 3);
        setField(L, "name", docs[index].name);
        setField(L, "type", docs[index].type);
        setField(L, "description", docs[index].description);
        lua_rawseti(L, -2, int(index + 1));
    }
}

// The result is keyed by module name, so a script can read one description directly, as in
// modules().vec.
int modules(lua_State* L)
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    lua_newtable(L);
    for (const std::string& name : registry.moduleNames())
        setField(L, name.c_str(), registry.module(name.c_str()).description);
    return 1;
}

// An unknown module raises here instead of giving an empty array; constants and properties below
// behave the same way.
int functions(lua_State* L)
{
    luaPushStringArray(L, LuaApiRegistry::instance().functionNames(checkModule(L, 1)));
    return 1;
}

int constants(lua_State* L)
{
    luaPushStringArray(L, LuaApiRegistry::instance().enumNames(checkModule(L, 1)));
    return 1;
}

int properties(lua_State* L)
{
    luaPushStringArray(L, LuaApiRegistry::instance().propertiesNames(checkModule(L, 1)));
    return 1;
}

// The existence check comes before the lookup, so a wrong module and a wrong function name both
// end in the same message, which names the two.
int functionDoc(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    if (!registry.hasFunction(module, name))
        noDocumentation(L, module, name);
    const LuaFunctionDoc& doc = registry.functionDoc(module, name);
    lua_createtable(L, 0, 5);
    setField(L, "module", doc.module);
    setField(L, "name", doc.name);
    setField(L, "description", doc.description);
    // pushArgDocs leaves its array above the doc table, which is therefore at -2 when the field is
    // set.
    pushArgDocs(L, doc.params);
    lua_setfield(L, -2, "params");
    pushArgDocs(L, doc.returns);
    lua_setfield(L, -2, "returns");
    return 1;
}

int constantDoc(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    if (!registry.hasEnum(module, name))
        noDocumentation(L, module, name);
    const LuaEnumDoc& doc = registry.enumDoc(module, name);
    lua_createtable(L, 0, 2);
    setField(L, "description", doc.description);
    // The values get a table of their own inside the result, so a constant named "description"
    // cannot collide with the text above.
    lua_createtable(L, 0, int(doc.values.size()));
    for (const auto& [valueName, value] : doc.values)
    {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, valueName.c_str());
    }
    lua_setfield(L, -2, "values");
    return 1;
}

// Leaves one table on the stack that describes a single property: text, write access, default
// value and type name.
void pushPropertyDoc(lua_State* L, const LuaProperties::Property& property)
{
    lua_createtable(L, 0, 4);
    setField(L, "description", property.description());
    lua_pushboolean(L, property.isWritable());
    lua_setfield(L, -2, "writable");
    // For an array property this is the type of the elements, not "table": a default of four
    // integers is reported as type "number" with a defaultValue of length 4.
    const int luaType = property.isArray() ? property.arrayValue().luaType() : property.value().luaType();
    if (property.isArray())
        luaPushValueArray(L, property.arrayValue());
    else
        luaPushValue(L, property.value());
    lua_setfield(L, -2, "defaultValue");
    // Lua numbers its types from 0, and a negative value stands for no type; the name is then left
    // as an empty string.
    setField(L, "type", luaType >= 0 ? lua_typename(L, luaType) : "");
}

int propertiesDoc(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    if (!registry.hasProperties(module, name))
        noDocumentation(L, module, name);
    const LuaPropertiesDoc& doc = registry.propertiesDoc(module, name);
    lua_createtable(L, 0, 2);
    setField(L, "description", doc.description);
    lua_newtable(L);
    // Without a prototype the "properties" field is still set, as an empty table, so scripts can
    // loop over it without a check.
    if (doc.prototype != nullptr)
        for (const auto& [propertyName, property] : doc.prototype->map())
        {
            pushPropertyDoc(L, property);
            lua_setfield(L, -2, propertyName.c_str());
        }
    lua_setfield(L, -2, "properties");
    return 1;
}

// Looks at the last argument: only native functions have help.
int help(lua_State* L)
{
    // The count is tested first because index -1 refers to nothing on an empty stack. In help(1,
    // f) the function f is the one looked up; a Lua function or another value ends the call
    // without output or error.
    if (lua_gettop(L) == 0 || !lua_iscfunction(L, -1))
        return 0;
    const lua_CFunction function = lua_tocfunction(L, -1);
    if (function == nullptr)
        return 0;
    // The lookup goes by the function pointer, so the name under which the script reached the
    // function plays no part.
    const std::string text = LuaApiRegistry::instance().helpFor(function);
    // The text goes to the output of the running script; with no context it is dropped.
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->print(text);
    return 0;
}

// One entry of an argument or result list: a table with the string fields name, type and
// description.
LuaArgDoc checkArgDoc(lua_State* L, int index)
{
    luaL_checktype(L, index, LUA_TTABLE);
    LuaArgDoc doc;
    // The two arrays run in parallel: the key at one index is stored in the string at the same
    // index, so their order has to match.
    const char* keys[] = {"name", "type", "description"};
    std::string* fields[] = {&doc.name, &doc.type, &doc.description};
    for (int field = 0; field < 3; ++field)
    {
        lua_getfield(L, index, keys[field]);
        size_t length = 0;
        // A missing field is nil here and raises a "bad argument" error. A number is accepted and
        // taken as text.
        const char* text = luaL_checklstring(L, -1, &length);
        // Copied before the pop, since the pointer is owned by the Lua string on the stack.
        fields[field]->assign(text, length);
        lua_pop(L, 1);
    }
    return doc;
}

// Collects the values of the table whatever their keys are, and raises at the first one that is
// not a complete entry. The position has to be absolute, because lua_next keeps its key on top of
// the stack during the loop.
std::vector<LuaArgDoc> checkArgDocs(lua_State* L, int position)
{
    std::vector<LuaArgDoc> docs;
    lua_pushnil(L);
    while (lua_next(L, position) != 0)
    {
        docs.push_back(checkArgDoc(L, lua_gettop(L)));
        // Removes the value but leaves the key, from which lua_next continues.
        lua_pop(L, 1);
    }
    return docs;
}

// The checks run from the arguments to the registry and then to the entries, and the merge comes
// last. An error in any of them, such as a result without a description, therefore leaves the
// registry as it was.
int addFunctionDoc(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const char* description = luaL_checkstring(L, 3);
    // Tested by hand so that the script gets a message naming the argument list; nil is refused as
    // well, so a function without parameters needs an empty table.
    if (!lua_istable(L, 4))
        luaL_error(L, "expecting a table with argument parameters");
    if (!lua_istable(L, 5))
        luaL_error(L, "expecting a table with return parameters");
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    if (!registry.hasModule(module))
        luaL_error(L, "attempt to add documentation to function %s which belongs to nonexistent module %s", name,
                   module);
    // Documentation alone does not create a function: a script calls addFunction first.
    if (!registry.hasFunction(module, name))
        luaL_error(L, "Function %s wasn't added to module %s", name, module);
    const std::vector<LuaArgDoc> params = checkArgDocs(L, 4);
    const std::vector<LuaArgDoc> returns = checkArgDocs(L, 5);
    registry.mergeFunctionDoc(module, name, description, params, returns);
    return 0;
}

// Adding a function that exists already does nothing, which keeps its code: after
// addFunction('vec', 'add') the native vec.add still runs. The module is not checked here.
int addFunction(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    const char* name = luaL_checkstring(L, 2);
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    if (!registry.hasFunction(module, name))
        registry.addFunction(module, name, nullptr);
    return 0;
}

// A module that exists keeps its first description, and the call ends without an error. A script
// can therefore run again and repeat its own addModule.
int addModule(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    const char* description = luaL_checkstring(L, 2);
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    if (!registry.hasModule(module))
        registry.addModule(module, description);
    return 0;
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    const char* module = moduleName;
    // The module is added before its functions are declared into it.
    registry.addModule(module, "Provides help functionality while developing Lua scripts for Zizuza.");
    // Each row holds the script name, the native function, the description, the parameters and the
    // results. This text is also what functionDoc and help return for the module's own functions,
    // so it has to change together with the argument checks above.
    luaDeclareFunctions(
        module,
        {
            {"modules",
             modules,
             "Returns all modules with their descriptions.",
             {},
             {{"modules", "table", "Table with the module names as keys and their descriptions as values."}}},
            {"functions",
             functions,
             "Returns the names of the functions of a module.",
             {{"module", "string", "Name of the module."}},
             {{"functions", "table", "Array of function names."}}},
            {"constants",
             constants,
             "Returns the names of the constant tables of a module.",
             {{"module", "string", "Name of the module."}},
             {{"constants", "table", "Array of constant table names."}}},
            {"properties",
             properties,
             "Returns the names of the property tables of a module.",
             {{"module", "string", "Name of the module."}},
             {{"properties", "table", "Array of property table names."}}},
            {"functionDoc",
             functionDoc,
             "Returns the documentation of a function.",
             {{"moduleName", "string", "Name of the module."}, {"functionName", "string", "Name of the function."}},
             {{"doc", "table", "Table with module, name, description, params and returns."}}},
            {"constantDoc",
             constantDoc,
             "Returns the documentation of a constant table.",
             {{"module", "string", "Name of the module."}, {"constant", "string", "Name of the constant table."}},
             {{"doc", "table", "Table with description and values."}}},
            {"propertiesDoc",
             propertiesDoc,
             "Returns the documentation of a property table.",
             {{"module", "string", "Name of the module."}, {"properties", "string", "Name of the property table."}},
             {{"doc", "table", "Table with description and properties."}}},
            {"help", help, "Prints the help text of a function.", {{"function", "function", "The function."}}, {}},
            {"addFunctionDoc",
             addFunctionDoc,
             "Adds documentation to a function.",
             {{"module", "string", "Name of the module."},
              {"functionName", "string", "Name of the function."},
              {"description", "string", "Description of the function."},
              {"args", "table", "Array of tables with name, type and description of each argument."},
              {"returns", "table", "Array of tables with name, type and description of each result."}},
             {}},
            {"addFunction",
             addFunction,
             "Adds a function to a module (documentation only).",
             {{"module", "string", "Name of the module."}, {"function", "string", "Name of the function."}},
             {}},
            {"addModule",
             addModule,
             "Adds a module.",
             {{"module", "string", "Name of the module."}, {"description", "string", "Description of the module."}},
             {}},
        });
    return 0;
}

// Initialising this constant is what runs registerModule, with no explicit call; the value 0
// itself carries no meaning.
const int registered = registerModule();
} // namespace luaHelpModule
