// The "node" module: its functions with their documentation, its property tables and its one
// variable, registered once when the library loads. The functions live by theme in
// LuaNodeItems, LuaNodePins, LuaNodeAttributes and LuaAnimators.
#include <lua.hpp>

#include "lua/LuaApiRegistry.h"
#include "lua/LuaNodeItemProperties.h"
#include "lua/LuaTypeInfoProperties.h"
#include "lua/api/LuaAnimators.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "lua/api/LuaNodeAttributes.h"
#include "lua/api/LuaNodeItems.h"
#include "lua/api/LuaNodePins.h"

namespace luaNodeModule
{
// Every registration call in registerModule passes this one name, so the functions, the property
// tables and the variable end up in the same module. A lookup in the registry has to use the same
// text, as functionNames("node") does.
constexpr const char* moduleName = "node";

// Documentation triples that many functions share.
const LuaArgDoc nodeArg{"node", "node", "The node."};
// The documented type stays "node" even where a node graph is accepted, so only the description
// tells a script author that graphs work too. Functions that check their first argument with
// luaCheckNode are documented with nodeArg instead.
const LuaArgDoc itemArg{"node", "node", "The node or node graph."};
// The type "multi" marks an argument that may have more than one Lua type. The function tells an
// id from a name by itself, so one entry serves both ways of naming a pin.
const LuaArgDoc pinArg{"pin", "multi", "Id (number) or name (string) of the pin."};
// For the functions whose names end in Ix. Three of them, setPinValueIx, getPinValueIx and
// copyFromIx, write out an entry of their own because they document this argument under the name
// index.
const LuaArgDoc pinIndexArg{"pinIndex", "number", "Index of the pin (1-based)."};
const LuaArgDoc attributeArg{"attribute", "multi", "Id (number) or name (string) of the attribute."};
const LuaArgDoc attributeIndexArg{"attributeIndex", "number", "Index of the attribute (1-based)."};
// Used by getAttributeIx and getRawArrayAttributeIx only. The other index functions have
// attributeIndexArg or their own entry, where the index is required.
const LuaArgDoc optionalAttributeIndexArg{"attributeIndex", "number",
                                          "(optional) Index of the attribute (1-based), the first when omitted."};
// Stands last in every parameter list that has it, so a script can leave it out without shifting
// another argument. In setPinValue, for example, it is argument 4, the position that
// luaOptionalEvaluate reads there.
const LuaArgDoc evaluateArg{"evaluate", "boolean",
                            "(optional) When TRUE (the default) the item is evaluated at once, otherwise later."};
// Sorting takes the values along: times {2, 0} with values {20, 10} mean the same as times {0, 2}
// with values {10, 20}. Equal times would leave the order of their values undecided.
const LuaArgDoc timesArg{"times", "table",
                         "Sample times in seconds (array of numbers), a single number, or nil for the default times. "
                         "They are sorted and the values move with them; no two may be equal."};
// The samples of one element stay together. Two elements a and b with three samples each are given
// as a1, a2, a3, b1, b2, b3, not as a1, b1, a2 and so on.
const LuaArgDoc valuesArg{"values", "table",
                          "Values per sample; for array attributes all samples of element 1, then element 2, ..."};
// With the times 2, 3 and 5 a period of 0 stands for 5 - 2 + 1 = 4 seconds.
const LuaArgDoc periodArg{"period", "number",
                          "Period in seconds after which the times repeat; 0 for last time - first time + 1."};
// Six values with numTimes 3 describe two elements of three samples each. With 0 all six values
// are samples of one element, and 4 breaks the rule because 6 isn't a multiple of it.
const LuaArgDoc numTimesArg{"numTimes", "number",
                            "Number of samples per array element; 0 for the number of values. The number of values "
                            "must be a multiple of it."};
const LuaArgDoc rawArrayArg{"handle", "zizuza.util.PROPS_C_ARRAY", "Table describing the C array."};
// Differs from inputNodeResult when a linker node sits between the pin and its source: this result
// is then the linker itself, while the other is the node behind it.
const LuaArgDoc connectedNodeResult{"connectedNode", "node", "The connected node, or nil."};
const LuaArgDoc inputNodeResult{"inputNode", "node", "The node feeding the pin (linker nodes skipped), or nil."};
const LuaArgDoc ownedItemResult{"ownedItem", "node", "The node or graph the pin owns, or nil."};
const LuaArgDoc pinInfoResult{"PROPS_PIN_INFO", "table", "Information about the pin."};
const LuaArgDoc attributeInfoResult{"PROPS_ATTRIBUTE_INFO", "table", "Information about the attribute."};
const LuaArgDoc copyResult{"copy", "node", "The copied node or graph, or nil when it couldn't be copied."};
// Has the same name and type as rawArrayArg, so the table a script gets from getRawArrayAttribute
// is documented as the kind setRawArrayAttribute takes. The view has a limited life: a script has
// to finish reading it before it changes the attribute.
const LuaArgDoc rawArrayResult{"handle", "zizuza.util.PROPS_C_ARRAY",
                               "Read-only view of the attribute's array, valid while the attribute is unchanged."};
// Lua hands back several results by position, so the order of this list is part of the interface.
// The period comes before the values here, while setAnimator takes the values before the period; a
// script can't pass the results straight on to it.
const std::vector<LuaArgDoc> animatorResults{
    {"times", "table", "Sample times in seconds."},
    {"period", "number", "Period of the sample times in seconds."},
    {"values", "table", "The values per sample."},
    {"isArray", "boolean", "TRUE for an array attribute."},
    {"numTimes", "number", "Samples per array element; 0 for a single attribute."}};

// Shared by setPinValue and setPinValueIx. The module's test compares this whole text with the
// registry's, so a change of wording has to be made there as well.
const char* const setPinValueText = "Sets the value attribute of a connected node through the pin. This means that "
                                    "the value is clamped in the range of the pin (if applicable).";
const char* const getPinValueText = "Returns the value of the node connected to the pin (linker nodes skipped), or "
                                    "the pin's default value when nothing is connected.";

// The braces are positional: the name scripts use, the C function, its description, the parameters
// and the results. An empty last pair means that the function returns nothing to Lua.
std::vector<LuaFunctionDeclaration> itemFunctions()
{
    // Three entries are metamethods, which Lua itself calls: __eq for ==, __index for reading a
    // field and __newindex for assigning one. Because __index tries the module's functions before
    // the properties, a new function hides an item property of the same name.
    return {
        {"create", luaNodeCreate,
         "Creates a new node: in graphOwner when given, else in a pin of pinOwnerNode (pin name over id over "
         "index), else in the graph that receives new items.",
         {{"PROPS_NODE_ITEM", "table", "Properties of the new node; type is required."}},
         {{"node", "node", "The new node."}}},
        {"destroy", luaNodeDestroy, "Destroys the node. Every handle of it is dead afterwards.", {nodeArg}, {}},
        {"__eq", luaNodeEquals, "TRUE when both handles hold the same node.",
         {{"n1", "node", "First node."}, {"n2", "node", "Second node."}},
         {{"equal", "boolean", "TRUE for the same node."}}},
        {"updateProperties", luaItemUpdateProperties, "Applies the writable properties name and position to the item.",
         {itemArg, {"PROPS_NODE_ITEM", "table", "The properties to apply."}}, {}},
        {"__index", luaNodeItemIndex, "Returns a module function, or else the property of the item with that name.",
         {{"n1", "node", "The node or node graph."}, {"name", "string", "Name of the function or property."}},
         {{"value", "multi", "The function or property value, or nil."}}},
        {"__newindex", luaNodeItemNewIndex, "Sets a property of the item (only name and position change it).",
         {{"n1", "node", "The node or node graph."},
          {"name", "string", "Name of the property."},
          {"value", "multi", "New value."}},
         {}},
        {"getProperties", luaItemGetProperties, "Returns all properties of the item.", {itemArg},
         {{"PROPS_NODE_ITEM", "table", "The item's properties."}}},
        {"getNodeInfo", luaNodeGetNodeInfo, "Returns static information about the node's type.", {nodeArg},
         {{"PROPS_NODE_INFO", "table", "Information about the node type."}}},
        {"deleteUnconnectedItems", luaItemDeleteUnconnectedItems,
         "Deletes every item of the item's owner graph that isn't connected to it as an input.", {itemArg}, {}},
    };
}

// Nine of the operations come as a pair, one function taking the pin by id or name and one by
// index, with the same description and results. Together with configureEmptyPins, getPinCount and
// getDestinationNodes that makes 21 entries.
std::vector<LuaFunctionDeclaration> pinFunctions()
{
    // The source comes third, after the destination node and its pin, because connectTo reads its
    // arguments from the stack in that order.
    const LuaArgDoc sourceArg{"sourceNode", "node", "The node to connect to the pin."};
    // Each parameter list has to follow the stack positions its C function reads, and nothing in
    // the table checks this. For setPinValue these are the node at 1, the pin at 2, the value at 3
    // and evaluate at 4.
    return {
        {"configureEmptyPins", luaNodeConfigureEmptyPins,
         "Gives every unconnected pin the default node of its pin type.", {nodeArg}, {}},
        {"getPinCount", luaNodeGetPinCount, "Returns the number of pins, static and dynamic.", {nodeArg},
         {{"pinCount", "number", "Number of pins."}}},
        {"getPinInfo", luaNodeGetPinInfo, "Returns information about a pin (static or dynamic).", {nodeArg, pinArg},
         {pinInfoResult}},
        {"getPinInfoIx", luaNodeGetPinInfoIx, "Returns information about a pin (static or dynamic).",
         {nodeArg, pinIndexArg}, {pinInfoResult}},
        {"connectTo", luaNodeConnectTo,
         "Connects the source node to the pin. A connection that would close a cycle is refused.",
         {{"destinationNode", "node", "The node with the pin."}, pinArg, sourceArg}, {}},
        {"connectToIx", luaNodeConnectToIx,
         "Connects the source node to the pin. A connection that would close a cycle is refused.",
         {{"destinationNode", "node", "The node with the pin."}, pinIndexArg, sourceArg}, {}},
        {"disconnect", luaNodeDisconnect, "Disconnects the pin from its input.", {nodeArg, pinArg}, {}},
        {"disconnectIx", luaNodeDisconnectIx, "Disconnects the pin from its input.", {nodeArg, pinIndexArg}, {}},
        {"getConnectedNode", luaNodeGetConnectedNode, "Returns the node connected directly to the pin.",
         {nodeArg, pinArg}, {connectedNodeResult}},
        {"getConnectedNodeIx", luaNodeGetConnectedNodeIx, "Returns the node connected directly to the pin.",
         {nodeArg, pinIndexArg}, {connectedNodeResult}},
        {"getInputNode", luaNodeGetInputNode, "Returns the node that finally feeds the pin, linker nodes skipped.",
         {nodeArg, pinArg}, {inputNodeResult}},
        {"getInputNodeIx", luaNodeGetInputNodeIx, "Returns the node that finally feeds the pin, linker nodes skipped.",
         {nodeArg, pinIndexArg}, {inputNodeResult}},
        {"getDestinationNodes", luaNodeGetDestinationNodes,
         "Returns the connections of the node's output: an array of tables with the keys node and pin (the pin's "
         "name).",
         {nodeArg}, {{"destinations", "table", "The destination nodes and pins."}}},
        {"getOwnedItem", luaNodeGetOwnedItem, "Returns the node or graph the pin owns.", {nodeArg, pinArg},
         {ownedItemResult}},
        {"getOwnedItemIx", luaNodeGetOwnedItemIx, "Returns the node or graph the pin owns.", {nodeArg, pinIndexArg},
         {ownedItemResult}},
        {"setPinValue", luaNodeSetPinValue, setPinValueText,
         {nodeArg, pinArg, {"value", "multi", "The new value."}, evaluateArg}, {}},
        {"setPinValueIx", luaNodeSetPinValueIx, setPinValueText,
         {nodeArg, {"index", "number", "Index of the pin (1-based)."}, {"value", "multi", "The new value."},
          evaluateArg},
         {}},
        {"getPinValue", luaNodeGetPinValue, getPinValueText, {nodeArg, pinArg}, {{"value", "multi", "The value."}}},
        {"getPinValueIx", luaNodeGetPinValueIx, getPinValueText,
         {nodeArg, {"index", "number", "Index of the pin (1-based)."}}, {{"value", "multi", "The value."}}},
        {"copyFrom", luaNodeCopyFrom, "Copies the item with its tree into the pin as the pin's own item.",
         {nodeArg, pinArg, {"item", "node", "The node or graph to copy."}}, {copyResult}},
        {"copyFromIx", luaNodeCopyFromIx, "Copies the item with its tree into the pin as the pin's own item.",
         {nodeArg, {"index", "number", "Index of the pin (1-based)."}, {"item", "node", "The node or graph to copy."}},
         {copyResult}},
    };
}

// Seven operations come as a pair by id or name and by index; getAttributeCount and evaluate stand
// alone, which gives 16 entries. They are documented for items, so they apply to graphs as well as
// nodes.
std::vector<LuaFunctionDeclaration> attributeFunctions()
{
    const LuaArgDoc valueArg{"value", "multi", "The new value."};
    const LuaArgDoc valueResult{"value", "multi", "The attribute's value."};
    // The first three parameters of both copyAttributeFrom functions. The destination attribute is
    // given by id in both of them; the ending Ix concerns the source attribute alone, which is why
    // that entry is written out in each list.
    const LuaArgDoc destinationArgs[] = {{"dstNode", "node", "The node or graph to copy to."},
                                         {"destAttrId", "number", "Id of the destination attribute."},
                                         {"srcItem", "node", "The node or graph to copy from."}};
    // A script that changes several attributes of an item can pass false for evaluate in each call
    // and then call the evaluate function, the last entry, once to have the item brought up to
    // date at that point.
    return {
        {"getAttributeCount", luaItemGetAttributeCount, "Returns the number of attributes of the item.", {itemArg},
         {{"count", "number", "Number of attributes."}}},
        {"getAttributeInfo", luaItemGetAttributeInfo, "Returns static information about an attribute.",
         {itemArg, attributeArg}, {attributeInfoResult}},
        {"getAttributeInfoIx", luaItemGetAttributeInfoIx, "Returns static information about an attribute.",
         {itemArg, attributeIndexArg}, {attributeInfoResult}},
        {"copyAttributeFrom", luaItemCopyAttributeFrom, "Copies the value of an attribute of another item.",
         {destinationArgs[0], destinationArgs[1], destinationArgs[2],
          {"srcAttr", "multi", "Id (number) or name (string) of the source attribute."}, evaluateArg},
         {}},
        {"copyAttributeFromIx", luaItemCopyAttributeFromIx, "Copies the value of an attribute of another item.",
         {destinationArgs[0], destinationArgs[1], destinationArgs[2],
          {"srcAttrIx", "number", "Index of the source attribute (1-based)."}, evaluateArg},
         {}},
        {"clearAttribute", luaItemClearAttribute, "Resets the attribute to its default value.",
         {itemArg, attributeArg, evaluateArg}, {}},
        {"clearAttributeIx", luaItemClearAttributeIx, "Resets the attribute to its default value.",
         {itemArg, attributeIndexArg, evaluateArg}, {}},
        {"setAttribute", luaItemSetAttribute, "Sets the value of an attribute.",
         {itemArg, attributeArg, valueArg, evaluateArg}, {}},
        {"setAttributeIx", luaItemSetAttributeIx, "Sets the value of an attribute.",
         {itemArg, attributeIndexArg, valueArg, evaluateArg}, {}},
        {"setRawArrayAttribute", luaItemSetRawArrayAttribute,
         "Copies the elements of a C array into an array attribute.", {itemArg, attributeArg, rawArrayArg, evaluateArg},
         {}},
        {"setRawArrayAttributeIx", luaItemSetRawArrayAttributeIx,
         "Copies the elements of a C array into an array attribute.",
         {itemArg, attributeIndexArg, rawArrayArg, evaluateArg}, {}},
        {"getAttribute", luaItemGetAttribute, "Returns the value of an attribute.", {itemArg, attributeArg},
         {valueResult}},
        {"getAttributeIx", luaItemGetAttributeIx, "Returns the value of an attribute.",
         {itemArg, optionalAttributeIndexArg}, {valueResult}},
        {"getRawArrayAttribute", luaItemGetRawArrayAttribute, "Returns a view of an array attribute as a C array.",
         {itemArg, attributeArg}, {rawArrayResult}},
        {"getRawArrayAttributeIx", luaItemGetRawArrayAttributeIx,
         "Returns a view of an array attribute as a C array.", {itemArg, optionalAttributeIndexArg}, {rawArrayResult}},
        {"evaluate", luaItemEvaluate, "Evaluates the item's attributes now.", {itemArg}, {}},
    };
}

// Four pairs, by id or name and by index. The two clearAnimator functions take no evaluate
// argument, unlike the functions that set an animator.
std::vector<LuaFunctionDeclaration> animatorFunctions()
{
    // Without an animator no results come back at all, so a script sees nil in every variable it
    // assigns and can test the first one, times.
    const char* const getText = "Returns the animator of an attribute; nothing when it isn't animated.";
    const char* const setText = "Animates an attribute.";
    const char* const setArrayText = "Animates an array attribute with numTimes samples per element.";
    const char* const clearText = "Removes the animator of an attribute.";
    // A separate entry because these functions document the index as attributeIx, not
    // attributeIndex as in attributeIndexArg.
    const LuaArgDoc attributeIxArg{"attributeIx", "number", "Index of the attribute (1-based)."};
    // The array versions put numTimes in front of the period. Period and evaluate, arguments 5 and
    // 6 of setAnimator, are therefore arguments 6 and 7 of setArrayAnimator, and a call can't be
    // switched from one to the other by changing the name alone.
    return {
        {"getAnimator", luaItemGetAnimator, getText, {itemArg, attributeArg}, animatorResults},
        {"getAnimatorIx", luaItemGetAnimatorIx, getText, {itemArg, attributeIxArg}, animatorResults},
        {"setAnimator", luaItemSetAnimator, setText, {itemArg, attributeArg, timesArg, valuesArg, periodArg, evaluateArg},
         {}},
        {"setAnimatorIx", luaItemSetAnimatorIx, setText,
         {itemArg, attributeIxArg, timesArg, valuesArg, periodArg, evaluateArg}, {}},
        {"setArrayAnimator", luaItemSetArrayAnimator, setArrayText,
         {itemArg, attributeArg, timesArg, valuesArg, numTimesArg, periodArg, evaluateArg}, {}},
        {"setArrayAnimatorIx", luaItemSetArrayAnimatorIx, setArrayText,
         {itemArg, attributeIxArg, timesArg, valuesArg, numTimesArg, periodArg, evaluateArg}, {}},
        {"clearAnimator", luaItemClearAnimator, clearText, {itemArg, attributeArg}, {}},
        {"clearAnimatorIx", luaItemClearAnimatorIx, clearText, {itemArg, {"attrIx", "number", "Index of the attribute (1-based)."}},
         {}},
    };
}

// Runs while the program's static objects are being initialized, before any script can use the
// module. The module itself is added first because each later call refers to it by name.
int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName, "Provides functionality to manipulate Zizuza's node system.");
    // The new object is left with the registry: this function neither keeps the pointer nor
    // deletes the object. The same goes for the three tables below.
    registry.addProperties(moduleName, "PROPS_NODE_ITEM", "Table with (dynamic) information about a node.",
                           new LuaNodeItemProperties());
    // No actual node exists during registration, so the table is built for NT_UNKNOWN. The objects
    // that answer a script's call are made separately, as pushPinInfo does with a node and a pin
    // index.
    registry.addProperties(moduleName, "PROPS_NODE_INFO", "Table with (static) information about a node.",
                           new LuaNodeInfoProperties(NT_UNKNOWN));
    registry.addProperties(moduleName, "PROPS_ATTRIBUTE_INFO", "Table with information about an attribute.",
                           new LuaAttributeInfoProperties());
    registry.addProperties(moduleName, "PROPS_PIN_INFO", "Table with information about a nodepin.",
                           new LuaNodePinInfoProperties());
    registry.addVariable(moduleName, "nodeType",
                         "Read only property of node items which returns the node type for nodes and nil for node "
                         "graphs.");
    // The braced list and its four vectors live until the loop ends, so the reference stays valid.
    // A new group of functions has to be added to this list, or its functions never reach the
    // registry.
    for (const auto& functions : {itemFunctions(), pinFunctions(), attributeFunctions(), animatorFunctions()})
        luaDeclareFunctions(moduleName, functions);
    return 0;
}

// Has to stay below the argument entries and animatorResults. Objects at namespace scope in one
// source file are initialized from top to bottom, and the call copies those entries; placed above
// them, it would read objects that aren't constructed yet. The value 0 has no meaning, it only
// gives the initializer something to return.
const int registered = registerModule();
} // namespace luaNodeModule
