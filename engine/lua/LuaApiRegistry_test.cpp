#include "lua/LuaApiRegistry.h"

#include "app/AppTestSupport.h"
#include "base/ResourceData.h"
#include "lua/LuaProperties.h"
#include "lua/LuaTestSupport.h"

namespace luaApiRegistryTest
{
using luaTest::LogCollector;

int first(lua_State*) { return 0; }
int second(lua_State*) { return 0; }

TEST(LuaApiRegistry, TheScriptGraphExampleIsAppendedOnceHoweverOftenTheLibraryStarts)
{
    std::string errorText;
    ASSERT_TRUE(zizuzaApp().start("client", errorText)) << errorText;
    const std::string registered = LuaApiRegistry::instance().module("scriptgraph").description;
    const ResourceSlotData& help = resourceSlots[ResourceSlot::scriptGraphHelp];
    ASSERT_GT(help.byteCount, 0);
    const std::string example(reinterpret_cast<const char*>(help.data), size_t(help.byteCount));
    zizuzaApp().stop();
    ASSERT_TRUE(zizuzaApp().start("client", errorText)) << errorText;
    zizuzaApp().stop();

    const std::string& description = LuaApiRegistry::instance().module("scriptgraph").description;
    EXPECT_EQ(description, registered);
    ASSERT_GE(description.size(), example.size());
    EXPECT_EQ(description.substr(description.size() - example.size()), example);
    EXPECT_EQ(description.find(example), description.size() - example.size());
}

TEST(LuaApiRegistry, NamesListInByteOrderNotInRegistrationOrder)
{
    LuaApiRegistry registry;
    for (const char* name : {"util", "timer", "image", "apiinfo", "nodegraph", "node", "benchmark"})
        registry.addModule(name, "");
    EXPECT_EQ(registry.moduleNames(),
              (std::vector<std::string>{"apiinfo", "benchmark", "image", "node", "nodegraph", "timer", "util"}));
    registry.addFunction("node", "zeta", first);
    registry.addFunction("node", "Alpha", first);
    registry.addFunction("node", "alpha", first);
    EXPECT_EQ(registry.functionNames("node"), (std::vector<std::string>{"Alpha", "alpha", "zeta"}));
}

TEST(LuaApiRegistry, StoresIntoMissingRecordsReportAndCreateThem)
{
    LogCollector log;
    LuaApiRegistry registry;
    registry.addFunction("ghost", "f", first);
    EXPECT_EQ(log.count("Adding function f to non-existing module ghost"), 1);
    ASSERT_TRUE(registry.hasModule("ghost"));
    EXPECT_EQ(registry.module("ghost").name, "");
    EXPECT_EQ(registry.moduleNames(), std::vector<std::string>{"ghost"});

    registry.addFunctionDoc("none", "g", "doc", 0, 0);
    EXPECT_EQ(log.count("Adding doc for g to non-existing module none"), 1);
    EXPECT_EQ(log.count("Function g wasn't added to module none"), 1);
    EXPECT_TRUE(registry.hasFunction("none", "g"));
    EXPECT_EQ(registry.functionDoc("none", "g").function, nullptr);

    log.clear();
    EXPECT_TRUE(registry.functionNames("missing").empty());
    EXPECT_EQ(log.count("Getting functions from non-existing module missing"), 1);
    EXPECT_TRUE(registry.enumNames("missing").empty());
    EXPECT_TRUE(registry.propertiesNames("missing").empty());
    EXPECT_TRUE(registry.variableNames("missing").empty());
    EXPECT_EQ(log.size(), 1u);

    registry.addModule("ghost", "now named");
    EXPECT_EQ(log.count("Duplicate module ghost"), 1);
    EXPECT_EQ(registry.module("ghost").name, "ghost");
    EXPECT_TRUE(registry.hasFunction("ghost", "f")) << "a repeated module keeps its functions";
}

TEST(LuaApiRegistry, AddedDocumentationRepeatsWhileMergedDocumentationDoesNot)
{
    LuaApiRegistry registry;
    registry.addModule("m", "");
    registry.addFunction("m", "added", first);
    registry.addFunction("m", "merged", first);
    for (int round = 0; round < 2; ++round)
        registry.addFunctionDoc("m", "added", "twice", 1, 1, "x", "number", "the x", "ok", "boolean", "done");
    EXPECT_EQ(registry.functionDoc("m", "added").params.size(), 2u);
    EXPECT_EQ(registry.functionDoc("m", "added").returns.size(), 2u);

    registry.mergeFunctionDoc("m", "merged", "first", {{"x", "number", "old x"}}, {{"ok", "boolean", ""}});
    registry.mergeFunctionDoc("m", "merged", "second", {{"x", "number", "new x"}, {"y", "number", ""}},
                              {{"ok", "boolean", ""}});
    const LuaFunctionDoc& merged = registry.functionDoc("m", "merged");
    EXPECT_EQ(merged.description, "second");
    ASSERT_EQ(merged.params.size(), 2u);
    EXPECT_EQ(merged.params[0].description, "old x");
    EXPECT_EQ(merged.params[1].name, "y");
    EXPECT_EQ(merged.returns.size(), 1u);
}

TEST(LuaApiRegistry, HelpTexts)
{
    LogCollector log;
    LuaApiRegistry registry;
    registry.addModule("scriptgraph", "");
    registry.addFunction("scriptgraph", "onInit", first);
    registry.addFunctionDoc("scriptgraph", "onInit", "Called once.", 2, 1, "self", "table", "the script",
                            "graph", "graph", "the graph", "success", "boolean", "true when done");
    registry.addModule("plain", "");
    registry.addFunction("plain", "tick", second);
    registry.addFunction("plain", "huge", second);
    registry.addFunctionDoc("plain", "huge", std::string(20000, 'd').c_str(), 0, 0);

    const std::string help = registry.functionHelp("scriptgraph", "onInit");
    EXPECT_EQ(help, "onInit\n\nCalled once.\n\n"
                    "\t@par\tself           \ttable     \tthe script\n"
                    "\t@par\tgraph          \tgraph     \tthe graph\n"
                    "\t@ret\tsuccess        \tboolean   \ttrue when done\n"
                    "\nusage: success = onInit(self, graph)");
    EXPECT_EQ(registry.functionHelp("plain", "tick"), "tick\n\n\n\n\nusage: tick()");
    EXPECT_EQ(registry.functionHelp("plain", "none"), "No help for function: none");

    EXPECT_EQ(log.count("Buffer overflow!"), 0);
    EXPECT_EQ(registry.functionHelp("plain", "huge").size(), LuaApiRegistry::maxHelpLength);
    EXPECT_EQ(log.count("Buffer overflow!"), 1);

    // "huge" sorts before "tick": the first record of the shared function answers.
    EXPECT_EQ(registry.helpFor(second).substr(0, 6), "huge\n\n");
    EXPECT_EQ(registry.helpFor(nullptr), "No help available");
    registry.addModule("aaa", "");
    registry.addFunction("aaa", "zzz", second);
    EXPECT_EQ(registry.helpFor(second).substr(0, 5), "zzz\n\n") << "the smaller module name wins";
}

TEST(LuaApiRegistry, HelpOfExactly9999CharactersIsNotCut)
{
    LogCollector log;
    LuaApiRegistry registry;
    registry.addModule("m", "");
    registry.addFunction("m", "f", first);
    // "f\n\n" + description + "\n\n" + "\nusage: f()" is 16 characters beside the description.
    registry.addFunctionDoc("m", "f", std::string(9999 - 16, 'd').c_str(), 0, 0);
    EXPECT_EQ(registry.functionHelp("m", "f").size(), 9999u);
    EXPECT_EQ(log.count("Buffer overflow!"), 0);
    registry.addFunctionDoc("m", "f", std::string(9999 - 15, 'd').c_str(), 0, 0);
    const std::string cut = registry.functionHelp("m", "f");
    EXPECT_EQ(cut.size(), 9999u);
    EXPECT_EQ(cut.back(), '(');
    EXPECT_EQ(log.count("Buffer overflow!"), 1);
}

TEST(LuaApiRegistry, EnumsPropertiesAndVariables)
{
    LogCollector log;
    LuaApiRegistry registry;
    registry.addModule("m", "");
    registry.addEnum("m", "colours", "Colours.");
    registry.addEnumValue("m", "colours", "RED", 1);
    registry.addEnumValue("m", "colours", "RED", 3);
    EXPECT_EQ(registry.enumDoc("m", "colours").values.at("RED"), 3);
    registry.addEnum("m", "colours", "Again.");
    EXPECT_EQ(log.count("Enum colours already exists in module m"), 1);
    EXPECT_TRUE(registry.enumDoc("m", "colours").values.empty());
    registry.addEnumValue("x", "shapes", "ROUND", 1);
    EXPECT_EQ(log.count("Adding enumValue shapes to non-existing module x"), 1);
    EXPECT_EQ(log.count("Adding value ROUND to non-existing enum shapes"), 1);
    EXPECT_EQ(registry.enumDoc("x", "shapes").values.at("ROUND"), 1);

    registry.addProperties("m", "PROPS_A", "first", new LuaProperties());
    registry.addProperties("m", "PROPS_A", "second", new LuaProperties());
    EXPECT_EQ(log.count("Adding duplicate properties PROPS_A in module m"), 1);
    EXPECT_EQ(registry.propertiesDoc("m", "PROPS_A").description, "second");
    registry.addVariable("m", "storage", "kept");
    registry.addVariable("m", "storage", "again");
    EXPECT_EQ(log.count("Adding duplicate variable storage in module m"), 1);
    EXPECT_EQ(registry.variableNames("m"), std::vector<std::string>{"storage"});
}

} // namespace luaApiRegistryTest
