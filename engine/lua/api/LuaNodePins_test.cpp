/*
 * The tests run short Lua scripts against the module's functions and compare the printed text, or
 * the error message, with the expected one. Within a test the cases work on the same nodes one
 * after another, so later cases build on the connections and values that earlier ones left behind.
 * Moving or removing a case can therefore change the results of those after it.
 */
#include "lua/api/LuaNodePins.h"

#include "api/ApiTestTypes.h"
#include "lua/api/LuaNodeTestSupport.h"

namespace luaNodePinsTest
{
// Two consumers "A" and "B" (float pins amount and input, no default nodes) and a pin-values
// node "Values" with its default value nodes, as the globals a, b and values.
class LuaNodePinsTest : public luaNodeTest::RootGraphTest
{
protected:
    void SetUp() override
    {
        // Comes first because the nodes below are added to the root graph it provides.
        RootGraphTest::SetUp();
        addNode(*root, "a", "A", apiTestTypes::consumerType());
        addNode(*root, "b", "B", apiTestTypes::consumerType());
        addNode(*root, "values", "Values", apiTestTypes::pinValuesType(), true);
        // N is a global on purpose: a local would end with this script and be unknown in the cases
        // that follow.
        ASSERT_EQ(run("N = zizuza.node"), "");
    }
};

// A connection that would let a node feed itself is refused, directly or through another node.
TEST_F(LuaNodePinsTest, ConnectionsThatCloseACycleAreRefused)
{
    // The first case makes b feed a, so a can't feed b in the next two; the fourth tries a node on
    // its own pin. The fifth shows that the refused attempts left no connection, and the sixth
    // still finds the one from the first case.
    expectCases({
        {"N.connectTo(a, zizuza.P_AMOUNT, b) print(N.getConnectedNode(a, zizuza.P_AMOUNT) == b)", "true"},
        {"N.connectTo(b, 'amount', a)", "error: s:1: Can't connect node \"B\" to node \"A\""},
        {"N.connectToIx(b, 1, a)", "error: s:1: Can't connect node \"B\" to node \"A\""},
        {"N.connectTo(a, 'input', a)", "error: s:1: Can't connect node \"A\" to node \"A\""},
        {"print(N.getConnectedNode(b, 'amount'), N.getConnectedNodeIx(a, 2))", "nil nil"},
        {"local d = N.getDestinationNodes(b) print(#d, d[1].node == a, d[1].pin)", "1 true amount"},
        {"N.disconnect(a, zizuza.P_AMOUNT) print(N.getConnectedNode(a, 'amount'), #N.getDestinationNodes(b))",
         "nil 0"},
        {"N.connectToIx(a, 2, b) print(N.getInputNodeIx(a, 2) == b) N.disconnectIx(a, 2) print(N.getInputNode(a, 'input'))",
         "true\nnil"},
    });
}

TEST_F(LuaNodePinsTest, PinArgumentsAreCheckedBeforeAnythingChanges)
{
    // The consumer type has two pins, so index 3 is the first one past the end. Index 0 fails
    // earlier, in the conversion from 1-based numbers, and therefore has a different message.
    expectCases({
        {"N.connectToIx(a, 3, b)", "error: s:1: Invalid pin for node \"A\""},
        {"N.connectToIx(a, 0, b)", "error: s:1: invalid index"},
        {"N.connectTo(a, 'amount', nil)", "error: s:1: bad argument #3 to 'connectTo' (zizuza.node expected, got nil)"},
        {"print(N.getConnectedNodeIx(a, 3))", "error: s:1: Invalid pin for node \"A\""},
        {"print(N.getOwnedItemIx(a, 3))", "error: s:1: Invalid pin for node \"A\""},
        {"print(N.getPinInfoIx(a, 0))", "error: s:1: invalid index"},
        {"print(N.getPinInfo(a, 'nope'))", "error: s:1: No pin \"nope\" in nodes with type "},
    });
}

TEST_F(LuaNodePinsTest, PinValuesAndOwnedItemsThroughTheModule)
{
    // The third case sets 2 and reads back 1, the end of the range. The copies made later contain
    // that 1, which shows that copyFrom takes the current value along and not the type's default.
    // The copy from invert gives nil, and copying into pin 2 of b leaves its amount pin empty.
    expectCases({
        {"print(N.getPinCount(values), N.getPinInfo(values, zizuza.P_AMOUNT).type == zizuza.PT_FLOAT, "
         "N.getPinInfoIx(values, 2).isDynamic)",
         "10 true false"},
        {"N.setPinValue(values, zizuza.P_AMOUNT, 0.25, false) print(N.getPinValue(values, 'amount'))", "0.25"},
        // Pin 2 is amount, whose range ends at 1.
        {"N.setPinValueIx(values, 2, 2) print(N.getPinValueIx(values, 2))", "1"},
        {"print(N.getPinValue(values, 'input')) N.setPinValue(values, 'input', 'x')",
         "error: s:1: Cannot set connected attribute via pin."},
        {"local owned = N.getOwnedItem(values, zizuza.P_AMOUNT) print(owned.pinOwnerName, owned.isNode)",
         "amount true"},
        {"local copy = N.copyFrom(a, 'amount', N.getOwnedItem(values, 'amount')) "
         "print(copy == N.getOwnedItemIx(a, 1), N.getAttribute(copy, zizuza.A_VALUE)[1])",
         "true 1"},
        {"print(N.copyFrom(a, 'amount', N.getOwnedItem(values, 'invert')))", "nil"},
        {"local copy = N.copyFromIx(b, 2, N.getOwnedItem(values, 'amount')) "
         "print(copy == N.getOwnedItem(b, 'input'), N.getOwnedItem(b, 'amount'), N.getAttribute(copy, zizuza.A_VALUE)[1])",
         "true nil 1"},
        {"N.setPinValue(values, 'amount', 0.5, 1)",
         "error: s:1: bad argument #4 to 'setPinValue' (boolean expected, got number)"},
    });
}
// Empty pins get their pin type's default node as their own item (a pin without a default
// stays empty); a connected pin keeps its input.
TEST_F(LuaNodePinsTest, ConfigureEmptyPinsFillsOnlyTheEmptyOnes)
{
    // Added without the last argument that gives the node values its default nodes, so its pins
    // start empty.
    addNode(*root, "fresh", "Fresh", apiTestTypes::pinValuesType());
    addNode(*root, "flag", "Flag", NT_BOOL);
    // The first case proves that amount is empty beforehand; otherwise the second couldn't show
    // that configureEmptyPins filled it. The checks on owned keep a missing item from raising a
    // Lua error, so a failure shows up as different output.
    expectCases({
        {"print(N.getOwnedItem(fresh, 'amount'), N.getConnectedNode(fresh, 'amount'))", "nil nil"},
        {"N.connectTo(fresh, 'invert', flag) N.configureEmptyPins(fresh) local owned = N.getOwnedItem(fresh, 'amount') "
         "print(owned ~= nil and owned.isNode, owned and owned.pinOwnerName, N.getConnectedNode(fresh, 'invert') == flag)",
         "true amount true"},
        {"N.configureEmptyPins(a) print(N.getOwnedItem(a, 'amount'))", "nil"},
    });
}
} // namespace luaNodePinsTest
