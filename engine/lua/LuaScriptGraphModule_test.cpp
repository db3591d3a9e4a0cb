/*
 * Runs small Lua bodies against the script object of a scripted graph and compares what they
 * return or raise with expected text, and the graph's pins, linkers and attributes with expected
 * values. A script reaches the graph through its script attribute; later code travels in the Lua
 * global CASE, which the script's onEvaluate runs under pcall and answers with a log line marked
 * "ev:". The fixture clears the log before a run and collects the marked lines after it. Code can
 * also run directly in the graph's Lua state, outside any callback, to show which calls are
 * refused there.
 */
#include "lua/LuaScriptGraphModule.h"

#include <cfloat>
#include <climits>
#include <functional>
#include <string>

#include <lua.hpp>

#include "app/AppTestSupport.h"
#include "base/ResourceData.h"
#include "image/ImageBuffer.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaGraphScript.h"
#include "lua/ScriptedGraph.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"

namespace luaScriptGraphModuleTest
{
using appTest::logLines;

// A handle is the address of the NodeItem base. The parameter type converts a Node* to that base
// first, which matters because reinterpret_cast itself adjusts no address.
Zizuza::ApiNode* handleOf(NodeItem* node)
{
    return reinterpret_cast<Zizuza::ApiNode*>(node);
}

// onEvaluate runs the text in the global CASE with the script object and prints "ev:" and what
// it returned or raised.
constexpr const char* caseRunner = R"lua(
function runCase(self, graph)
    if CASE == nil then return false end
    local ok, result = pcall(loadstring(CASE), self)
    print('ev:' .. tostring(result))
    CASE = nil
    return true
end
)lua";

// Four inputs made in onInit.
const std::string harnessScript = std::string(caseRunner) + R"lua(local t = {onEvaluate = runCase}
function t:onInit(graph)
    object = self
    inputs = self:setInputLinkers({
        {label = 'f', type = zizuza.PT_FLOAT}, {label = 'i', type = zizuza.PT_INT},
        {label = 'tex', type = zizuza.PT_TEXTURE}, {label = 'e', type = zizuza.PT_ENUM}})
end
return t
)lua";

// Gives each test one scripted graph in the project's scene. The graph has no script until load()
// is called, and the helpers that use the Lua state need one.
class LuaScriptGraphModuleTest : public appTest::StartedAppTest
{
protected:
    ScriptedGraph* graph = nullptr;

    RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    void SetUp() override
    {
        // The base set-up comes first because scene() reads the current project. If the assertion
        // below fails, GoogleTest does not run the test body, so tests can use graph unchecked.
        StartedAppTest::SetUp();
        graph = dynamic_cast<ScriptedGraph*>(scene().createGraph(GT_SCRIPTED, 0, "scripted", false, {0, 0}));
        ASSERT_NE(graph, nullptr);
    }

    // Sets the text, reports the write and evaluates; onInit has run when this returns, so tests
    // can read the linkers at once. Nothing here reports a script that failed to load, hence the
    // hasScript() checks in the tests.
    void load(const std::string& script)
    {
        AttributeValue& value = graph->attributes().valueById(A_SCRIPT);
        value.setString(script.c_str());
        graph->attributes().noteWrite(value);
        graph->evaluate(false);
    }

    // Call only after a successful load(): the script object is not checked for null.
    lua_State* state() const { return graph->scriptObject()->luaState(); }

    // Runs the code in the graph's state outside any callback: the text it printed with "ev:",
    // or the error text.
    std::string runOutside(const std::string& code)
    {
        logLines().clear();
        std::string errorText;
        int32_t line = 0;
        // The "=" makes Lua use the rest of the chunk name as it stands, so an error in the first
        // line begins with "t:1:".
        if (!graph->scriptObject()->runChunk("=t", code, errorText, line))
            return errorText;
        return events();
    }

    // The code (a function body whose argument is the script object) for the next onEvaluate.
    void setCase(const std::string& code)
    {
        // The prefix binds the argument that runCase passes on, and stays on the first line so
        // that line numbers do not shift. Code that does not compile makes loadstring return nil,
        // so the printed text is then pcall's complaint about calling nil, not the syntax error.
        lua_pushstring(state(), ("local self = ... " + code).c_str());
        lua_setglobal(state(), "CASE");
        logLines().clear();
    }

    // Hands the code over, requests a run of onEvaluate through the execute attribute and returns
    // what was printed. CASE must be set before the request. runCase clears it after use, so a
    // second evaluation prints nothing more.
    std::string runInEvaluate(const std::string& code)
    {
        setCase(code);
        AttributeValue& request = graph->attributes().valueById(A_EXECUTE);
        request.setInt(ScriptedGraph::RUN_EVALUATE);
        graph->attributes().noteWrite(request);
        // Drops what was logged while the request was written. The case therefore has to run in
        // the evaluate() call below; output from an earlier run would be lost here.
        logLines().clear();
        graph->evaluate(false);
        return events();
    }

    // Joins what follows the marker in each marked line, without separators: a line ending in
    // "ev:nil" gives "nil". The text is empty if no case ran.
    static std::string events()
    {
        std::string text;
        for (const std::string& line : logLines())
            if (line.find("ev:") != std::string::npos)
                text += line.substr(line.find("ev:") + 3);
        return text;
    }

    Zizuza::ApiNodeGraph* sceneHandle()
    {
        // The static_cast moves to the NodeItem base before the address is reinterpreted, as
        // handleOf does through its parameter.
        return reinterpret_cast<Zizuza::ApiNodeGraph*>(static_cast<NodeItem*>(&scene()));
    }

    // The index counts from 0 while the Lua table counts from 1: inputs[3] is index 2 here.
    const NodePinInfo& inputInfo(size_t index) { return graph->input()->dynamicPinList().at(index)->info(); }
};

// All cases run in turn on the same graph, so a case meets the pin infos that earlier ones left. A
// table without a type key relies on the type that the linker already has.
TEST_F(LuaScriptGraphModuleTest, PinInfoTablesBecomeThePinInfosOfTheInputs)
{
    load(harnessScript);
    ASSERT_TRUE(graph->hasScript());
    ASSERT_EQ(graph->input()->dynamicPinList().size(), 4u);
    struct Case
    {
        const char* call;
        // Searched for as a part of the printed text, since a raised error also carries its
        // position. A call that returns nothing prints "nil".
        const char* printed;
        size_t input;
        // Null for the cases that raise, where only the message is compared.
        std::function<void(const NodePinInfo&)> check;
    };
    const Case cases[] = {
        {"self:setInputInfo(inputs[1], {type = zizuza.PT_FLOAT})", "nil", 0,
         [](const NodePinInfo& info) { EXPECT_EQ(info.floatRange.components[0].step, 0.0f); }},
        {"self:setInputInfo(inputs[1], {type = zizuza.PT_FLOAT, defaultValue = 0.5})", "nil", 0,
         [](const NodePinInfo& info) {
             // One number as default makes a range of one component. Without bounds its limits are
             // the whole float range, and it gets a step, unlike the case above without a default.
             EXPECT_EQ(info.floatRange.count, 1);
             EXPECT_EQ(info.floatRange.defaultValue[0], 0.5f);
             EXPECT_FLOAT_EQ(info.floatRange.components[0].step, 0.001f);
             EXPECT_EQ(info.floatRange.components[0].minimum, -FLT_MAX);
         }},
        {"self:setInputInfo(inputs[1], {defaultValue = {0.1, 0.2}, bounds = {0, 1}, logarithmic = true, "
         "description = 'two'})",
         "nil", 0,
         [](const NodePinInfo& info) {
             // Two default numbers make two components, and the single pair {0, 1} bounds both:
             // the second component also ends at 1.
             EXPECT_EQ(info.floatRange.count, 2);
             EXPECT_EQ(info.floatRange.components[1].maximum, 1.0f);
             EXPECT_TRUE(info.floatRange.logarithmicAllowed && info.floatRange.logarithmicDefault);
             EXPECT_STREQ(info.description, "two");
         }},
        {"self:setInputInfo(inputs[2], {defaultValue = 3})", "nil", 1,
         [](const NodePinInfo& info) {
             EXPECT_EQ(info.intRange.defaultValue[0], 3);
             // Without bounds an integer input spans the whole int range; the next case narrows it
             // to 1 to 10.
             EXPECT_EQ(info.intRange.components[0].minimum, INT_MIN);
             EXPECT_EQ(info.intRange.components[0].maximum, INT_MAX);
         }},
        {"self:setInputInfo(inputs[2], {defaultValue = 4, bounds = {1, 10}})", "nil", 1,
         [](const NodePinInfo& info) {
             EXPECT_EQ(info.intRange.components[0].minimum, 1);
             EXPECT_EQ(info.intRange.components[0].maximum, 10);
         }},
        {"self:setInputInfo(inputs[3], {defaultValue = {1, 0, 0}, defaultNodeType = zizuza.NT_TEX_MIX})", "nil", 2,
         [](const NodePinInfo& info) {
             // The default value decides the node type, not the NT_TEX_MIX asked for: three
             // numbers give a colour node, and the single 0.5 in the next case a float texture
             // node.
             EXPECT_EQ(info.defaultNodeType, NT_TEX_RGB);
             EXPECT_TRUE(info.textureDefault.isColour);
         }},
        {"self:setInputInfo(inputs[3], {defaultValue = 0.5, defaultNodeType = zizuza.NT_TEX_MIX})", "nil", 2,
         [](const NodePinInfo& info) {
             EXPECT_EQ(info.defaultNodeType, NT_TEX_FLOAT);
             EXPECT_EQ(info.textureDefault.maximum, FLT_MAX);
         }},
        {"self:setInputInfo(inputs[4], {enum = {'one', 'two', x = 'three'}})", "nil", 3,
         [](const NodePinInfo& info) {
             // Only the array part of the table counts: 'one' and 'two' become the values 1 and 2,
             // while the entry under the key x is left out. The default is the first value.
             ASSERT_EQ(info.enumeration.count, 2u);
             EXPECT_EQ(info.enumeration.entries[0].value, 1);
             EXPECT_STREQ(info.enumeration.entries[1].label, "two");
             EXPECT_EQ(info.enumeration.defaultValue, 1);
         }},
        {"self:setInputInfo(inputs[1], {fromNodeType = zizuza.NT_TEX_MIX, fromPinId = zizuza.P_TEXTURE1})",
         "Pin type doesn't match existing linker node type", 0, nullptr},
        {"self:setInputInfo(inputs[1], {type = zizuza.PT_INT})", "Pin type doesn't match existing linker node type",
         0, nullptr},
        {"self:setInputInfo(inputs[1], {type = 0})", "No valid pin type specified", 0, nullptr},
        {"self:setInputInfo(inputs[1], {defaultNodeType = 987654})", "Default node type is not a valid node type", 0,
         nullptr},
        {"self:setInputInfo(inputs[1], {defaultNodeType = zizuza.NT_TEX_MIX})",
         "Default node type does not match pin type", 0, nullptr},
        {"self:setInputInfo(inputs[1], {fromNodeType = zizuza.NT_TEX_MIX})",
         "Expecting fromNodeType and fromPinId keys with integer values to reference existing pin info", 0, nullptr},
        {"self:setInputInfo(inputs[1], {description = {}})", "bad argument", 0, nullptr},
        {"zizuza.scriptgraph.reset({})", "bad argument #1 to 'reset' (expecting script object)", 0, nullptr},
        {"self:inputWasChanged(self)", "to 'inputWasChanged' (zizuza.node expected, got table)", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string printed = runInEvaluate(c.call);
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        if (c.check)
            c.check(inputInfo(c.input));
    }
    // The errors were caught by the pcall in runCase, so none of them cost the graph its script.
    EXPECT_TRUE(graph->hasScript());
}

// onInit stored object and inputs as globals, which is how code outside a callback gets at them
// without a script object argument.
TEST_F(LuaScriptGraphModuleTest, LinkerChangesOutsideInitAndEvaluateAreRefused)
{
    load(harnessScript);
    ASSERT_TRUE(graph->hasScript());
    EXPECT_EQ(runOutside("object:setInputInfo(inputs[1], {defaultValue = 1})"),
              "t:1: You can only update the input linkers of a scripted graph in the evaluate function.");
    EXPECT_EQ(runOutside("object:setInputLinkers({})"),
              "t:1: You can only rearrange the input linkers of a scripted graph in the evaluate function.");
    // The refused call asked for an empty list, yet the four linkers are still there.
    EXPECT_EQ(graph->inputLinkers().size(), 4u);
}

TEST_F(LuaScriptGraphModuleTest, InputValuesComeFromOutsideAndGoBackThere)
{
    load(harnessScript);
    Node* linker = graph->inputLinkers().at(0);
    Zizuza::ApiNode* value = Zizuza::ApiNode::create(NT_FLOAT, *sceneHandle(), false);
    value->set(A_VALUE, Zizuza::Vec3<float>{0.25f, 0.0f, 0.0f}, true);
    handleOf(linker)->connectToIx(0, value, true, true);
    // Takes in the change that connecting made, so that the next run reports the input as
    // unchanged.
    graph->evaluate(false);

    EXPECT_EQ(runInEvaluate("return tostring(self:inputWasChanged(inputs[1])) .. ' ' .. self:getInputValue(inputs[1])"),
              "false 0.25");
    // The change itself evaluates the graph.
    setCase("return tostring(self:inputWasChanged(inputs[1])) .. ' ' .. self:getInputValue(inputs[1]) .. ' ' .. "
            "tostring(self:inputWasChanged(inputs[2]))");
    // The case has to be in place before this write, because the write runs onEvaluate at once.
    value->set(A_VALUE, Zizuza::Vec3<float>{0.5f, 0.0f, 0.0f}, true);
    // The change is tracked per input: the first reports it, the second, which nothing drives,
    // does not.
    EXPECT_EQ(events(), "true 0.5 false");
    EXPECT_EQ(runInEvaluate("self:setInputValue(inputs[1], 0.75) return self:getInputValue(inputs[1])"), "0.75");
    // The script wrote to its input linker, but the value arrived in the connected node outside
    // the graph.
    EXPECT_EQ(value->getFloat3(A_VALUE).x, 0.75f);

    // A linker of another graph, and a node that is no linker.
    Zizuza::ApiNodeGraph* other = Zizuza::ApiNodeGraph::create(GT_STANDARD, *sceneHandle());
    // A linker of the right kind in the wrong graph, against a plain value node in the right place
    // for a value: the two fail different checks with different messages. Each lua_setglobal pops
    // what was pushed, so the stack stays level.
    luaPushNode(state(), Zizuza::ApiNode::create(NT_IN_FLOAT, *other, false));
    lua_setglobal(state(), "foreign");
    luaPushNode(state(), value);
    lua_setglobal(state(), "value");
    EXPECT_NE(runInEvaluate("return self:getInputValue(foreign)").find("linker is not an input of this scripted graph"),
              std::string::npos);
    EXPECT_NE(runInEvaluate("return self:setInputValue(value, 1)").find("(expecting an input linker node)"),
              std::string::npos);
    EXPECT_NE(runInEvaluate("return self:setInputInfo(foreign, {})")
                  .find("(Expecting input linker node owned by the scripted graph.)"),
              std::string::npos);
}

TEST_F(LuaScriptGraphModuleTest, InputLinkersTakeTheirPinInfosAndDefaultNodes)
{
    load(std::string(caseRunner) + R"lua(return {onEvaluate = runCase, onInit = function(self)
        inputs = self:setInputLinkers({
            {label = 'a', type = zizuza.PT_FLOAT, defaultValue = 0.5, defaultNodeType = zizuza.NT_FLOAT},
            {label = 'b', type = zizuza.PT_BOOL}})
    end})lua");
    ASSERT_TRUE(graph->hasScript());
    ASSERT_EQ(graph->input()->dynamicPinList().size(), 2u);
    EXPECT_EQ(inputInfo(0).floatRange.defaultValue[0], 0.5f);
    Node* a = graph->inputLinkers().at(0);
    // The defaultNodeType key made a node that the linker's input pin owns.
    EXPECT_NE(handleOf(a)->ownedItem(P_INPUT), nullptr);

    // Padding with false keeps a linker, its pin info and its default node.
    EXPECT_EQ(runInEvaluate("local list = self:setInputLinkers({false, {label = 'c', type = zizuza.PT_INT}}) "
                            "return #list"),
              "2");
    ASSERT_EQ(graph->inputLinkers().size(), 2u);
    // The same node object, not an equal new one. The second slot, a bool input called 'b' before,
    // is now the integer input 'c'.
    EXPECT_EQ(graph->inputLinkers().at(0), a);
    EXPECT_EQ(graph->inputLinkers().at(1)->name(), "c");
    ASSERT_EQ(graph->input()->dynamicPinList().size(), 2u);
    EXPECT_EQ(inputInfo(0).floatRange.defaultValue[0], 0.5f);
    EXPECT_EQ(inputInfo(1).type, PT_INT);
}

TEST_F(LuaScriptGraphModuleTest, ResetIconAndTimeChanges)
{
    load(harnessScript);
    // A node that the script did not make, to show that reset() empties the graph of it while the
    // four linkers and the input node remain.
    Node* extra = graph->createNode(NT_FLOAT, 0, "extra", false, false, {0, 0});
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(runInEvaluate("self:reset() return 'done'"), "done");
    EXPECT_EQ(graph->findFirstNode(NT_FLOAT), nullptr);
    EXPECT_EQ(graph->inputLinkers().size(), 4u);
    EXPECT_NE(graph->input(), nullptr);

    RefPtr<ImageBuffer> hdr = ImageBuffer::create({2, 2}, HDR_RGBA);
    // The height of 3 is the mark by which the checks below tell this icon from the default one.
    RefPtr<ImageBuffer> ldr = ImageBuffer::create({2, 3}, LDR_RGBA);
    luaPushImage(state(), hdr);
    lua_setglobal(state(), "hdr");
    luaPushImage(state(), ldr);
    lua_setglobal(state(), "ldr");
    EXPECT_NE(runInEvaluate("self:setIcon(hdr)").find("(Expecting a low dynamic range RGBA image)"), std::string::npos);
    EXPECT_EQ(runInEvaluate("self:setIcon(ldr) return 'set'"), "set");
    EXPECT_EQ(graph->icon().getHeight(), 3);
    EXPECT_EQ(runInEvaluate("self:setIcon() return 'default'"), "default");
    EXPECT_NE(graph->icon().getHeight(), 3);

    EXPECT_EQ(runInEvaluate("local before = self:timeWasChanged() self:setEvaluateTimeChanges(true, {0, 10}) "
                            "return tostring(before)"),
              "false");
    // Asking for time changes puts an animator on the time attribute of the graph's input node.
    EXPECT_TRUE(graph->input()->attributes().valueById(A_TIME).animator != nullptr);

    // A new time evaluates the graph, which sees the change once.
    setCase("return tostring(self:timeWasChanged())");
    scene().updateTime(2.0f, false);
    EXPECT_EQ(events(), "true");
    // Evaluated again at the same time, so the change seen in the run before is no longer
    // reported.
    EXPECT_EQ(runInEvaluate("return tostring(self:timeWasChanged())"), "false");
}

TEST_F(LuaScriptGraphModuleTest, OnlyGraphScriptsSeeTheModuleWithItsDocumentation)
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    ASSERT_TRUE(registry.hasModule("scriptgraph"));
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the description begins with this text.
    EXPECT_EQ(registry.module("scriptgraph").description.rfind(
                  "This module contains functions specific to scripted node graphs. It is only available to the "
                  "scripts embedded in such graphs.\n\nA script in a scripted graph must return a Lua table.",
                  0),
              0u);
    EXPECT_TRUE(registry.hasVariable("scriptgraph", "_storage"));
    const std::string help = registry.functionHelp("scriptgraph", "inputWasChanged");
    const std::string usage = "usage: changed = inputWasChanged(self, node)";
    // Without this check a shorter help text would make the unsigned subtraction below wrap around
    // and substr throw.
    ASSERT_GE(help.size(), usage.size());
    EXPECT_EQ(help.substr(help.size() - usage.size()), usage);
    struct Counts
    {
        const char* name;
        // The count includes self: inputWasChanged(self, node) has 2.
        size_t params;
        size_t returns;
    };
    const Counts counts[] = {{"onInit", 2, 1},          {"onEvaluate", 2, 1},    {"onShutdown", 2, 0},
                             {"reset", 1, 0},           {"setIcon", 2, 0},       {"setInputInfo", 3, 0},
                             {"setInputLinkers", 3, 1}, {"setEvaluateTimeChanges", 3, 0},
                             {"getInputValue", 2, 1},   {"setInputValue", 4, 0}, {"inputWasChanged", 2, 1},
                             {"timeWasChanged", 1, 1}};
    // The equal count, together with the lookup of each distinct name below, shows that no other
    // function is registered.
    EXPECT_EQ(registry.functionNames("scriptgraph").size(), std::size(counts));
    for (const Counts& c : counts)
    {
        const LuaFunctionDoc& doc = registry.functionDoc("scriptgraph", c.name);
        EXPECT_EQ(doc.params.size(), c.params) << c.name;
        EXPECT_EQ(doc.returns.size(), c.returns) << c.name;
        EXPECT_NE(doc.function, nullptr) << c.name;
    }
}

// The example that the module's help shows, run as a user would: its input driven from a value
// node outside the graph.
TEST_F(LuaScriptGraphModuleTest, TheExampleScriptKeepsItsValueNodeTwiceItsInput)
{
    // The example builds its contents through the node module; until that module is part of the
    // build there is nothing to run it with.
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    if (!registry.hasFunction("node", "create") || !registry.hasFunction("node", "setAttribute"))
        GTEST_SKIP() << "the node module is not registered in this build";
    const ResourceSlotData& example = resourceSlots[ResourceSlot::scriptGraphHelp];
    // The resource is bytes with a count, so the length is passed and no terminating zero is
    // needed.
    load(std::string(reinterpret_cast<const char*>(example.data), size_t(example.byteCount)));
    ASSERT_TRUE(graph->hasScript());
    ASSERT_EQ(graph->inputLinkers().size(), 1u);
    Node* scale = graph->inputLinkers()[0];
    EXPECT_EQ(scale->name(), "Scale");
    NodeItem* scaled = graph->findFirstNode(NT_FLOAT);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->name(), "Scaled value");

    Zizuza::ApiNode* input = Zizuza::ApiNode::create(NT_FLOAT, *sceneHandle(), false);
    input->set(A_VALUE, Zizuza::Vec3<float>{1.5f, 0.0f, 0.0f}, true);
    handleOf(scale)->connectToIx(0, input, true, true);
    // Connecting evaluates the graph without a further call: 1.5 gives 3. The second value, -2
    // giving -4, shows that the result follows later changes too.
    EXPECT_EQ(handleOf(scaled)->getFloat3(A_VALUE).x, 3.0f);
    input->set(A_VALUE, Zizuza::Vec3<float>{-2.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(handleOf(scaled)->getFloat3(A_VALUE).x, -4.0f);
}
} // namespace luaScriptGraphModuleTest
