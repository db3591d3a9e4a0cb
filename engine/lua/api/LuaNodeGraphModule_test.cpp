// The nodegraph module driven by scripts: graph creation, searching, copying between graphs,
// grouping, root-graph time and imports, bulk deletion and handles of destroyed graphs.
#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

#include "api/zizuza.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaNodeGraphModuleTest
{
using Zizuza::ApiItemArray;
using Zizuza::ApiNode;
using Zizuza::ApiNodeGraph;
using Zizuza::ApiRootNodeGraph;

// What the tests read of items, without the node module's property tables.
int nameOf(lua_State* L)
{
    // A Lua C function leaves its results on the stack and returns how many there are.
    // luaCheckItem validates argument 1, so these helpers accept nodes and graphs alike.
    lua_pushstring(L, luaCheckItem(L, 1)->name());
    return 1;
}

// Pushes the owner as a graph handle, so scripts can compare it with ==, as in ownerOf(g) == root.
// A root graph has no owner, and its result prints as nil.
int ownerOf(lua_State* L)
{
    luaPushNodeGraph(L, luaCheckItem(L, 1)->graphOwner());
    return 1;
}

// Gives x and y as two separate results. Lua keeps both only when the call comes last in an
// argument list, so the scripts put positionOf at the end of print.
int positionOf(lua_State* L)
{
    const Zizuza::Vec2<float> position = luaCheckItem(L, 1)->position();
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

// The 1-based index and the name of the pin that owns the item.
int pinOwnerOf(lua_State* L)
{
    // pinOwner returns the node and fills in the zero-based index, which is shifted by one for
    // Lua: the second pin, index 1, is reported as 2. An item that sits in no pin gives 0 and an
    // empty name, so 0 can't be mistaken for a real pin.
    unsigned int index = 0;
    const ApiNode* node = luaCheckItem(L, 1)->pinOwner(index);
    lua_pushinteger(L, node != nullptr ? lua_Integer(index) + 1 : 0);
    lua_pushstring(L, node != nullptr ? node->pinNameIx(index) : "");
    return 2;
}

// Every test gets a fresh root graph that C++ reaches as root and scripts reach as the global of
// the same name. Both sides work on the same graph, so a test can build it through the API and
// inspect it from Lua, or the reverse.
class LuaNodeGraphModuleTest : public luaApiTest::AppScriptTest
{
protected:
    // Created in SetUp and destroyed in TearDown, so a test may fill or clear this graph but must
    // not destroy it.
    ApiRootNodeGraph* root = nullptr;

    void SetUp() override
    {
        // The base set-up runs first because the lines below register globals in the Lua state the
        // base class provides.
        AppScriptTest::SetUp();
        root = ApiRootNodeGraph::create(2250000);
        luaPushNodeGraph(state(), root);
        lua_setglobal(state(), "root");
        setGlobal("nameOf", nameOf);
        setGlobal("ownerOf", ownerOf);
        setGlobal("positionOf", positionOf);
        setGlobal("pinOwnerOf", pinOwnerOf);
    }

    void TearDown() override
    {
        // The graph goes before the base class is torn down, the reverse of the order in SetUp.
        root->destroy();
        AppScriptTest::TearDown();
    }

    // Builds the node straight through the API, so a test's starting graph doesn't depend on the
    // Lua functions under test. The graph owns the node, and callers don't free the returned
    // pointer.
    ApiNode* addNode(ApiNodeGraph& graph, NodeType type, const char* name)
    {
        ApiNode* node = ApiNode::create(type, graph, false);
        node->setName(name);
        return node;
    }

    // Counts direct children only. With root holding one graph that itself holds two items, the
    // result for root is 1, not 3.
    size_t ownedCount(const ApiNodeGraph& graph) const
    {
        ApiItemArray items;
        graph.getOwnedItems(items);
        return items.size();
    }
};

TEST_F(LuaNodeGraphModuleTest, RegistersEveryFunctionWithItsTables)
{
    // These expectations pin the module's public surface. Adding or removing a function changes
    // the count, and the table names are compared as an ordered list, so their order matters too.
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    EXPECT_EQ(registry.module("nodegraph").description, "Provides functionality manipulate Zizuza's node graphs.");
    EXPECT_EQ(registry.functionNames("nodegraph").size(), 53u);
    EXPECT_EQ(registry.propertiesNames("nodegraph"),
              (std::vector<std::string>{"PROPS_ATTRIBUTE_INFO", "PROPS_GRAPH_INFO", "PROPS_NODE_ITEM"}));
    EXPECT_TRUE(registry.hasVariable("nodegraph", "graphType"));
    EXPECT_EQ(run("root:unfold() root:unfold(true) print(#root:getOwnedItems())"), "0");
}

TEST_F(LuaNodeGraphModuleTest, CreatePlacesAndNamesTheGraph)
{
    // run returns what the script printed, or the text "error: " followed by the message, where
    // s:1 is the chunk name and line. A type of 0 and a missing type share one message, while an
    // unknown number gets its own. An empty name counts as no name and yields the type's default
    // name.
    const struct
    {
        const char* code;
        const char* printed;
    } cases[] = {
        {"zizuza.nodegraph.create{type = 0, graphOwner = root}", "error: s:1: Node graph type is nil or GT_UNKNOWN"},
        {"zizuza.nodegraph.create{graphOwner = root}", "error: s:1: Node graph type is nil or GT_UNKNOWN"},
        {"zizuza.nodegraph.create{type = 9999, graphOwner = root}", "error: s:1: Invalid graph type (9999)"},
        {"local g = zizuza.nodegraph.create{type = zizuza.GT_STANDARD, graphOwner = root}\n"
         "print(nameOf(g) == zizuza.nodegraph.getNodeGraphInfo(g).defaultName, nameOf(g) ~= '',"
         " g:getNodeGraphInfo().type)",
         "true true 1"},
        {"local g = zizuza.nodegraph.create{type = zizuza.GT_STANDARD, graphOwner = root, name = '',"
         " position = {30, 40}}\n"
         "print(nameOf(g) == g:getNodeGraphInfo().defaultName, positionOf(g)) print(ownerOf(g) == root)",
         "true 30 40\ntrue"},
        {"local g = zizuza.nodegraph.create{type = zizuza.GT_STANDARD, graphOwner = root, name = 'inner'}\n"
         "print(nameOf(g), #root:findItemsByName('inner'))",
         "inner 1"},
    };
    // The graphs made by earlier cases stay in root. The search for 'inner' still finds exactly 1,
    // because the others carry their default names.
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(run(entry.code), entry.printed);
    }
}

TEST_F(LuaNodeGraphModuleTest, CreateInAPinPrefersNameOverIdOverIndex)
{
    ApiNode* mix = addNode(*root, NT_MAT_MIX, "mix");
    luaPushNode(state(), mix);
    lua_setglobal(state(), "mix");
    // Names and IDs are read from the node rather than written out, so the expectations follow the
    // node's real pins. The array counts from 0 and pinOwnerIx from 1, hence pinOwnerIx = 2 goes
    // with names[1].
    const std::string names[] = {mix->pinNameIx(0), mix->pinNameIx(1), mix->pinNameIx(2)};
    const std::string createIn = "local g = zizuza.nodegraph.create{type = zizuza.GT_STANDARD, pinOwnerNode = mix, ";
    const std::string report = "}\nprint(pinOwnerOf(g))";
    // Index 1 with the ID of the third pin lands in pin 3, and adding the name of the second pin
    // moves it to pin 2. A name that matches nothing falls back to the index, so the error appears
    // only when no given key resolves. Later cases reuse pins that earlier ones filled, so
    // creation has to work in an occupied pin as well.
    const struct
    {
        std::string where;
        std::string printed;
    } cases[] = {
        {"pinOwnerIx = 2", "2 " + names[1]},
        {"pinOwnerIx = 1, pinOwnerId = " + std::to_string(mix->pinIdIx(2)), "3 " + names[2]},
        {"pinOwnerIx = 1, pinOwnerId = " + std::to_string(mix->pinIdIx(2)) + ", pinOwnerName = '" + names[1] + "'",
         "2 " + names[1]},
        {"pinOwnerIx = 3, pinOwnerName = 'no such pin'", "3 " + names[2]},
        {"pinOwnerIx = 99", "error: s:1: No valid pin index, ID or name given to create node in pin"},
        {"pinOwnerName = 'no such pin'", "error: s:1: No valid pin index, ID or name given to create node in pin"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.where);
        EXPECT_EQ(run(createIn + entry.where + report), entry.printed);
    }
}

TEST_F(LuaNodeGraphModuleTest, RootGraphsAreNamedAndBelongToTheScript)
{
    // r is a global because a later run reads it again; a local would end with its chunk.
    EXPECT_EQ(run("r = zizuza.nodegraph.createRootGraph() print(nameOf(r), ownerOf(r))"), "rootgraph nil");
    EXPECT_EQ(run("print(nameOf(zizuza.nodegraph.createRootGraph('scene')))"), "scene");
    // Leaving the argument out gives the default name, but an explicit nil is refused, so the
    // function tells the two apart.
    EXPECT_EQ(run("zizuza.nodegraph.createRootGraph(nil)"),
              "error: s:1: bad argument #1 to 'createRootGraph' (string expected, got nil)");
    EXPECT_EQ(run("print(r == r, r == root, r:getAnimationTimeSpan()[1], r:getAnimationTimeSpan()[2])"),
              "true false 0 0");
}

TEST_F(LuaNodeGraphModuleTest, SearchesListWhatTheGraphHolds)
{
    // root holds inner and a diffuse node "a". inner holds a diffuse "b", a glossy "a" and a
    // texture output. The name and the type repeated on two levels are what separate flat from
    // recursive searches.
    ApiNodeGraph* inner = ApiNodeGraph::create(GT_STANDARD, *root);
    inner->setName("inner");
    addNode(*root, NT_MAT_DIFFUSE, "a");
    addNode(*inner, NT_MAT_DIFFUSE, "b");
    addNode(*inner, NT_MAT_GLOSSY, "a");
    addNode(*inner, NT_OUT_TEXTURE, "out");
    luaPushNodeGraph(state(), inner);
    lua_setglobal(state(), "inner");
    // The output node is matched by its pin type: the texture output is found, while the float
    // search has no match and gives nil.
    EXPECT_EQ(run("print(nameOf(inner:findFirstOutputNode(zizuza.PT_TEXTURE)),"
                  " inner:findFirstOutputNode(zizuza.PT_FLOAT), #inner:getOutputNodes())"),
              "out nil 1");
    // Searches stay on the graph's own level unless the last argument is true. Diffuse nodes count
    // 1 flat and 2 recursive, and the name 'a' does the same. The glossy node lives in inner, so
    // the flat search gives nil, and the output node in inner doesn't count for root.
    EXPECT_EQ(run("print(#root:getOwnedItems(), #root:findNodes(zizuza.NT_MAT_DIFFUSE),"
                  " #root:findNodes(zizuza.NT_MAT_DIFFUSE, true), nameOf(root:findFirstNode(zizuza.NT_MAT_DIFFUSE)),"
                  " root:findFirstNode(zizuza.NT_MAT_GLOSSY), #root:findItemsByName('a'),"
                  " #root:findItemsByName('a', true), #root:getInputNodes(), #root:getOutputNodes())"),
              "2 1 2 a nil 1 2 0 0");
    // The flag has to be a real boolean. The number 1 is refused although Lua would treat it as
    // true.
    EXPECT_EQ(run("zizuza.nodegraph.findNodes(root, zizuza.NT_MAT_DIFFUSE, 1)"),
              "error: s:1: bad argument #3 to 'findNodes' (boolean expected, got number)");
}

TEST_F(LuaNodeGraphModuleTest, CopyFromGraphReturnsCopiesOnlyForAListOfItems)
{
    ApiNodeGraph* source = ApiNodeGraph::create(GT_STANDARD, *root);
    ApiNodeGraph* destination = ApiNodeGraph::create(GT_STANDARD, *root);
    addNode(*source, NT_MAT_DIFFUSE, "first");
    addNode(*source, NT_MAT_GLOSSY, "second");
    luaPushNodeGraph(state(), source);
    lua_setglobal(state(), "s");
    luaPushNodeGraph(state(), destination);
    lua_setglobal(state(), "d");
    // The list selects which copies are returned, not which items are copied. Asking for items[2]
    // still copies both items and returns one. A missing or empty list copies everything and
    // returns no value at all, whereas an explicit nil is an error. An item from outside the
    // source graph copies nothing and gives an empty table.
    const struct
    {
        const char* code;
        const char* printed;
        size_t copied;
    } cases[] = {
        {"print(select('#', d:copyFromGraph(s)))", "0", 2},
        {"print(select('#', d:copyFromGraph(s, {})))", "0", 2},
        {"d:copyFromGraph(s, nil)", "error: s:1: failed to get the original items.", 0},
        {"d:copyFromGraph(s, {1})", "error: s:1: failed to get the original items.", 0},
        {"local items = s:getOwnedItems() local copies = d:copyFromGraph(s, {items[2]})\n"
         "print(#copies, nameOf(copies[1]), ownerOf(copies[1]) == d)",
         "1 second true", 2},
        {"print(#d:copyFromGraph(s, {root:getOwnedItems()[1]}))", "0", 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        // Copies pile up in the destination from case to case, so only the growth is checked. The
        // totals run 2, 4, 4, 4, 6, 6.
        const size_t before = ownedCount(*destination);
        EXPECT_EQ(run(entry.code), entry.printed);
        EXPECT_EQ(ownedCount(*destination), before + entry.copied);
    }
}

TEST_F(LuaNodeGraphModuleTest, CopyFromReturnsTheOriginalsCopiesWhenAsked)
{
    ApiNodeGraph* destination = ApiNodeGraph::create(GT_STANDARD, *root);
    luaPushNodeGraph(state(), destination);
    lua_setglobal(state(), "d");
    addNode(*root, NT_MAT_DIFFUSE, "one");
    addNode(*root, NT_MAT_GLOSSY, "two");
    // With one argument the call returns only the list of copies. A second list asks for the
    // copies of those particular items in the same order: two maps to its copy, while d wasn't
    // among the copied items and leaves nil at its place.
    EXPECT_EQ(run("local one, two = root:findItemsByName('one')[1], root:findItemsByName('two')[1]\n"
                  "print(select('#', d:copyFrom({one, two})))\n"
                  "local copies, originals = d:copyFrom({one, two}, {two, d})\n"
                  "print(#copies, nameOf(copies[2]), nameOf(originals[1]), originals[2])"),
              "1\n2 two two nil");
    // The two messages differ by argument, "source" for the first list and "original" for the
    // second, so a script author can see which one was wrong.
    EXPECT_EQ(run("d:copyFrom(5)"), "error: s:1: failed to get the source items.");
    EXPECT_EQ(run("d:copyFrom({}, 5)"), "error: s:1: failed to get the original items.");
    // The flat search on root finds the node "one" itself and not the copies already inside d. A
    // root graph as the argument makes the copy fail.
    EXPECT_EQ(run("print(nameOf(d:copyItemTree(root:findItemsByName('one')[1])))"), "one");
    EXPECT_EQ(run("d:copyItemTree(root)"), "error: s:1: failed to copy item tree");
}

TEST_F(LuaNodeGraphModuleTest, GroupAndUngroupMoveItemsThroughANewGraph)
{
    addNode(*root, NT_MAT_DIFFUSE, "one");
    addNode(*root, NT_MAT_GLOSSY, "two");
    // The cases run in order and share the globals g and inner. Grouping moves root's 2 items into
    // g, so root owns 1 and g owns 2. inner can't group items that root owns. It is then
    // destroyed, so ungrouping g leaves exactly the 2 original items in root. Ungrouping also
    // destroys g, as the last case shows, while the earlier call with a bad argument leaves g
    // intact.
    const struct
    {
        const char* code;
        const char* printed;
    } cases[] = {
        {"root:group({})", "error: s:1: expect at least one item to group"},
        {"root:group(5)", "error: s:1: failed to fetch the items to group"},
        {"zizuza.nodegraph.group(root, root:getOwnedItems(), 1)",
         "error: s:1: bad argument #3 to 'group' (boolean expected, got number)"},
        {"root:ungroup()", "error: s:1: cannot ungroup root nodegraphs"},
        {"g = root:group(root:getOwnedItems()) print(#root:getOwnedItems(), #g:getOwnedItems(), ownerOf(g) == root)",
         "1 2 true"},
        {"inner = zizuza.nodegraph.create{type = zizuza.GT_STANDARD, graphOwner = root}\n"
         "inner:group(root:getOwnedItems())",
         "error: s:2: failed to group items"},
        {"inner:destroy() zizuza.nodegraph.ungroup(g, 1)",
         "error: s:1: bad argument #2 to 'ungroup' (boolean expected, got number)"},
        {"local items = g:ungroup(false) print(#items, #root:getOwnedItems(), ownerOf(items[1]) == root)",
         "2 2 true"},
        {"g:getOwnedItems()", "error: s:1: graph is already destroyed."},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(run(entry.code), entry.printed);
    }
}

TEST_F(LuaNodeGraphModuleTest, RootGraphCallsRefuseGraphsWithAnOwner)
{
    ApiNodeGraph* inner = ApiNodeGraph::create(GT_STANDARD, *root);
    luaPushNodeGraph(state(), inner);
    lua_setglobal(state(), "inner");
    // The owner check comes before the other work: a path that doesn't exist and an empty scene
    // text still give this message rather than a failed import.
    for (const char* call : {"inner:getAnimationTimeSpan()", "inner:updateTime(1)",
                             "inner:importFromFile('/nonexistent.rvs')", "inner:importFromString('', '/')"})
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(run(call), "error: s:1: graph isn't a root graph");
    }
    // Called as a module function, the graph counts as argument 1, which makes the boolean
    // argument 3.
    EXPECT_EQ(run("zizuza.nodegraph.updateTime(root, 2, 'yes')"),
              "error: s:1: bad argument #3 to 'updateTime' (boolean expected, got string)");
    EXPECT_EQ(run("root:updateTime(2, false) print('ok')"), "ok");
    // root passes the owner check, so these two errors come from the import itself.
    EXPECT_EQ(run("root:importFromFile('/nonexistent/scene.rvs')"),
              "error: s:1: failed to import \"/nonexistent/scene.rvs\"");
    EXPECT_EQ(run("root:importFromString('no scene', '/')"), "error: s:1: failed to import string");
}

TEST_F(LuaNodeGraphModuleTest, ImportsSceneTextAndPackagesIntoARootGraph)
{
    // saveProject writes the current project, so the node has to go into the project's own root
    // graph instead of the fixture's.
    ApiRootNodeGraph* scene = Zizuza::ApiProjectManager::rootNodeGraph();
    ASSERT_NE(scene, nullptr);
    addNode(*scene, NT_MAT_DIFFUSE, "clay");
    // TemporaryFile only supplies an unused name here. A folder is created under it to hold the
    // package, and it is deleted with its contents at the end.
    juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const std::string package = folder.getChildFile("scene.drux").getFullPathName().toStdString();
    ASSERT_TRUE(Zizuza::ApiProjectManager::saveProject(package.c_str()));
    // lua_pushstring makes its own copy, so the script's text doesn't depend on how long the
    // exported buffer lives.
    lua_pushstring(state(), scene->exportToString(nullptr, false));
    lua_setglobal(state(), "text");
    lua_pushstring(state(), package.c_str());
    lua_setglobal(state(), "package");

    // Each import gets a new root graph, so the diffuse node found in it can only have come from
    // that import.
    EXPECT_EQ(run("local r = zizuza.nodegraph.createRootGraph()\n"
                  "print(r:importFromString(text, '/') > 0, nameOf(r:findFirstNode(zizuza.NT_MAT_DIFFUSE)))\n"
                  "local p = zizuza.nodegraph.createRootGraph()\n"
                  "print(p:importFromFile(package) > 0, nameOf(p:findFirstNode(zizuza.NT_MAT_DIFFUSE)))"),
              "true clay\ntrue clay");
    folder.deleteRecursively();
}

TEST_F(LuaNodeGraphModuleTest, DeleteOwnedItemsKeepsWhatTheFilterSpares)
{
    // The filter deletes an item by returning true; returning nothing or false spares it. Without
    // a function, even with a number in its place, everything goes. Items are deleted as the
    // filter proceeds: when it raises an error on b, a is already gone and c hasn't been reached,
    // which leaves 2.
    const struct
    {
        const char* code;
        const char* printed;
        size_t left;
    } cases[] = {
        {"root:deleteOwnedItems(function(item) end) print(#root:getOwnedItems())", "3", 3},
        {"root:deleteOwnedItems(function(item) return nameOf(item) == 'b' end) print(#root:getOwnedItems())", "2", 2},
        {"root:deleteOwnedItems()", "", 0},
        {"root:deleteOwnedItems(5)", "", 0},
        // The filter destroys the next item before its turn: it is skipped, not destroyed twice.
        {"local seen = {}\n"
         "root:deleteOwnedItems(function(item)\n"
         "  seen[#seen + 1] = nameOf(item)\n"
         "  if nameOf(item) == 'a' then zizuza.nodegraph.destroy(root:findItemsByName('b')[1]) end\n"
         "  return false end)\n"
         "print(table.concat(seen, ','), #root:getOwnedItems())",
         "a,c 2", 2},
        {"root:deleteOwnedItems(function(item) if nameOf(item) == 'b' then error('stop') end return true end)",
         "error: s:1: stop", 2},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        // The creation order matters, because the scripts expect the filter to visit a, then b,
        // then c.
        ApiNodeGraph* a = ApiNodeGraph::create(GT_STANDARD, *root);
        a->setName("a");
        ApiNodeGraph::create(GT_STANDARD, *root)->setName("b");
        addNode(*root, NT_MAT_DIFFUSE, "c");
        EXPECT_EQ(run(entry.code), entry.printed);
        EXPECT_EQ(ownedCount(*root), entry.left);
        // Clearing root gives every case the same three items to start from.
        root->clear();
    }
}

TEST_F(LuaNodeGraphModuleTest, DeleteOwnedItemsStopsWhenTheFilterDestroysTheGraph)
{
    ApiNodeGraph* inner = ApiNodeGraph::create(GT_STANDARD, *root);
    for (const char* name : {"a", "b", "c"})
        addNode(*inner, NT_MAT_DIFFUSE, name);
    luaPushNodeGraph(state(), inner);
    lua_setglobal(state(), "inner");
    // The filter destroys the graph on its first call and still returns true. The loop has to end
    // there without touching the dead items, so calls stays at 1 and root is empty.
    EXPECT_EQ(run("local calls = 0\n"
                  "inner:deleteOwnedItems(function(item) calls = calls + 1 inner:destroy() return true end)\n"
                  "print(calls, #root:getOwnedItems())"),
              "1 0");
}

TEST_F(LuaNodeGraphModuleTest, InputLinkerRangeReusesNamedLinkersAndMovesTheRestBehind)
{
    ApiNodeGraph* inner = ApiNodeGraph::create(GT_STANDARD, *root);
    std::vector<ApiNode*> linkers;
    std::vector<ApiNode*> sources;
    for (const char* name : {"a", "b", "c", "d", "e"})
    {
        // The linkers stand in a row at x = 0, 100, 200, 300 and 400. The list has already grown
        // when the position is set, hence the size minus one.
        linkers.push_back(addNode(*inner, NT_IN_FLOAT, name));
        linkers.back()->setPosition({100.0f * float(linkers.size() - 1), -100.0f});
        sources.push_back(addNode(*root, NT_FLOAT, name));
        // Each linker is wired to its own node in root, so a linker that was rebuilt or swapped
        // shows up as a lost or wrong connection.
        linkers.back()->connectToIx(0, sources.back(), false, true);
    }
    luaPushNodeGraph(state(), inner);
    lua_setglobal(state(), "inner");
    // The range {2, 3} counts from 1 and includes both ends, so it covers b and c. Both labels
    // match existing linkers, which are reused. Two entries replace two, so d and e keep their
    // places at 300 and 400. The returned list holds only the linkers of the range, while
    // getInputNodes still gives all 5.
    EXPECT_EQ(run("local list = inner:setInputLinkers({{label = 'b', type = zizuza.PT_FLOAT},"
                  " {label = 'c', type = zizuza.PT_FLOAT}}, {2, 3})\n"
                  "local all = inner:getInputNodes()\n"
                  "print(#list, nameOf(list[1]), nameOf(list[2]), #all)\n"
                  "for i, linker in ipairs(all) do print(nameOf(linker), positionOf(linker)) end"),
              "2 b c 5\na 0 -100\nb 100 -100\nc 200 -100\nd 300 -100\ne 400 -100");
    Zizuza::ApiNodeArray after;
    inner->getInputNodes(after);
    ASSERT_EQ(after.size(), linkers.size());
    // Comparing pointers shows that these are the same nodes and not new ones with equal names,
    // and that their connections survived.
    for (size_t i = 0; i < linkers.size(); ++i)
    {
        EXPECT_EQ(after.get(i), linkers[i]) << i;
        EXPECT_EQ(linkers[i]->connectedNodeIx(0), sources[i]) << i;
    }
    // A new output linker is placed at y = 100, on the opposite side from the inputs at -100.
    EXPECT_EQ(run("print(#inner:setOutputLinkers({{label = 'out', type = zizuza.PT_TEXTURE}}),"
                  " positionOf(inner:getOutputNodes()[1]))"),
              "1 0 100");
    // A range needs both its ends. A single number is refused even though the linker list is
    // empty.
    EXPECT_EQ(run("inner:setInputLinkers({}, {2})"), "error: s:1: Expecting a 2-component vector.");
    EXPECT_EQ(run("zizuza.nodegraph.setInputLinkers(inner, 5)"),
              "error: s:1: bad argument #2 to 'setInputLinkers' (table expected, got number)");
}

TEST_F(LuaNodeGraphModuleTest, ScriptedGraphsKeepTheirInputLinkersToTheirScript)
{
    ApiNodeGraph* scripted = ApiNodeGraph::create(GT_SCRIPTED, *root);
    ASSERT_NE(scripted, nullptr);
    // Once its script has run, only the script's own evaluation may rearrange the inputs.
    scripted->set(A_SCRIPT, "return {}", true);
    luaPushNodeGraph(state(), scripted);
    lua_setglobal(state(), "scripted");
    // The call comes from the test's own script and not from the graph's evaluation, so it is
    // refused even with an empty list.
    EXPECT_EQ(run("scripted:setInputLinkers({})"),
              "error: s:1: You can only rearrange the input linkers of a scripted graph in the evaluate function.");
}

// A graph script may not delete the graph it runs in, nor what holds it, through this module.
TEST_F(LuaNodeGraphModuleTest, AGraphScriptCannotDeleteItsOwnGraph)
{
    // The nesting is root, holder, running, with a sibling node beside running. Root therefore
    // owns 1 item and holder 2.
    ApiNodeGraph* holder = ApiNodeGraph::create(GT_STANDARD, *root);
    ApiNodeGraph* running = ApiNodeGraph::create(GT_STANDARD, *holder);
    addNode(*holder, NT_MAT_DIFFUSE, "sibling");
    // The test needs a script of the graph kind, told through setScriptGraph which graph it runs
    // in. It has its own Lua state, so the fixture's globals don't exist there and the graphs are
    // registered again below.
    LuaScript graphScript("", LuaApiContext::GRAPH, "", nullptr);
    graphScript.apiContext()->setScriptGraph(running);
    lua_State* L = graphScript.luaState();
    // The braced list needs pairs of one single type, so root is cast to the plain graph type
    // first.
    for (const auto& item : {std::make_pair("holder", holder), std::make_pair("running", running),
                             std::make_pair("root", static_cast<ApiNodeGraph*>(root))})
    {
        luaPushNodeGraph(L, item.second);
        lua_setglobal(L, item.first);
    }
    // The error field is the function name that opens the message. group is refused because of the
    // listed item, since holder contains the running graph, and both imports are refused because
    // root holds it further up.
    const struct
    {
        const char* code;
        const char* error;
    } cases[] = {
        {"zizuza.nodegraph.destroy(running)", "destroy"},
        {"zizuza.nodegraph.destroy(holder)", "destroy"},
        {"zizuza.nodegraph.ungroup(running)", "ungroup"},
        {"zizuza.nodegraph.ungroup(holder)", "ungroup"},
        {"zizuza.nodegraph.deleteOwnedItems(holder)", "deleteOwnedItems"},
        {"zizuza.nodegraph.deleteOwnedItems(holder, function(item) return true end)", "deleteOwnedItems"},
        {"zizuza.nodegraph.group(root, {holder})", "group"},
        {"zizuza.nodegraph.importFromString(root, '', '/')", "importFromString"},
        {"zizuza.nodegraph.importFromFile(root, '/nonexistent.rvs')", "importFromFile"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        std::string errorText;
        int32_t line = 0;
        // The leading = makes Lua use the rest of the chunk name as it stands, so messages begin
        // with g:1.
        EXPECT_FALSE(graphScript.runChunk("=g", entry.code, errorText, line));
        EXPECT_EQ(errorText,
                  std::string("g:1: ") + entry.error +
                      ": not allowed on the scripted graph running this script or an item holding it");
        // Each refusal must come before anything has changed. That also lets all the cases share
        // one set of graphs.
        EXPECT_EQ(ownedCount(*root), 1u);
        EXPECT_EQ(ownedCount(*holder), 2u);
    }
}

TEST_F(LuaNodeGraphModuleTest, DestroyedGraphsAreRefusedByEveryFunction)
{
    // g stays a global after the destroy call, so it remains available as a handle to a dead
    // graph.
    ASSERT_EQ(run("g = zizuza.nodegraph.create{type = zizuza.GT_STANDARD, graphOwner = root} g:destroy()"), "");
    const LuaModuleDoc& module = LuaApiRegistry::instance().module("nodegraph");
    // The names come from the registry, so a newly registered function is covered without a change
    // here. It has to check its graph before its other arguments, because g is passed for the
    // second one whatever type that should be.
    for (const auto& entry : module.functions)
    {
        const std::string& name = entry.first;
        // The two create functions don't take a graph as their first argument, and the metamethods
        // are left out as well.
        if (name == "create" || name == "createRootGraph" || name == "__index" || name == "__newindex")
            continue;
        SCOPED_TRACE(name);
        const std::string text = run("zizuza.nodegraph." + name + "(g, g)");
        // Only part of the text is compared, since the message carries a position in front.
        EXPECT_NE(text.find("graph is already destroyed."), std::string::npos) << text;
    }
}

TEST_F(LuaNodeGraphModuleTest, AttributeFunctionsAreTheNodeModulesOwn)
{
    if (!LuaApiRegistry::instance().hasFunction("node", "getAttributeCount"))
        GTEST_SKIP() << "the node module is not registered in this build";
    // A graph has no nodeType, so reading that property gives nil instead of an error.
    EXPECT_EQ(run("print(root:getAttributeCount() == root.attributeCount, root.graphType, root.nodeType)"),
              "true 1 nil");
    // Attribute indices count from 1 in Lua, which makes 0 invalid.
    EXPECT_EQ(run("root:getAttributeIx(0)"), "error: s:1: invalid index");
    EXPECT_EQ(run("root.name = 'renamed' root:updateProperties{position = {5, 6}}\n"
                  "print(nameOf(root), positionOf(root)) print(root:getProperties().isGraph, root.isNode)"),
              "renamed 5 6\ntrue false");
    // An archive graph has attributes of its own: maxSmoothAngle (float) and subdLevel (int).
    EXPECT_EQ(run("a = zizuza.nodegraph.create{type = zizuza.GT_GEOMETRYARCHIVE, graphOwner = root}\n"
                  "a:setAttribute('subdLevel', 3) a:setAttribute('maxSmoothAngle', 12.5, false)\n"
                  "b = zizuza.nodegraph.create{type = zizuza.GT_GEOMETRYARCHIVE, graphOwner = root}\n"
                  "b:copyAttributeFrom(zizuza.A_SUBD_LEVEL, a, 'subdLevel')\n"
                  "print(a:getAttribute('subdLevel'), a:getAttribute('maxSmoothAngle'), b:getAttribute('subdLevel'))\n"
                  "a:clearAttribute('subdLevel') print(a:getAttribute('subdLevel') ~= 3)"),
              "3 12.5 3\ntrue");
    // getAnimator returns times, period and values, in that order. Once the animator is cleared it
    // returns no values at all, which select('#') shows as 0. The archive graphs a and b are
    // globals, so this script and the next can go on using a.
    EXPECT_EQ(run("a:setAnimator('maxSmoothAngle', {0, 1}, {10, 20}, 2)\n"
                  "local times, period, values = a:getAnimator('maxSmoothAngle')\n"
                  "print(#times, period, values[1], values[2])\n"
                  "a:clearAnimator('maxSmoothAngle') print(select('#', a:getAnimator('maxSmoothAngle')))"),
              "2 2 10 20\n0");
    // The same by attribute index.
    EXPECT_EQ(run("local function ix(id) for i = 1, a:getAttributeCount() do "
                  "if a:getAttributeInfoIx(i).id == id then return i end end end\n"
                  "local angle, level = ix(zizuza.A_GEOIMP_MAX_SMOOTH_ANGLE), ix(zizuza.A_SUBD_LEVEL)\n"
                  "a:setAttribute('subdLevel', 3) a:clearAttributeIx(level) print(a:getAttribute('subdLevel') ~= 3)\n"
                  "a:setAnimatorIx(angle, {0, 1}, {30, 40}, 2) print((select(3, a:getAnimatorIx(angle)))[2])\n"
                  "a:clearAnimatorIx(angle) print(select('#', a:getAnimatorIx(angle)))"),
              "true\n40\n0");
}
} // namespace luaNodeGraphModuleTest
