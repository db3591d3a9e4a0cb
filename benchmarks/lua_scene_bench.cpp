// The node module against plain C functions that call the exported interface directly, in one
// script state of the runtime: 100,000 reads of n.name on a mesh node (50+ attributes) and
// setAttribute of an array of 1,000,000 floats. The item table must serve one key without
// building the others (goal: within 2x of the plain read), and the attribute writer must add
// little beyond reading the array (goal: within 1.5x of the plain write).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "api/zizuza.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "nodes/ChangeManager.h"

namespace luaSceneBench
{
Zizuza::ApiNode* plainNode(lua_State* L)
{
    return *static_cast<Zizuza::ApiNode**>(luaL_checkudata(L, 1, "zizuza.node"));
}

int plainName(lua_State* L)
{
    lua_pushstring(L, plainNode(L)->name());
    return 1;
}

// plainSetFloats(node, index, values): a 1-based attribute index and a sequence of numbers.
int plainSetFloats(lua_State* L)
{
    Zizuza::ApiNode* node = plainNode(L);
    const auto index = unsigned(luaL_checkinteger(L, 2) - 1);
    const size_t count = lua_objlen(L, 3);
    std::vector<float> values(count);
    for (size_t position = 0; position < count; ++position)
    {
        lua_rawgeti(L, 3, int(position + 1));
        values[position] = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    node->setIx(index, values.data(), values.size(), false);
    return 0;
}

// The first float array attribute of the node, 1-based; 0 when it has none.
unsigned int floatArrayAttribute(const Zizuza::ApiNode& node)
{
    for (unsigned int index = 0; index < node.attrCount(); ++index)
    {
        const Zizuza::ApiAttributeInfo* info = node.attrInfoIx(index);
        if (info != nullptr && info->type == AT_FLOAT && info->isArray)
            return index + 1;
    }
    return 0;
}

struct Fixture
{
    Zizuza::ApiRootNodeGraph* root = nullptr;
    Zizuza::ApiNode* mesh = nullptr;
    std::unique_ptr<LuaScript> script;
    std::string setupError;

    Fixture()
    {
        if (ChangeManager::instance() == nullptr)
            ChangeManager::createInstance();
        root = Zizuza::ApiRootNodeGraph::create(2250000);
        mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *root, false);
        script = std::make_unique<LuaScript>("", "", nullptr, nullptr);
        lua_State* L = script->luaState();
        lua_register(L, "plainName", plainName);
        lua_register(L, "plainSetFloats", plainSetFloats);
        luaPushNode(L, mesh);
        lua_setglobal(L, "n");
        const unsigned int floats = floatArrayAttribute(*mesh);
        lua_pushinteger(L, floats);
        lua_setglobal(L, "floats");
        lua_pushinteger(L, floats > 0 ? mesh->attrIdIx(floats - 1) : 0);
        lua_setglobal(L, "floatsId");
        if (mesh->attrCount() < 50 || floatArrayAttribute(*mesh) == 0)
            setupError = "the mesh node has fewer than 50 attributes or no float array";
        else
            setupError = run("n.name = 'Mesh' values = {} for i = 1, 1000000 do values[i] = i * 0.5 end");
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

void runLoop(benchmark::State& state, const std::string& loop, int64_t items)
{
    Fixture& shared = fixture();
    if (!shared.setupError.empty())
    {
        state.SkipWithError(shared.setupError.c_str());
        return;
    }
    for (auto _ : state)
    {
        const std::string error = shared.run(loop);
        if (!error.empty())
        {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void nameReads(benchmark::State& state)
{
    runLoop(state, "local node = n for i = 1, 100000 do local s = node.name end", 100000);
}

void plainNameReads(benchmark::State& state)
{
    runLoop(state, "local node, f = n, plainName for i = 1, 100000 do local s = f(node) end", 100000);
}

void setMillionFloats(benchmark::State& state)
{
    runLoop(state, "zizuza.node.setAttribute(n, floatsId, values, false)", 1000000);
}

void plainSetMillionFloats(benchmark::State& state)
{
    runLoop(state, "plainSetFloats(n, floats, values)", 1000000);
}
} // namespace luaSceneBench

BENCHMARK(luaSceneBench::nameReads)->Unit(benchmark::kMillisecond);
BENCHMARK(luaSceneBench::plainNameReads)->Unit(benchmark::kMillisecond);
BENCHMARK(luaSceneBench::setMillionFloats)->Unit(benchmark::kMillisecond);
BENCHMARK(luaSceneBench::plainSetMillionFloats)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
