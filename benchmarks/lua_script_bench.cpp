// Call-heavy scripts in a STANDALONE script state against the same scripts in a bare state of the
// same LuaJIT: the runtime's environment (global table, metatables, stop check) must cost the
// scripts nothing measurable. Each run creates its state, runs the script and closes the state.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

#include "lua/LuaScript.h"

namespace {

const char* const fibonacci = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
return fib(27)
)";

const char* const methods = R"(
local Point = {}
Point.__index = Point
function Point.new(x) return setmetatable({x = x}, Point) end
function Point:add(other) return Point.new(self.x + other.x) end
local sum, one = Point.new(0), Point.new(1)
for i = 1, 2000000 do sum = sum:add(one) end
return sum.x
)";

const char* const strings = R"(
local parts = {}
for i = 1, 200000 do parts[#parts + 1] = string.format("%d:%s", i, ("x"):rep(i % 7)) end
return #table.concat(parts, ",") % 1000
)";

void runInScriptState(benchmark::State& state, const char* text)
{
    for (auto _ : state)
    {
        LuaScript script(text, "", nullptr, nullptr);
        std::string errorText;
        int32_t result = 0;
        if (!script.load("=bench", errorText, result) || !script.execute(errorText, result))
            state.SkipWithError(errorText.c_str());
        benchmark::DoNotOptimize(result);
    }
}

void runInBareState(benchmark::State& state, const char* text)
{
    for (auto _ : state)
    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_loadbuffer(L, text, std::char_traits<char>::length(text), "=bench") != 0 ||
            lua_pcall(L, 0, 1, 0) != 0)
            state.SkipWithError(lua_tostring(L, -1));
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_close(L);
    }
}

} // namespace

BENCHMARK_CAPTURE(runInScriptState, fibonacci, fibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runInBareState, fibonacci, fibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runInScriptState, methods, methods)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runInBareState, methods, methods)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runInScriptState, strings, strings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runInBareState, strings, strings)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
