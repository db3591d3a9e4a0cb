// The module "benchmark": functions that only the benchmark script uses. Scripts see the module
// only in benchmark mode, and each function checks the mode again on every call.
#include <lua.hpp>

#include <string>

#include "lua/LuaApiRegistry.h"
#include "lua/LuaBenchmark.h"
#include "lua/api/LuaModuleDeclaration.h"

namespace luaBenchmarkModule
{

// luaL_error doesn't return, so the code after a call to this runs only in benchmark mode.
void requireBenchmarkMode(lua_State* L)
{
    if (!isBenchmarkMode())
        luaL_error(L, "%s", "benchmark isn't running");
}

int benchmarkUploadSupportedFunction(lua_State* L)
{
    requireBenchmarkMode(L);
    lua_pushboolean(L, benchmarkUploadSupported());
    return 1;
}

int benchmarkUploadResultFunction(lua_State* L)
{
    // The mode is checked before the argument, so outside benchmark mode a call without a text
    // also reports that the benchmark isn't running.
    requireBenchmarkMode(L);
    size_t length = 0;
    const char* xml = luaL_checklstring(L, 1, &length);
    // The length is passed along, so a zero byte inside the text doesn't cut it short.
    lua_pushboolean(L, benchmarkUploadResult(std::string(xml, length)));
    return 1;
}

// The result has no meaning of its own; it exists so that the call can initialise a constant.
int registerModule()
{
    LuaApiRegistry::instance().addModule("benchmark", "functions only used by the Zizuza benchmark");
    luaDeclareFunctions("benchmark",
                        {
                            {"uploadSupported",
                             benchmarkUploadSupportedFunction,
                             "checks if the result upload is supported in this version of Zizuza",
                             {},
                             {{"isSupported", "boolean", "true when results can be uploaded"}}},
                            {"uploadResult",
                             benchmarkUploadResultFunction,
                             "uploads the result of the benchmark",
                             {{"xml", "string", "the benchmark result as XML"}},
                             {{"success", "boolean", "true when the result was uploaded"}}},
                        });
    return 0;
}

// Initialising this constant registers the module before any script runs. Without the definition
// the functions above would compile but stay unknown to scripts.
const int registered = registerModule();

} // namespace luaBenchmarkModule
