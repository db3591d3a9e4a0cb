// The scripting interface as the library's load leaves it in the registry: every module with
// its functions, constant tables, property tables and variables, and the type words of the
// function documentation.
#include "lua/api/LuaModuleDeclaration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lua/api/LuaApiTestSupport.h"

namespace luaModuleTotalsTest
{

// The library's modules, with the two of the Lua runtime ("scriptgraph" and "storage").
const std::vector<std::string>& libraryModules()
{
    static const std::vector<std::string> names{"apiinfo", "benchmark", "changemanager", "common",      "file",
                                                "gui",     "help",      "image",         "matrix",      "node",
                                                "nodegraph", "project", "render",        "scriptgraph", "storage",
                                                "timer",   "util",      "vec",           "zizuza"};
    return names;
}

bool isRuntimeModule(const std::string& name)
{
    return name == "scriptgraph" || name == "storage";
}

struct ModuleTotals
{
    size_t modules = 0;
    size_t functions = 0;
    size_t constantTables = 0;
    size_t constantValues = 0;
    size_t propertyTables = 0;
    size_t variables = 0;
};

struct LoadedRegistry
{
    // In the registry's order, the library's modules only.
    std::vector<std::string> moduleOrder;
    ModuleTotals registration;
    ModuleTotals withRuntime;
    // Over the functions of the registration step (not the runtime's).
    std::map<std::string, int> typeWords;
    // What a store into a missing record leaves behind: a nameless module, a function without
    // its function, a constant table or property table without its module or name.
    std::vector<std::string> orphans;
};

void addModule(const std::string& name, const LuaModuleDoc& module, ModuleTotals& totals)
{
    ++totals.modules;
    totals.functions += module.functions.size();
    totals.constantTables += module.enums.size();
    for (const auto& entry : module.enums)
        totals.constantValues += entry.second.values.size();
    totals.propertyTables += module.properties.size();
    totals.variables += module.variables.size();
}

void findOrphans(const std::string& name, const LuaModuleDoc& module, std::vector<std::string>& orphans)
{
    if (module.name != name || module.description.empty())
        orphans.push_back("module " + name);
    for (const auto& [key, function] : module.functions)
        if (function.function == nullptr || function.module != name || function.name != key)
            orphans.push_back("function " + name + "." + key);
    for (const auto& [key, table] : module.enums)
        if (table.module != name || table.name != key)
            orphans.push_back("constant table " + name + "." + key);
    for (const auto& [key, table] : module.properties)
        if (table.prototype == nullptr || table.module != name || table.name != key)
            orphans.push_back("property table " + name + "." + key);
}

LoadedRegistry readRegistry()
{
    LoadedRegistry loaded;
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    for (const std::string& name : registry.moduleNames())
    {
        if (std::find(libraryModules().begin(), libraryModules().end(), name) == libraryModules().end())
            continue;
        loaded.moduleOrder.push_back(name);
        const LuaModuleDoc& module = registry.module(name.c_str());
        findOrphans(name, module, loaded.orphans);
        addModule(name, module, loaded.withRuntime);
        if (isRuntimeModule(name))
            continue;
        addModule(name, module, loaded.registration);
        for (const auto& entry : module.functions)
        {
            for (const LuaArgDoc& param : entry.second.params)
                ++loaded.typeWords[param.type];
            for (const LuaArgDoc& result : entry.second.returns)
                ++loaded.typeWords[result.type];
        }
    }
    return loaded;
}

// Read before the first test and before any other static initialiser of this program runs:
// test files register modules, constant tables and help of their own, while the library's
// registration is complete once it has loaded.
__attribute__((init_priority(101))) const LoadedRegistry atLoad = readRegistry();

TEST(LuaModuleTotals, EveryModuleIsRegisteredOnceWithItsRecords)
{
    std::vector<std::string> byteOrder = libraryModules();
    std::sort(byteOrder.begin(), byteOrder.end());
    EXPECT_EQ(atLoad.moduleOrder, byteOrder);
    EXPECT_EQ(atLoad.moduleOrder.front(), "apiinfo");
    EXPECT_EQ(atLoad.moduleOrder.back(), "zizuza");

    const struct
    {
        const char* what;
        const ModuleTotals& totals;
        ModuleTotals expected;
    } cases[] = {
        {"registration", atLoad.registration, {17, 264, 60, 1007, 42, 2}},
        {"with the runtime's", atLoad.withRuntime, {19, 276, 60, 1007, 42, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.totals.modules, c.expected.modules);
        EXPECT_EQ(c.totals.functions, c.expected.functions);
        EXPECT_EQ(c.totals.constantTables, c.expected.constantTables);
        EXPECT_EQ(c.totals.constantValues, c.expected.constantValues);
        EXPECT_EQ(c.totals.propertyTables, c.expected.propertyTables);
        EXPECT_EQ(c.totals.variables, c.expected.variables);
    }
    EXPECT_TRUE(atLoad.orphans.empty()) << ::testing::PrintToString(atLoad.orphans);
}

// The type words that the module documentation uses, each with its number of parameters and
// results. The common words (number, table, string, node ...) are only checked to belong to the
// vocabulary.
TEST(LuaModuleTotals, TypeWordsOfTheFunctionDocumentation)
{
    const std::map<std::string, int> documentedWords{
        {"component", 10},
        {"image", 10},
        {"zizuza.util.PROPS_C_ARRAY", 9},
        {"timer", 4},
        {"integer", 3},
        {"rootgraph", 2},
        {"PROPS_ATTR_INFO", 2},
        {"PROPS_RENDER_REGION", 2},
        {"PROPS_NODE_INFO", 1},
        {"PROPS_GRAPH_INFO", 1},
        {"PROPS_PIN_INFO", 1},
        {"PROPS_SYSTEM_INFO", 1},
        {"PROPS_RENDER_PASS_INFO", 1},
        {"udata", 1},
        {"pointer", 1},
        {"path", 1},
        {"bool", 1},
        {"vec", 41},
    };
    std::map<std::string, int> found;
    for (const auto& [word, count] : atLoad.typeWords)
        if (documentedWords.count(word) != 0 || word.rfind("PROPS_", 0) == 0)
            found[word] = count;
    EXPECT_EQ(found, documentedWords);

    const std::vector<std::string> vocabulary{"number", "table", "string", "node", "multi", "boolean", "graph",
                                              "vec", "matrix", "function", "item"};
    for (const auto& [word, count] : atLoad.typeWords)
        EXPECT_TRUE(documentedWords.count(word) != 0 ||
                    std::find(vocabulary.begin(), vocabulary.end(), word) != vocabulary.end())
            << "type word outside the vocabulary: " << word;
}

using LuaModuleHelpTest = luaApiTest::ScriptTest;

TEST_F(LuaModuleHelpTest, HelpOfNodeCreateEndsWithItsUsage)
{
    const std::string usage = "usage: node = create(PROPS_NODE_ITEM)";
    const std::string printed = run("help(zizuza.node.create)");
    ASSERT_GE(printed.size(), usage.size()) << printed;
    EXPECT_EQ(printed.substr(printed.size() - usage.size()), usage) << printed;
}

} // namespace luaModuleTotalsTest
