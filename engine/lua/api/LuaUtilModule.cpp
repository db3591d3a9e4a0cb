// The module "util": random identifiers, a millisecond clock and raw pointers for the raw-array
// attribute functions, whose table PROPS_C_ARRAY this module documents.
#include <lua.hpp>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaCArray.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "lua/api/LuaSandboxedCalls.h"

namespace luaUtilModule
{
// Shared by the three registration calls, so the description, the properties and the functions
// land under the same module.
constexpr const char* moduleName = "util";

// A version-4 UUID: 16 raw bytes, zero bytes included, not its hexadecimal text.
int generateUid(lua_State* L)
{
    const boost::uuids::uuid uid = boost::uuids::random_generator()();
    // The length is passed explicitly because a zero byte would end a C string early. Lua copies
    // the bytes, so the local uid may go out of scope.
    lua_pushlstring(L, reinterpret_cast<const char*>(uid.data), uid.size());
    return 1;
}

int getCurrentMillis(lua_State* L)
{
    // Measures elapsed time and not the date, so scripts should work with the difference between
    // two readings.
    lua_pushnumber(L, juce::Time::getMillisecondCounterHiRes());
    return 1;
}

// A number that is no address (NaN, negative, too large) saturates instead of being undefined.
uintptr_t addressOf(lua_Number number)
{
    // Written as a negated comparison because every comparison with NaN is false; number <= 0
    // would let NaN through to the cast.
    if (!(number > 0))
        return 0;
    // With 64 bits the maximum, 2^64 - 1, rounds up to 2^64 as a double. The comparison must
    // include equality, since casting 2^64 itself would already overflow.
    if (number >= lua_Number(std::numeric_limits<uintptr_t>::max()))
        return std::numeric_limits<uintptr_t>::max();
    // The fraction is cut off, so 0.5 also gives the null address.
    return uintptr_t(number);
}

int boxPointer(lua_State* L)
{
    const lua_Number number = luaL_checknumber(L, 1);
    // Comes after the argument check, so a wrong argument is reported as such in any mode, and
    // before the push, so a refused call never produces a pointer.
    luaRefuseInSandbox(L, "util.boxPointer");
    // Light userdata is a bare address: Lua neither owns nor frees what it points to.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(addressOf(number)));
    return 1;
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName, "Provides various handy utility functions.");
    registry.addProperties(moduleName, "PROPS_C_ARRAY", "Table wrapping a C-Array.", new LuaCArray(nullptr, 0, 0));
    luaDeclareFunctions(moduleName, {
                                        {"generateUid",
                                         generateUid,
                                         "Generates a random unique identifier (16 bytes).",
                                         {},
                                         {{"uid", "string", "A string of 16 bytes holding the identifier."}}},
                                        {"getCurrentMillis",
                                         getCurrentMillis,
                                         "Returns the milliseconds since a fixed point in time (the system's start).",
                                         {},
                                         {{"millisecons", "number", "Milliseconds, fractional."}}},
                                        {"boxPointer",
                                         boxPointer,
                                         "Converts a number into a light userdata pointer. A LuaJIT pointer becomes "
                                         "such a number with tonumber(ffi.cast('intptr_t', ffi.cast('void*', ptr)))",
                                         {{"number", "number", "The address as a number."}},
                                         {{"pointer", "pointer", "The address as light userdata."}}},
                                    });
    return 0;
}

// Initialising this constant is what runs the registration, so the module is there only when this
// object file is linked in. The value itself carries no information.
const int registered = registerModule();
} // namespace luaUtilModule
