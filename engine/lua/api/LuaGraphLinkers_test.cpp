/*
 * Tests the linker set-up through a Lua global that wraps it, on a fresh graph inside a root
 * graph. The fixture records the linkers it adds, and layout() turns the graph's linkers into one
 * line of text in which kept and new ones can be told apart. Most checks pair what the script
 * printed with that text, so both the returned values and the state of the graph are covered.
 */
#include "lua/api/LuaGraphLinkers.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "lua/LuaChecks.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaGraphLinkersTest
{
using Zizuza::ApiNode;
using Zizuza::ApiNodeArray;
using Zizuza::ApiNodeGraph;

// setLinkers(graph, list [, first, last [, output]]) returns the result array and the placed
// range.
int setLinkers(lua_State* L)
{
    // The optional arguments are read before lua_settop cuts the stack to graph and list, because
    // the set-up expects the list at index 2 and puts its result on top. A range counts only if
    // both ends are given; a missing fifth argument reads as false and selects the inputs.
    ApiNodeGraph* graph = luaCheckNodeGraph(L, 1);
    LinkerRange range;
    if (lua_gettop(L) >= 4)
        range = {int32_t(luaL_checkinteger(L, 3)), int32_t(luaL_checkinteger(L, 4))};
    const LinkerDirection direction =
        lua_toboolean(L, 5) ? LinkerDirection::OUTPUT : LinkerDirection::INPUT;
    lua_settop(L, 2);
    const LinkerRange placed = luaSetGraphLinkers(L, *graph, direction, range);
    lua_pushinteger(L, placed.first);
    lua_pushinteger(L, placed.last);
    // The result array is already on the stack below the two integers, which makes three values.
    return 3;
}

struct Linker
{
    const char* name;
    NodePinType type;
};

class LuaGraphLinkersTest : public luaApiTest::ScriptTest
{
protected:
    Zizuza::ApiRootNodeGraph* root = nullptr;
    ApiNodeGraph* graph = nullptr;
    // In order of creation, inputs and outputs together. The index in this list is the k that
    // layout() prints, and it also sets the starting x of a new linker.
    std::vector<ApiNode*> originals;

    void SetUp() override
    {
        ScriptTest::SetUp();
        root = Zizuza::ApiRootNodeGraph::create(2250000);
        graph = ApiNodeGraph::create(GT_STANDARD, *root);
        luaPushNodeGraph(state(), graph);
        lua_setglobal(state(), "graph");
        setGlobal("setLinkers", setLinkers);
    }

    void TearDown() override
    {
        // The script goes first, while the graph that its global refers to still exists.
        script.reset();
        root->destroy();
        ScriptTest::TearDown();
    }

    void addLinkers(const std::vector<Linker>& linkers, bool output = false)
    {
        for (const Linker& wanted : linkers)
        {
            // The same sum of direction offset and pin type that the set-up uses to compare types;
            // otherwise no linker added here could be reused.
            ApiNode* linker =
                ApiNode::create(NodeType((output ? NT_OUT_OFFSET : NT_IN_OFFSET) + wanted.type), *graph, false);
            linker->setName(wanted.name);
            // Off the grid, so that a linker the set-up never moved shows.
            linker->setPosition({100.0f * float(originals.size()) + 10.0f, output ? 100.0f : -100.0f});
            originals.push_back(linker);
        }
    }

    // "name:type@x" per linker in the graph's order, with "=k" for the original linker k and
    // "+" for a new one.
    std::string layout(bool output = false)
    {
        ApiNodeArray linkers;
        if (output)
            graph->getOutputNodes(linkers);
        else
            graph->getInputNodes(linkers);
        std::ostringstream text;
        for (size_t i = 0; i < linkers.size(); ++i)
        {
            ApiNode* linker = linkers.get(i);
            // Identity is decided by pointer, not by name, so a linker that was replaced by one of
            // the same name shows as "+". For example "a:3@0+" is a new linker a of pin type 3 at
            // x = 0.
            const auto origin = std::find(originals.begin(), originals.end(), linker);
            text << (i > 0 ? " " : "") << linker->name() << ":" << int(linker->outType()) << "@"
                 << linker->position().x;
            if (origin != originals.end())
                text << "=" << (origin - originals.begin());
            else
                text << "+";
            // Checks the row on each call, so the text need not contain y.
            EXPECT_EQ(linker->position().y, output ? 100.0f : -100.0f) << linker->name();
        }
        return text.str();
    }
};

// For the range replaced by new linkers, a to d stand at 0 to 3 and the range 2 to 3 covers b and
// c. The new x takes position 1, b and c are moved to 2 and 3 and destroyed, and d ends at 4,
// hence "d:2@400=3".
TEST_F(LuaGraphLinkersTest, DescriptionsKeepCreateAndRemoveLinkers)
{
    struct Case
    {
        const char* title;
        std::vector<Linker> before;
        const char* call;
        // The number of elements in the result array, then the first and last placed position. The
        // elements are counted with pairs, which skips holes: the list with type 999 gives "1 1
        // 2", one linker for two positions.
        const char* printed;
        const char* after;
    };
    const Case cases[] = {
        {"an empty list removes every linker", {{"a", PT_FLOAT}, {"b", PT_INT}}, "setLinkers(graph, {})", "0 1 0", ""},
        {"same name and type keep the linker", {{"a", PT_FLOAT}}, "setLinkers(graph, {{label = 'a', type = zizuza.PT_FLOAT}})",
         "1 1 1", "a:2@0=0"},
        {"another type replaces it", {{"a", PT_FLOAT}}, "setLinkers(graph, {{label = 'a', type = zizuza.PT_INT}})",
         "1 1 1", "a:3@0+"},
        {"false keeps the linker at its place", {{"a", PT_FLOAT}, {"b", PT_FLOAT}},
         "setLinkers(graph, {false, {label = 'x', type = zizuza.PT_FLOAT}})", "2 1 2", "a:2@0=0 x:2@100+"},
        {"a number label and a numeric type text", {},
         "setLinkers(graph, {{label = 7, type = '3'}})", "1 1 1", "7:3@0+"},
        {"type wins over fromNodeType", {},
         "setLinkers(graph, {{label = 'a', type = zizuza.PT_INT, fromNodeType = 1e6}})", "1 1 1", "a:3@0+"},
        {"one name twice: reuse, then a new linker", {{"a", PT_FLOAT}},
         "setLinkers(graph, {{label = 'a', type = zizuza.PT_FLOAT}, {label = 'a', type = zizuza.PT_FLOAT}})", "2 1 2",
         "a:2@0=0 a:2@100+"},
        {"of two linkers with one name the later one is reused", {{"a", PT_FLOAT}, {"a", PT_FLOAT}},
         "setLinkers(graph, {{label = 'a', type = zizuza.PT_FLOAT}})", "1 1 1", "a:2@0=1"},
        {"linkers move in list order", {{"a", PT_FLOAT}, {"b", PT_FLOAT}, {"c", PT_FLOAT}},
         "setLinkers(graph, {{label = 'c', type = 2}, {label = 'a', type = 2}, {label = 'b', type = 2}})", "3 1 3",
         "c:2@0=2 a:2@100=0 b:2@200=1"},
        {"a range reusing its linkers leaves the rest behind them",
         {{"a", PT_FLOAT}, {"b", PT_FLOAT}, {"c", PT_FLOAT}, {"d", PT_FLOAT}, {"e", PT_FLOAT}},
         "setLinkers(graph, {{label = 'b', type = 2}, {label = 'c', type = 2}}, 2, 3)", "2 2 3",
         "a:2@0=0 b:2@100=1 c:2@200=2 d:2@300=3 e:2@400=4"},
        {"a range replaced by new linkers", {{"a", PT_FLOAT}, {"b", PT_FLOAT}, {"c", PT_FLOAT}, {"d", PT_FLOAT}},
         "setLinkers(graph, {{label = 'x', type = 2}}, 2, 3)", "1 2 2", "a:2@0=0 x:2@100+ d:2@400=3"},
        {"a range past the end appends", {{"a", PT_FLOAT}},
         "setLinkers(graph, {{label = 'x', type = 2}}, 9, 12)", "1 2 2", "a:2@0=0 x:2@100+"},
        {"a reversed range inserts without replacing", {{"a", PT_FLOAT}, {"b", PT_FLOAT}},
         "setLinkers(graph, {{label = 'x', type = 2}}, 2, 1)", "1 2 2", "a:2@0=0 x:2@100+ b:2@200=1"},
        {"a pin type without linker type leaves a hole", {{"a", PT_FLOAT}},
         "setLinkers(graph, {{label = 'z', type = 999}, {label = 'a', type = 2}})", "1 1 2", "a:2@100=0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Replaces the graph that SetUp made for the test or the previous case. The loop ends with
        // a live graph, which the fixture's closing TearDown then destroys.
        TearDown();
        // Without this, the starting positions and the "=k" numbers would go on counting from the
        // previous case.
        originals.clear();
        SetUp();
        addLinkers(c.before);
        EXPECT_EQ(run("local list, first, last = " + std::string(c.call) +
                      " local n = 0 for _ in pairs(list) do n = n + 1 end print(n, first, last)"),
                  c.printed);
        EXPECT_EQ(layout(), c.after);
    }
}

// The first two entries of the list are valid, so the error comes in the middle of the walk: a has
// been kept and placed, n has been created, and the third entry fails.
TEST_F(LuaGraphLinkersTest, ErrorsStopTheWalkBeforeAnythingIsDestroyed)
{
    struct Case
    {
        // The third entry of the list. For false, k is 3 and the 0-based position is 2, which is
        // past the two existing linkers, so the message says index 2.
        const char* entry;
        const char* message;
    };
    const Case cases[] = {
        {"false", "No existing linker for index 2"},
        {"{type = 2}", "Linker node label is required"},
        {"{label = {}}", "Linker node label is required"},
        {"{label = 'x'}", "Linker node pin type is required"},
        {"{label = 'x', type = 'many'}", "Linker node pin type is required"},
        {"{label = 'x', fromNodeType = 987654}", "Invalid node type ID specified"},
        {"{label = 'x', fromNodeType = zizuza.NT_TEX_MIX}",
         "Expecting fromNodeType and fromPinId keys with integer values to reference existing pin info"},
        {"{label = 'x', fromNodeType = zizuza.NT_TEX_MIX, fromPinId = zizuza.P_DIFFUSE}",
         "Invalid pin ID specified for node type NT_TEX_MIX"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        TearDown();
        originals.clear();
        SetUp();
        addLinkers({{"a", PT_FLOAT}, {"b", PT_FLOAT}});
        EXPECT_EQ(run(std::string("setLinkers(graph, {false, {label = 'n', type = 2}, ") + c.entry + "})"),
                  std::string("error: s:1: ") + c.message);
        // b is left for destruction at the end, which the error never reaches.
        EXPECT_EQ(layout(), "a:2@0=0 n:2@100+ b:2@110=1");
    }
    // Compares the start of the message only; the type check fails before any linker is touched.
    EXPECT_EQ(run("setLinkers(graph, 5)").find("error: s:1: bad argument #2 to 'setLinkers' (table expected"), 0u);
}

// With no linkers, start and end are both 0, so the first entry already lies at or past the end of
// the range.
TEST_F(LuaGraphLinkersTest, AnEmptyGraphRefusesAKeptEntry)
{
    EXPECT_EQ(run("setLinkers(graph, {false})"), "error: s:1: No existing linker for index 0");
}

// The description has no type, so the pin type comes from the referenced pin. It prints as 5, the
// same number that PT_TEXTURE gives for the output linker in the next test.
TEST_F(LuaGraphLinkersTest, FromNodeTypeTakesThePinTypeOfThatPin)
{
    EXPECT_EQ(run("local list = setLinkers(graph, {{label = 'mix', fromNodeType = zizuza.NT_TEX_MIX, "
                  "fromPinId = zizuza.P_TEXTURE1}}) print(#list)"),
              "1");
    EXPECT_EQ(layout(), "mix:5@0+");
}

TEST_F(LuaGraphLinkersTest, OutputLinkersSitBelowAndKeptLinkersKeepTheirConnections)
{
    addLinkers({{"a", PT_FLOAT}, {"b", PT_FLOAT}, {"c", PT_FLOAT}, {"d", PT_FLOAT}, {"e", PT_FLOAT}});
    // The sources live in the root graph, outside the graph under test, so the set-up has no
    // reason to touch them.
    std::vector<ApiNode*> sources;
    for (ApiNode* linker : originals)
    {
        sources.push_back(ApiNode::create(NT_FLOAT, *root, false));
        linker->connectToIx(0, sources.back(), false, true);
    }
    // Reuses b and c at their own places. The linkers around the range are moved too, from x = 110
    // * and similar starts onto the grid, yet stay the same nodes with the same connections.
    ASSERT_EQ(run("setLinkers(graph, {{label = 'b', type = 2}, {label = 'c', type = 2}}, 2, 3)"), "");
    EXPECT_EQ(layout(), "a:2@0=0 b:2@100=1 c:2@200=2 d:2@300=3 e:2@400=4");
    for (size_t i = 0; i < originals.size(); ++i)
        EXPECT_EQ(originals[i]->connectedNodeIx(0), sources[i]) << i;

    // The index that the output linker gets in originals, as it is added after the five inputs.
    const size_t inputs = originals.size();
    addLinkers({{"o", PT_TEXTURE}}, true);
    // The end 9 is clamped to the one output there is. The entry false keeps o at position 0, and
    // p is appended at position 1.
    ASSERT_EQ(run("setLinkers(graph, {false, {label = 'p', type = zizuza.PT_FLOAT}}, 1, 9, true)"), "");
    EXPECT_EQ(layout(true), "o:5@0=" + std::to_string(inputs) + " p:2@100+");
    // Working on the outputs must leave the input row as it was.
    EXPECT_EQ(layout(), "a:2@0=0 b:2@100=1 c:2@200=2 d:2@300=3 e:2@400=4");
}
} // namespace luaGraphLinkersTest
