#pragma once
// Test support of the node module: a script state with a client root graph to build nodes in,
// nodes handed to the script as globals, and tables of snippets with what each must print
// ("error: " and the message for a snippet that fails; see luaApiTest::ScriptRunner::run).

#include <string>
#include <vector>

#include "api/zizuza.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaNodeTest
{
// A script function ix(item, id): the 1-based index of the item's attribute with the id, for
// the functions that take attributes by index. Needs the global N = zizuza.node.
constexpr const char* attributeIndexFunction =
    " function ix(item, id) for i = 1, N.getAttributeCount(item) do "
    "if N.getAttributeInfoIx(item, i).id == id then return i end end end ";

struct ScriptCase
{
    const char* code;
    const char* printed;
};

// Snippets run in order in one state: later ones see what earlier ones changed.
template <typename Fixture>
class CaseTest : public Fixture
{
protected:
    void expectCases(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& entry : cases)
        {
            SCOPED_TRACE(entry.code);
            EXPECT_EQ(this->run(entry.code), entry.printed);
        }
    }

    // A node of the type in the graph, named, and the script's global of that name.
    Zizuza::ApiNode* addNode(Zizuza::ApiNodeGraph& graph, const char* global, const char* name, Zizuza::NodeType type,
                             bool configurePins = false)
    {
        Zizuza::ApiNode* node = Zizuza::ApiNode::create(type, graph, configurePins);
        EXPECT_NE(node, nullptr) << name;
        if (node == nullptr)
            return nullptr;
        node->setName(name);
        luaPushNode(this->state(), node);
        lua_setglobal(this->state(), global);
        return node;
    }
};

// The scripts' nodes live in a root graph of the test's own, destroyed after the script.
class RootGraphTest : public CaseTest<luaApiTest::ScriptTest>
{
protected:
    Zizuza::ApiRootNodeGraph* root = nullptr;

    void SetUp() override
    {
        ScriptTest::SetUp();
        root = Zizuza::ApiRootNodeGraph::create(2250000);
    }

    void TearDown() override
    {
        script.reset();
        root->destroy();
        ScriptTest::TearDown();
    }
};
} // namespace luaNodeTest
