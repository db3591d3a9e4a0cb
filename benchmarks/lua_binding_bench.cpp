// A million calls each of vec.add, vec.cross and matrix.mul against plain C functions that read
// their arguments with lua_rawgeti and push the same results, all in one script state of the
// runtime: the argument checks and conversions of the scripting modules must stay within 1.5
// times the cost of the bare classic API. The two sides run in alternating slices, each from a
// collected heap; the last line gives the worst of the median ratios.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The seconds that count calls of the function take, from a collected heap: the garbage of the
// previous loop is not this loop's cost.
double timedCalls(const std::string& call, int count)
{
    Fixture& shared = fixture();
    lua_gc(shared.script->luaState(), LUA_GCCOLLECT, 0);
    const std::string loop =
        "local f = " + call + " for i = 1, " + std::to_string(count) + " do r = f(A, B) end";
    const auto start = std::chrono::steady_clock::now();
    const std::string error = shared.run(loop);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return error.empty() ? took.count() : -1;
}

// A million calls of the binding and a million of the plain function, in alternating slices of a
// tenth, so that a change of the machine's load falls on both sides alike. The time reported is
// the binding's; the counters hold both sides in ms per million calls and their ratio.
void compareMillionCalls(benchmark::State& state, const char* binding, const char* plain)
{
    constexpr int slices = 10;
    constexpr int callsPerSlice = 100000;
    for (auto _ : state)
    {
        double ours = 0;
        double theirs = 0;
        for (int slice = 0; slice < slices; ++slice)
        {
            const bool oursFirst = slice % 2 == 0;
            const double first = timedCalls(oursFirst ? binding : plain, callsPerSlice);
            const double second = timedCalls(oursFirst ? plain : binding, callsPerSlice);
            if (first < 0 || second < 0)
            {
                state.SkipWithError(fixture().run(std::string("local f = ") + binding + " r = f(A, B)").c_str());
                return;
            }
            ours += oursFirst ? first : second;
            theirs += oursFirst ? second : first;
        }
        state.SetIterationTime(ours);
        state.counters["ours_ms"] = ours * 1000;
        state.counters["plain_ms"] = theirs * 1000;
        state.counters["ratio"] = ours / theirs;
    }
}

void vecAdd(benchmark::State& state) { compareMillionCalls(state, "zizuza.vec.add A, B = a, b", "plainAdd A, B = a, b"); }
void vecCross(benchmark::State& state)
{
    compareMillionCalls(state, "zizuza.vec.cross A, B = a, b", "plainCross A, B = a, b");
}
void matrixMul(benchmark::State& state)
{
    compareMillionCalls(state, "zizuza.matrix.mul A, B = m, n", "plainMul A, B = m, n");
}

// The console output, and the median ratio of every comparison for the last line.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal: the output is often kept in a file.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
        {
            const auto ratio = run.counters.find("ratio");
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && ratio != run.counters.end())
                medians[run.run_name.function_name] = ratio->second.value;
        }
    }

    void printWorstRatio() const
    {
        double worst = 0;
        std::string worstName = "none";
        for (const auto& [name, ratio] : medians)
        {
            if (ratio > worst)
            {
                worst = ratio;
                worstName = name;
            }
        }
        std::printf("worst ratio to the plain calls (median): %.2f (%s, goal <= 1.5)\n", worst, worstName.c_str());
    }

private:
    std::map<std::string, double> medians;
};
} // namespace luaBindingBench

BENCHMARK(luaBindingBench::vecAdd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(luaBindingBench::vecCross)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(luaBindingBench::matrixMul)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    luaBindingBench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printWorstRatio();
    benchmark::Shutdown();
    return 0;
}
