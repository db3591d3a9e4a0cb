/*
 * Runs small scripts against a root graph with two value nodes and a mesh node and compares what
 * they print, or their error text, with expected strings. The cases of one list share the nodes,
 * so a value set in one is seen by the next. C++ calls supply what the scripts are compared with
 * for the engine's attribute order, the evaluation count and the dirty state.
 */
#include "lua/api/LuaNodeAttributes.h"

#include "api/ApiTestTypes.h"
#include "lua/api/LuaNodeTestSupport.h"

namespace luaNodeAttributesTest
{
// A node "Values" with one attribute of every type, a second one "Other", and a mesh node, as
// the globals values, other and mesh; show(v) prints tables flat with one decimal.
class LuaNodeAttributesTest : public luaNodeTest::RootGraphTest
{
protected:
    // Kept for the test that reads the evaluation count and the dirty state from C++; the other
    // two nodes are reached through their globals.
    Zizuza::ApiNode* values = nullptr;

    void SetUp() override
    {
        RootGraphTest::SetUp();
        values = addNode(*root, "values", "Values", apiTestTypes::valuesType());
        addNode(*root, "other", "Other", apiTestTypes::valuesType());
        addNode(*root, "mesh", "Mesh", apiTestTypes::meshType());
        // An empty output shows that the helpers were defined without an error. show calls itself
        // for nested tables, so {{1, 2, 3}} prints as {{1.0,2.0,3.0}}.
        ASSERT_EQ(run("N = zizuza.node "
                      "function show(v) if type(v) ~= 'table' then return string.format('%.1f', v) end "
                      "local parts = {} for i = 1, #v do parts[i] = show(v[i]) end "
                      "return '{' .. table.concat(parts, ',') .. '}' end" +
                      std::string(luaNodeTest::attributeIndexFunction)),
                  "");
    }
};

TEST_F(LuaNodeAttributesTest, TheValuesFormPicksTheSetterOfAFloat3)
{
    // A single number replaces just the first component and two numbers the first two: after 1 and
    // then {0.5, 2}, the third is still 0.3. Five values are refused, and a nil inside the list
    // makes it no regular array.
    expectCases({
        {"N.setAttribute(values, 'color', 1) print(show(N.getAttribute(values, 'color')))", "{1.0,0.2,0.3}"},
        {"N.setAttribute(values, 'color', {0.5, 2}) print(show(N.getAttribute(values, 'color')))", "{0.5,2.0,0.3}"},
        {"N.setAttribute(values, 'color', {1, 2, 3, 4, 5})",
         "error: s:1: unsupported attribute type: AT_FLOAT3, or value argument is of the wrong type"},
        {"N.setAttribute(mesh, zizuza.A_HAIR_THICKNESS, {1, 2, nil, 4})",
         "error: s:1: Expecting regular array as argument 3"},
    });
}

TEST_F(LuaNodeAttributesTest, AttributesByIdNameAndIndex)
{
    // The order of the cases matters: the first stores 0.25, which the copy to other reads, and
    // clearAttribute then brings back the default 0.5. Index 1000 becomes 999 and fails with the
    // item's name in the message, while 0 is refused before the item's attributes are consulted.
    expectCases({
        {"N.setAttribute(values, zizuza.A_VALUE, 0.25) print(N.getAttribute(values, 'value'))", "0.25"},
        {"local i = N.getAttributeInfo(values, 'value') print(i.type == zizuza.AT_FLOAT, i.isArray)", "true false"},
        {"print(N.getAttributeIx(values) == N.getAttributeIx(values, 1), N.getAttributeCount(values) == values.attributeCount)",
         "true true"},
        {"N.copyAttributeFrom(other, zizuza.A_VALUE, values, 'value') print(N.getAttribute(other, zizuza.A_VALUE))",
         "0.25"},
        {"N.clearAttribute(values, 'value') print(N.getAttribute(values, 'value'))", "0.5"},
        {"print(N.getAttributeIx(values, 0))", "error: s:1: invalid index"},
        {"N.copyAttributeFromIx(other, zizuza.A_VALUE, values, 0)", "error: s:1: invalid index"},
        {"N.setAttributeIx(values, 1000, 1)", "error: s:1: Invalid attribute for item \"Values\""},
        {"print(N.getAttributeInfoIx(values, 1000))", "error: s:1: Invalid attribute for item \"Values\""},
        {"print(N.getAttribute(values, 'nope'))", "error: s:1: No attribute \"nope\" found"},
        {"local c = N.getRawArrayAttribute(mesh, zizuza.A_VERTICES) print(c.length, c.elementSize)", "0 12"},
        {"N.setAttribute(values, 'value', 0.25) N.clearAttributeIx(values, ix(values, zizuza.A_VALUE)) "
         "print(N.getAttribute(values, 'value'))",
         "0.5"},
    });
}

// Raw arrays copy whole attributes by id and by index: the vertices become the normals, and a
// block read by index is the same block.
TEST_F(LuaNodeAttributesTest, RawArraysCopyByIdAndByIndex)
{
    // The second case relies on the two vertices stored by the first. The third writes a single
    // vertex, so normals left over from the second would show up as an extra entry.
    expectCases({
        {"N.setAttribute(mesh, zizuza.A_VERTICES, {{1, 2, 3}, {4, 5, 6}}) "
         "local c = N.getRawArrayAttributeIx(mesh, ix(mesh, zizuza.A_VERTICES)) print(c.length, c.elementSize)",
         "2 12"},
        {"N.setRawArrayAttributeIx(mesh, ix(mesh, zizuza.A_NORMALS), N.getRawArrayAttribute(mesh, zizuza.A_VERTICES)) "
         "print(show(N.getAttribute(mesh, zizuza.A_NORMALS)))",
         "{{1.0,2.0,3.0},{4.0,5.0,6.0}}"},
        {"N.setAttribute(mesh, zizuza.A_VERTICES, {{7, 8, 9}}) "
         "N.setRawArrayAttribute(mesh, zizuza.A_NORMALS, N.getRawArrayAttribute(mesh, zizuza.A_VERTICES)) "
         "print(show(N.getAttribute(mesh, zizuza.A_NORMALS)))",
         "{{7.0,8.0,9.0}}"},
    });
}

// A scene archive graph lists its attributes in another order than its type's first records:
// the info of each attribute is the item's own, by name and by index.
TEST_F(LuaNodeAttributesTest, AttributeInfoIsTheItemsOwnOnAnArchiveGraph)
{
    Zizuza::ApiNodeGraph* archive = Zizuza::ApiNodeGraph::create(GT_GEOMETRYARCHIVE, *root);
    ASSERT_NE(archive, nullptr);
    luaPushNodeGraph(state(), archive);
    lua_setglobal(state(), "archive");
    EXPECT_EQ(run("print(N.getAttributeInfo(archive, 'subdLevel').id == zizuza.A_SUBD_LEVEL, "
                  "N.getAttributeInfo(archive, zizuza.A_SUBD_LEVEL).type == zizuza.AT_INT)"),
              "true true");
    // The expected text comes from the engine's 0-based listing while the script walks from 1 to
    // the count, so Lua index i must match engine index i - 1.
    std::string expected;
    for (unsigned int index = 0; index < archive->attrCount(); ++index)
        expected += std::to_string(archive->attrIdIx(index)) + " " + std::to_string(archive->attrTypeIx(index)) + "\n";
    // run gives the output without its final newline, so one is appended to match the expected
    // lines.
    EXPECT_EQ(run("for i = 1, N.getAttributeCount(archive) do local info = N.getAttributeInfoIx(archive, i) "
                  "print(info.id, info.type) end") + "\n",
              expected);
}

TEST_F(LuaNodeAttributesTest, EvaluateFalseLeavesTheChangeForLater)
{
    // Later counts are compared with this one rather than with fixed numbers, so evaluations
    // during set-up do not matter.
    const int before = apiTestTypes::evaluationCount(values);
    ASSERT_EQ(run("N.setAttribute(values, 'value', 0.25, false)"), "");
    EXPECT_EQ(apiTestTypes::evaluationCount(values), before);
    EXPECT_TRUE(values->attrAreDirty());
    ASSERT_EQ(run("N.evaluate(values)"), "");
    EXPECT_GT(apiTestTypes::evaluationCount(values), before);
    EXPECT_FALSE(values->attrAreDirty());
}
} // namespace luaNodeAttributesTest
