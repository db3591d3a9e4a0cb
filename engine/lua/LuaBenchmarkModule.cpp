// The module "benchmark": functions that only the benchmark script uses. Scripts see the module
// only in benchmark mode, and each function checks the mode again on every call.
#include <lua.hpp>

#include <string>

#include "lua/LuaApiRegistry.h"
#include "lua/LuaBenchmark.h"

namespace {

// luaL_error does not return, so whatever follows this call in a module function runs in benchmark
// mode only.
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
    // The mode comes before the argument check: outside benchmark mode even a call with a wrong
    // argument gets the mode error.
    requireBenchmarkMode(L);
    size_t length = 0;
    const char* xml = luaL_checklstring(L, 1, &length);
    // The explicit length keeps zero bytes inside the text, which a plain C string would cut off.
    lua_pushboolean(L, benchmarkUploadResult(std::string(xml, length)));
    return 1;
}

int registerBenchmarkModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    // Adding the results just joins the calls into one expression whose value can initialise the
    // constant below.
    return registry.addModule("benchmark", "functions only used by the Zizuza benchmark") +
           registry.addFunction("benchmark", "uploadSupported", benchmarkUploadSupportedFunction) +
           registry.addFunctionDoc("benchmark", "uploadSupported",
                                   "checks if the result upload is supported in this version of Zizuza", 0, 1,
                                   "isSupported", "boolean", "true when results can be uploaded") +
           registry.addFunction("benchmark", "uploadResult", benchmarkUploadResultFunction) +
           registry.addFunctionDoc("benchmark", "uploadResult", "uploads the result of the benchmark", 1, 1, "xml",
                                   "string", "the benchmark result as XML", "success", "boolean",
                                   "true when the result was uploaded");
}

// Initialising this constant performs the registration during static initialisation, so no other
// code has to call it.
const int benchmarkModuleRegistered = registerBenchmarkModule();

} // namespace
