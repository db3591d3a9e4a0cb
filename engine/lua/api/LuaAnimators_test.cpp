/*
 * Runs Lua snippets against the animator functions of the node module and compares what they
 * print, or the error they raise, with the expected text. The fixture prepares two nodes and the
 * printing helpers, and the tables of cases then set an animator and read it back in the same
 * snippet. Cases of one test work on the same two nodes, so a case sees the animators that earlier
 * ones left behind. Expected errors begin with "s:1:" because each snippet is a chunk named s with
 * a single line.
 */
#include "lua/api/LuaAnimators.h"

#include "api/ApiTestTypes.h"
#include "lua/api/LuaNodeTestSupport.h"

namespace luaAnimatorsTest
{
// A node with one attribute of every type and a mesh node, as the globals values and mesh;
// anim(...) prints what getAnimator returns, tables flat.
class LuaAnimatorsTest : public luaNodeTest::RootGraphTest
{
protected:
    void SetUp() override
    {
        // Has to run first: the lines below dereference root and run a chunk in the script state.
        RootGraphTest::SetUp();
        addNode(*root, "values", "Values", apiTestTypes::valuesType());
        addNode(*root, "mesh", "Mesh", apiTestTypes::meshType());
        // show turns nested tables into nested braces. anim counts with select('#', ...) instead
        // of #r, because # may stop at a nil among the results; the count becomes the prefix, so
        // "5:" means five results and "0:" would mean none. The chunk itself prints nothing, so
        // any text that comes back is an error.
        ASSERT_EQ(run("N = zizuza.node "
                      "function show(v) if type(v) ~= 'table' then return tostring(v) end "
                      "local parts = {} for i = 1, #v do parts[i] = show(v[i]) end "
                      "return '{' .. table.concat(parts, ',') .. '}' end "
                      "function anim(...) local r = {...} local parts = {} "
                      "for i = 1, select('#', ...) do parts[i] = show(r[i]) end "
                      "return select('#', ...) .. ':' .. table.concat(parts, ' ') end" +
                      std::string(luaNodeTest::attributeIndexFunction)),
                  "");
    }
};

// In the first case the period is 3 - 1 + 1 = 3. With two times per element, {11, 10, 21, 20} is
// the blocks {11, 10} and {21, 20}; sorting the times {1, 0} swaps within each block and gives
// {10, 11, 20, 21}. The last result is the number of times per element: 0 for a plain attribute,
// and when 0 is passed for an array, all four values count as one element. A bare number for the
// times is read as a table of one.
TEST_F(LuaAnimatorsTest, ValuesMoveWithTheirSortedTimes)
{
    // A period of 0 is stored as last time - first time + 1.
    expectCases({
        {"N.setAnimator(values, 'value', {2, 1, 3}, {20, 10, 30}, 0) print(anim(N.getAnimator(values, 'value')))",
         "5:{1,2,3} 3 {10,20,30} false 0"},
        // Each element's block of samples is reordered on its own.
        {"N.setArrayAnimator(mesh, zizuza.A_HAIR_THICKNESS, {1, 0}, {11, 10, 21, 20}, 2, 0) "
         "print(anim(N.getAnimator(mesh, zizuza.A_HAIR_THICKNESS)))",
         "5:{0,1} 2 {10,11,20,21} true 2"},
        // Samples past the first period follow the same order.
        {"N.setAnimator(values, 'value', {0.5, 0}, {2, 1, 4, 3}, 1) print(anim(N.getAnimator(values, 'value')))",
         "5:{0,0.5} 1 {1,2,3,4} false 0"},
        {"N.setAnimator(values, zizuza.A_CAN_WRAP_X, {1, 0}, {true, false}, 0) "
         "print(anim(N.getAnimator(values, zizuza.A_CAN_WRAP_X)))",
         "5:{0,1} 2 {false,true} false 0"},
        {"N.setArrayAnimator(mesh, zizuza.A_HAIR_THICKNESS, {0, 1}, {1, 2, 3, 4}, 0, 0) "
         "print(anim(N.getAnimator(mesh, zizuza.A_HAIR_THICKNESS)))",
         "5:{0,1} 2 {1,2,3,4} true 4"},
        {"N.setAnimator(values, 'value', 2, {7}, 0) print(anim(N.getAnimator(values, 'value')))", "5:{2} 1 {7} false 0"},
        // The same by attribute index.
        {"local i = ix(mesh, zizuza.A_HAIR_THICKNESS) N.setArrayAnimatorIx(mesh, i, {1, 0}, {11, 10, 21, 20}, 2, 0) "
         "print(anim(N.getAnimatorIx(mesh, i))) N.clearAnimatorIx(mesh, i) print(select('#', N.getAnimatorIx(mesh, i)))",
         "5:{0,1} 2 {10,11,20,21} true 2\n0"},
    });
}

TEST_F(LuaAnimatorsTest, PeriodsAndTimesThatCannotBeSampledAreRefused)
{
    // A time difference equal to the period is refused as well: 0 and 1 fail with period 1, pass
    // with 1.5, and period 0 gives 1 - 0 + 1 = 2. 0/0 is NaN, which has no place in an order, so
    // it needs its own check beside the one for equal times. Three values for the times {1, 0}
    // leave a second block half filled, and its lone sample could not be moved along.
    expectCases({
        {"N.setAnimator(values, 'value', {0, 1}, {1, 2}, 1)", "error: s:1: time difference exceeding the period"},
        {"N.setAnimator(values, 'value', {0, 1}, {1, 2}, -1)", "error: s:1: time difference exceeding the period"},
        {"N.setAnimator(values, 'value', {0, 1}, {1, 2}, 1.5) print((select(2, N.getAnimator(values, 'value'))))", "1.5"},
        {"N.setAnimator(values, 'value', {0, 1}, {1, 2}, 0) print((select(2, N.getAnimator(values, 'value'))))", "2"},
        {"N.setAnimator(values, 'value', {1, 1}, {1, 2}, 0)", "error: s:1: animator times must differ from each other"},
        {"N.setAnimator(values, 'value', {0/0, 1}, {1, 2}, 0)", "error: s:1: animator times must be finite numbers"},
        {"N.setArrayAnimator(mesh, zizuza.A_HAIR_THICKNESS, {0, 1}, {1, 2, 3}, 2, 0)",
         "error: s:1: number of values (3) is not a multiple of the number of times (2)"},
        {"N.setAnimator(values, 'value', {1, 0}, {1, 2, 3}, 0)",
         "error: s:1: animator values must fill whole periods of the times to follow their sorting"},
        {"N.setArrayAnimator(mesh, zizuza.A_HAIR_THICKNESS, {0}, {1}, -1, 0)",
         "error: s:1: Number of times can't be less than 0"},
        {"N.setAnimator(values, zizuza.A_PIN_COUNT, {0}, {1}, 0)",
         "error: s:1: attribute has the wrong type to accept an animator"},
        {"N.setAnimatorIx(values, 1000, {0}, {1}, 0)", "error: s:1: attribute has the wrong type to accept an animator"},
        {"N.setAnimator(values, 'value', {0, 1, 2}, {1, nil, 3}, 0)",
         "error: s:1: Expecting regular array as argument 4"},
        {"N.setAnimator(values, 'value', {0}, {'x'}, 0)", "error: s:1: invalid value type for the given attribute."},
        {"N.setAnimator(values, 'value', {0}, 5, 0)",
         "error: s:1: bad argument #4 to 'setAnimator' (table expected, got number)"},
    });
}

TEST_F(LuaAnimatorsTest, AttributesWithoutAnimatorsReturnNothing)
{
    // The order matters here: the first case reads the attribute before any case has animated it.
    // select('#') tells no result at all from a returned nil, which a plain print would not make
    // clear.
    expectCases({
        {"print(select('#', N.getAnimator(values, 'value')), select('#', N.getAnimatorIx(values, 1000)))", "0 0"},
        {"print(select('#', N.getAnimator(values, zizuza.A_PIN_COUNT)))", "0"},
        {"N.setAnimator(values, 'value', nil, {}, 0) print(select('#', N.getAnimator(values, 'value')))", "0"},
        // The first value decides the type: plain floats are no animator of a 3-vector.
        {"N.setAnimator(values, 'color', {0, 1}, {1, 2}, 0) print(select('#', N.getAnimator(values, 'color')))", "0"},
        {"N.setAnimator(values, 'value', {0}, {1}, 0) N.clearAnimator(values, 'value') "
         "print(select('#', N.getAnimator(values, 'value')))",
         "0"},
    });
}
} // namespace luaAnimatorsTest
