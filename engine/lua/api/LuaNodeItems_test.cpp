/*
 * Runs short Lua chunks against node and graph handles and compares the printed text, or the
 * raised error, with the expected one; where text is not enough, the C++ side inspects the
 * resulting items. One fixture works in the project's scene and covers creating nodes, property
 * access and handles that outlive their node. The other builds its own root graph and runs its
 * script inside a graph held by a material, to show which deletions are refused from there. Chunks
 * of one test share the Lua globals, so a later chunk sees what an earlier one left behind.
 */
#include "lua/api/LuaNodeItems.h"

#include <memory>
#include <string>

#include "api/ApiTestTypes.h"
#include "lua/LuaApiContext.h"
#include "lua/api/LuaNodeTestSupport.h"

namespace luaNodeItemsTest
{
// Scripts on nodes of the project's scene: a pin-values node "Values" whose pins own nothing,
// and a graph "Group", as the globals values and group.
class LuaNodeItemsTest : public luaNodeTest::CaseTest<luaApiTest::AppScriptTest>
{
protected:
    Zizuza::ApiRootNodeGraph* scene = nullptr;
    Zizuza::ApiNode* values = nullptr;
    Zizuza::ApiNodeGraph* group = nullptr;

    void SetUp() override
    {
        // The base goes first because the calls below use the Lua state and the project's scene.
        AppScriptTest::SetUp();
        scene = Zizuza::ApiProjectManager::rootNodeGraph();
        ASSERT_NE(scene, nullptr);
        values = addNode(*scene, "values", "Values", apiTestTypes::pinValuesType());
        group = Zizuza::ApiNodeGraph::create(GT_STANDARD, *scene);
        group->setName("Group");
        luaPushNodeGraph(state(), group);
        lua_setglobal(state(), "group");
    }

    // Reads a global set by a script back as a node, and leaves the Lua stack as it was. A nil
    // global gives null without going through luaCheckNode. Several callers dereference the result
    // at once, so they first assert that their chunk ran.
    Zizuza::ApiNode* nodeGlobal(const char* name)
    {
        lua_getglobal(state(), name);
        auto* node = static_cast<Zizuza::ApiNode*>(lua_isnil(state(), -1) ? nullptr : luaCheckNode(state(), -1));
        lua_pop(state(), 1);
        return node;
    }
};

TEST_F(LuaNodeItemsTest, CreateChoosesTheGraphThenThePinThenTheScene)
{
    // inGroup names an owner node but no pin, which would raise if graphOwner were not looked at
    // first. byName gives all three pin keys: position 1 is replaced by the amount pin, and that
    // by the pin found by name.
    ASSERT_EQ(run("local N = zizuza.node "
                  "inScene = N.create({type = zizuza.NT_FLOAT}) "
                  "inGroup = N.create({type = zizuza.NT_FLOAT, graphOwner = group, pinOwnerNode = values}) "
                  "byName = N.create({type = zizuza.NT_FLOAT, pinOwnerNode = values, pinOwnerIx = 1, "
                  "                   pinOwnerId = zizuza.P_AMOUNT, pinOwnerName = values.pinNames[3]}) "
                  "byId = N.create({type = zizuza.NT_FLOAT, pinOwnerNode = values, pinOwnerIx = 3, "
                  "                 pinOwnerId = zizuza.P_AMOUNT}) "
                  "named = N.create({type = zizuza.NT_FLOAT, graphOwner = group, name = 'Mine', position = {4, 5}}) "
                  "print(inScene.name == zizuza.node.getNodeInfo(inScene).defaultName, inScene.name ~= '')"),
              "true true");
    EXPECT_EQ(nodeGlobal("inScene")->graphOwner(), scene);
    EXPECT_EQ(nodeGlobal("inGroup")->graphOwner(), group);
    unsigned int amount = 0;
    ASSERT_TRUE(values->findPin(P_AMOUNT, amount));
    // byId also gave position 3, which alone would mean slot 2; the ID replaced it.
    EXPECT_EQ(values->ownedItemIx(amount), nodeGlobal("byId"));
    // Lua's pinNames[3] is the third pin, and slots count from 0 here, hence 2.
    EXPECT_EQ(values->ownedItemIx(2), nodeGlobal("byName"));
    EXPECT_STREQ(nodeGlobal("named")->name(), "Mine");
    EXPECT_EQ(nodeGlobal("named")->position().x, 4.0f);
    EXPECT_EQ(nodeGlobal("named")->position().y, 5.0f);
}

TEST_F(LuaNodeItemsTest, RefusedCreationsRaiseTheirMessages)
{
    // A missing type fails just like type 0, since the unset property reads as NT_UNKNOWN.
    // Position 99 is out of range and no pin is called 'x', so no pin is found; with P_INVERT the
    // pin is found and the refusal comes from the creation itself.
    expectCases({
        {"zizuza.node.create({type = 0})", "error: s:1: Node type is nil or NT_UNKNOWN"},
        {"zizuza.node.create({name = 'x'})", "error: s:1: Node type is nil or NT_UNKNOWN"},
        {"zizuza.node.create(5)", "error: s:1: Expecting a table with properties."},
        {"zizuza.node.create({type = zizuza.NT_FLOAT, name = 5})",
         "error: s:1: Expected string for key \"name\" but got number instead."},
        {"zizuza.node.create({type = 19861})", "error: s:1: Invalid node type (19861)"},
        {"zizuza.node.create({type = zizuza.NT_FLOAT, pinOwnerNode = values, pinOwnerIx = 99, pinOwnerName = 'x'})",
         "error: s:1: No valid pin index, ID or name given to create node in pin"},
        {"zizuza.node.create({type = zizuza.NT_FLOAT, pinOwnerNode = values, pinOwnerId = zizuza.P_INVERT})",
         "error: s:1: Output type of created node doesn't match pin type"},
    });
}

TEST_F(LuaNodeItemsTest, PropertiesReadAndWriteThroughTheHandle)
{
    // The cases below share n and depend on their order: the ignored writes of 7 and 'x' still
    // print "Renamed" and 1, left by earlier cases. Writing {5} gives 5 and 0 because the array
    // starts from a fresh prototype, not from the node's current position. Assigning isNode
    // raises, whereas updateProperties passes over it in its table.
    ASSERT_EQ(run("n = zizuza.node.create({type = zizuza.NT_FLOAT, graphOwner = group})"), "");
    expectCases({
        {"n.name = 'Renamed' print(n.name, n.isNode, n.isGraph, n.graphOwned, n.pinOwned)",
         "Renamed true false true false"},
        {"local owned = zizuza.node.create({type = zizuza.NT_FLOAT, pinOwnerNode = values, pinOwnerId = zizuza.P_AMOUNT}) "
         "local owner = owned.pinOwnerNode print(owner == values, rawequal(owner, values), owned.pinOwnerIx, "
         "owned.pinOwnerId == zizuza.P_AMOUNT)",
         "true false 2 true"},
        {"print(n.nodeType == n.type, n.type == zizuza.NT_FLOAT, n.graphType)", "true true nil"},
        {"n.position = {5} print(n.position[1], n.position[2])", "5 0"},
        {"n.position = {1, 2, 3} print(n.position[1], n.position[2], #n.position)", "1 2 2"},
        {"n.foo = 1 print(n.foo, n[1])", "nil nil"},
        {"local t = n.type n.type = zizuza.NT_INT print(n.type == t)", "true"},
        {"n.name = 7 n.position = 'x' print(n.name, n.position[1])", "Renamed 1"},
        // Module functions win over properties of the same name.
        {"print(type(n.getPinCount), n:getPinCount() == n.pinCount)", "function true"},
        {"print(#values.pinNames == values.pinCount, #values.attributeIds == values.attributeCount)", "true true"},
        {"zizuza.node.updateProperties(n, {name = 'Updated', position = {3, 4}, isNode = false, [1] = 2}) "
         "print(n.name, n.position[1], n.position[2])",
         "Updated 3 4"},
        {"local p = zizuza.node.getProperties(group) print(p.isGraph, p.pinCount, p.pinNames, p.pinIds)",
         "true 0 nil nil"},
        {"n.isNode = false", "error: s:1: \"isNode\" property is read-only"},
        {"print(n[{}])", "error: s:1: bad argument #2 to '__index' (string expected, got table)"},
    });
}

TEST_F(LuaNodeItemsTest, HandlesDieWithTheirNodes)
{
    // Both globals refer to one handle, so destroying through n shows in copy. The getPinCount
    // case gets past the lookup, since module functions are found before the item is checked, and
    // raises only when called.
    ASSERT_EQ(run("n = zizuza.node.create({type = zizuza.NT_FLOAT}) copy = n zizuza.node.destroy(n)"), "");
    expectCases({
        {"print(copy.name)", "error: s:1: node is already destroyed."},
        {"copy.name = 'x'", "error: s:1: node is already destroyed."},
        {"print(copy:getPinCount())", "error: s:1: node is already destroyed."},
    });
}

// A graph script that runs in a graph held by the material "material" of a root graph, beside a
// float node "sibling"; both are the script's globals.
class LuaNodeItemsGraphScript : public ::testing::Test
{
protected:
    Zizuza::ApiRootNodeGraph* root = nullptr;
    Zizuza::ApiNode* material = nullptr;
    std::unique_ptr<LuaScript> script;

    void SetUp() override
    {
        ChangeManager::createInstance();
        root = Zizuza::ApiRootNodeGraph::create(2250000);
        material = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *root, false);
        // The graph sits in the material's pin, so the root's owned items list the material and
        // not this graph.
        Zizuza::ApiNodeGraph* running = material->createInternal(P_DIFFUSE, GT_STANDARD, false);
        ASSERT_NE(running, nullptr);
        script = std::make_unique<LuaScript>("", LuaApiContext::GRAPH, "", nullptr);
        script->apiContext()->setScriptGraph(running);
        setGlobal("material", material);
        setGlobal("sibling", Zizuza::ApiNode::create(NT_FLOAT, *root, false));
    }

    // Undoes SetUp in reverse: the script holds handles to items under the root, so it goes before
    // them, and the change manager goes last.
    void TearDown() override
    {
        script.reset();
        root->destroy();
        ChangeManager::deleteInstance();
    }

    void setGlobal(const char* name, Zizuza::ApiNode* node)
    {
        luaPushNode(script->luaState(), node);
        lua_setglobal(script->luaState(), name);
    }

    // The error text of the chunk; "" when it ran.
    std::string run(const char* code)
    {
        std::string errorText;
        int32_t line = 0;
        return script->runChunk("=g", code, errorText, line) ? "" : errorText;
    }

    size_t ownedByRoot() const
    {
        Zizuza::ApiItemArray items;
        root->getOwnedItems(items);
        return items.size();
    }

    // A failed size check leaves only this helper, which is enough to keep get(0) off an empty
    // array.
    void expectOnlyTheMaterialLeft() const
    {
        Zizuza::ApiItemArray left;
        root->getOwnedItems(left);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.get(0), material);
    }
};

// A material whose pin holds the graph that runs the script cannot be destroyed by that script.
TEST_F(LuaNodeItemsGraphScript, DestroyRefusesANodeHoldingTheRunningGraph)
{
    EXPECT_EQ(run("zizuza.node.destroy(material)"),
              "g:1: destroy: not allowed on the scripted graph running this script or an item holding it");
    // The same script may still destroy a node that does not hold its graph.
    EXPECT_EQ(run("zizuza.node.destroy(sibling)"), "");
    expectOnlyTheMaterialLeft();
}

// Deleting what is not connected to a node would take the material that holds the running graph:
// the call is refused before anything goes; from the material itself it deletes the rest.
TEST_F(LuaNodeItemsGraphScript, DeleteUnconnectedItemsRefusesToTakeTheRunningGraph)
{
    setGlobal("kept", Zizuza::ApiNode::create(NT_FLOAT, *root, false));
    EXPECT_EQ(run("zizuza.node.deleteUnconnectedItems(kept)"),
              "g:1: deleteUnconnectedItems: not allowed on the scripted graph running this script or an item "
              "holding it");
    // Material, sibling and kept are all still there: every item is checked before the first
    // deletion, so the refusal over the material spares the sibling too.
    EXPECT_EQ(ownedByRoot(), 3u);
    // Starting from the material puts it in the kept tree, so only sibling and kept are checked,
    // and both may go.
    EXPECT_EQ(run("zizuza.node.deleteUnconnectedItems(material)"), "");
    expectOnlyTheMaterialLeft();
}
} // namespace luaNodeItemsTest
