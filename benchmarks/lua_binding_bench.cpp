// A million calls each of vec.add, vec.cross and matrix.mul against plain C functions that read
// their arguments with lua_rawgeti and push the same results, all in one script state of the
// runtime: the argument checks and conversions of the scripting modules must stay within 1.5
// times the cost of the bare classic API.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "lua/LuaScript.h"

namespace luaBindingBench
{
float component(lua_State* L, int table, int index)
{
    lua_rawgeti(L, table, index);
    const auto value = float(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

void readVec3(lua_State* L, int table, float (&v)[3])
{
    for (int index = 0; index < 3; ++index)
        v[index] = component(L, table, index + 1);
}

void pushVec3(lua_State* L, const float (&v)[3])
{
    lua_createtable(L, 3, 0);
    for (int index = 0; index < 3; ++index)
    {
        lua_pushnumber(L, v[index]);
        lua_rawseti(L, -2, index + 1);
    }
}

void readMatrix(lua_State* L, int table, float (&m)[3][4])
{
    for (int row = 0; row < 3; ++row)
    {
        lua_rawgeti(L, table, row + 1);
        const int rowTable = lua_gettop(L);
        for (int column = 0; column < 4; ++column)
            m[row][column] = component(L, rowTable, column + 1);
        lua_pop(L, 1);
    }
}

int plainAdd(lua_State* L)
{
    float v[3], w[3];
    readVec3(L, 1, v);
    readVec3(L, 2, w);
    const float sum[3] = {v[0] + w[0], v[1] + w[1], v[2] + w[2]};
    pushVec3(L, sum);
    return 1;
}

int plainCross(lua_State* L)
{
    float v[3], w[3];
    readVec3(L, 1, v);
    readVec3(L, 2, w);
    const float cross[3] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2], v[0] * w[1] - v[1] * w[0]};
    pushVec3(L, cross);
    return 1;
}

int plainMul(lua_State* L)
{
    float m[3][4], n[3][4];
    readMatrix(L, 1, m);
    readMatrix(L, 2, n);
    lua_createtable(L, 3, 0);
    for (int row = 0; row < 3; ++row)
    {
        lua_createtable(L, 4, 0);
        for (int column = 0; column < 4; ++column)
        {
            const float value = m[row][0] * n[0][column] + m[row][1] * n[1][column] + m[row][2] * n[2][column] +
                                (column == 3 ? m[row][3] : 0.0f);
            lua_pushnumber(L, value);
            lua_rawseti(L, -2, column + 1);
        }
        lua_rawseti(L, -2, row + 1);
    }
    return 1;
}

struct Fixture
{
    std::unique_ptr<LuaScript> script = std::make_unique<LuaScript>("", "", nullptr, nullptr);

    Fixture()
    {
        lua_State* L = script->luaState();
        lua_register(L, "plainAdd", plainAdd);
        lua_register(L, "plainCross", plainCross);
        lua_register(L, "plainMul", plainMul);
        run("a, b = {1, 2, 3}, {4, 5, 6} "
            "m = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}} n = {{0, 1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}}");
    }

    std::string run(const std::string& text)
    {
        std::string errorText;
        int32_t line = 0;
        return script->runChunk("=bench", text, errorText, line) ? std::string() : errorText;
    }
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

void callMillionTimes(benchmark::State& state, const char* call)
{
    const std::string loop = std::string("local f = ") + call + " for i = 1, 1000000 do r = f(A, B) end";
    for (auto _ : state)
    {
        const std::string error = fixture().run(loop);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
}

void vecAdd(benchmark::State& state) { callMillionTimes(state, "zizuza.vec.add A, B = a, b"); }
void plainVecAdd(benchmark::State& state) { callMillionTimes(state, "plainAdd A, B = a, b"); }
void vecCross(benchmark::State& state) { callMillionTimes(state, "zizuza.vec.cross A, B = a, b"); }
void plainVecCross(benchmark::State& state) { callMillionTimes(state, "plainCross A, B = a, b"); }
void matrixMul(benchmark::State& state) { callMillionTimes(state, "zizuza.matrix.mul A, B = m, n"); }
void plainMatrixMul(benchmark::State& state) { callMillionTimes(state, "plainMul A, B = m, n"); }
} // namespace luaBindingBench

BENCHMARK(luaBindingBench::vecAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(luaBindingBench::plainVecAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(luaBindingBench::vecCross)->Unit(benchmark::kMillisecond);
BENCHMARK(luaBindingBench::plainVecCross)->Unit(benchmark::kMillisecond);
BENCHMARK(luaBindingBench::matrixMul)->Unit(benchmark::kMillisecond);
BENCHMARK(luaBindingBench::plainMatrixMul)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
