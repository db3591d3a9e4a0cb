#include "lua/LuaGraphScript.h"

#include <string>

#include "app/AppTestSupport.h"
#include "lua/ScriptedGraph.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"

namespace luaGraphScriptTest
{
using appTest::countLinesContaining;
using appTest::logLines;

// Callbacks that print "ev:<name>" so that the test sees which ran, in order.
constexpr const char* tracingScript = R"(local t = {}
function t:onInit(graph) print('ev:init') if self.failInit then error('init failed') end end
function t:onEvaluate(graph)
    print('ev:evaluate')
    self.evaluations = (self.evaluations or 0) + 1
    if self.evaluations == FAIL_AT then error(ERROR_VALUE) end
    return true
end
function t:onShutdown(graph) print('ev:shutdown') end
)";

class LuaGraphScriptTest : public appTest::StartedAppTest
{
protected:
    RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    ScriptedGraph* createGraph()
    {
        return dynamic_cast<ScriptedGraph*>(scene().createGraph(GT_SCRIPTED, 0, "scripted", false, {0, 0}));
    }

    static void write(NodeItem& item, AttributeId id, const std::string& text)
    {
        AttributeValue& value = item.attributes().valueById(id);
        value.setString(text.c_str());
        item.attributes().noteWrite(value);
    }

    static void requestEvaluation(ScriptedGraph& graph)
    {
        AttributeValue& value = graph.attributes().valueById(A_EXECUTE);
        value.setInt(ScriptedGraph::RUN_EVALUATE);
        graph.attributes().noteWrite(value);
    }

    // The callbacks traced since the last call, and every other log line in brackets.
    static std::string takeEvents()
    {
        std::string events;
        for (const std::string& line : logLines())
        {
            const size_t at = line.find("ev:");
            if (at != std::string::npos)
                events += (events.empty() ? "" : " ") + line.substr(at + 3);
            else
                events += (events.empty() ? "" : " ") + std::string("[") + line + "]";
        }
        logLines().clear();
        return events;
    }
};

TEST_F(LuaGraphScriptTest, ScriptObjectsLiveFromInitToTheirOneShutdown)
{
    struct Case
    {
        const char* title;
        std::string script;
        std::string nextScript; // replaces the script before the third evaluation when given
        const char* events[3];  // after each of three evaluations
        bool scriptAtEnd;
    };
    const std::string tracing = tracingScript;
    const Case cases[] = {
        {"an empty table", "return {}", "", {"", "", ""}, true},
        {"a number", "print('ev:chunk') return 42", "", {"chunk [Script did not return a table]", "", ""},
         false},
        {"onEvaluate = true", "return {onEvaluate = true, onShutdown = function() print('ev:shutdown') end}", "",
         {"", "", ""}, true},
        {"an onInit error", "FAIL_AT = 0\n" + tracing + "t.failInit = true return t", "",
         {"init [[string \"scripted\"]:3: init failed]", "", ""}, false},
        {"an onEvaluate error", "FAIL_AT = 2 ERROR_VALUE = 'evaluation failed'\n" + tracing + "return t", "",
         {"init evaluate", "evaluate [[string \"scripted\"]:7: evaluation failed] shutdown", ""}, false},
        {"a table as error value", "FAIL_AT = 1 ERROR_VALUE = {}\n" + tracing + "return t", "",
         {"init evaluate [] shutdown", "", ""}, false},
        {"a filled _storage", "return {onEvaluate = function(self) self._storage.kept = 1 return true end}", "",
         {"", "", ""}, true},
        {"a text change", "FAIL_AT = 0\n" + tracing + "return t",
         "print('ev:new chunk') return {onInit = function() print('ev:new init') end}",
         {"init evaluate", "evaluate", "shutdown new chunk new init"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        ScriptedGraph* graph = createGraph();
        write(*graph, A_SCRIPT, c.script);
        logLines().clear();
        for (int evaluation = 0; evaluation < 3; ++evaluation)
        {
            if (evaluation == 2 && !c.nextScript.empty())
                write(*graph, A_SCRIPT, c.nextScript);
            else if (evaluation > 0)
                requestEvaluation(*graph);
            graph->evaluate(false);
            EXPECT_EQ(takeEvents(), c.events[evaluation]) << "evaluation " << evaluation + 1;
        }
        EXPECT_EQ(graph->hasScript(), c.scriptAtEnd);
        EXPECT_STREQ(graph->attributes().valueById(A_SCRIPT_STORAGE).getString(), "");
        scene().destroyItem(graph, false);
    }
}

TEST_F(LuaGraphScriptTest, EvaluateReportsTheTruthOfOnEvaluate)
{
    struct Case
    {
        const char* script;
        bool changed;
    };
    const Case cases[] = {
        {"return {}", false},
        {"return {onEvaluate = true}", true},
        {"return {onEvaluate = 0}", true},
        {"return {onEvaluate = function() return 0 end}", true},
        {"return {onEvaluate = function() end}", false},
        {"return {onEvaluate = function(self) self._storage.kept = 1 return false end}", false},
    };
    ScriptedGraph* graph = createGraph();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        LuaGraphScript script(c.script, "");
        ASSERT_TRUE(script.init(*graph));
        for (int evaluation = 0; evaluation < 2; ++evaluation)
        {
            bool changed = !c.changed;
            ASSERT_TRUE(script.evaluate(*graph, changed));
            EXPECT_EQ(changed, c.changed);
        }
        EXPECT_TRUE(script.shutdown(*graph));
    }
}

TEST_F(LuaGraphScriptTest, CallbacksGetTheScriptObjectAndTheGraphHandle)
{
    ScriptedGraph* graph = createGraph();
    write(*graph, A_SCRIPT, R"lua(return {
        onInit = function(self, graph)
            print('ev:' .. type(self.reset) .. ' ' .. type(graph) .. ' ' ..
                  type(self._graph) .. ' ' .. type(self._storage) .. ' ' .. zizuza.scriptingMode)
        end})lua");
    logLines().clear();
    graph->evaluate(false);
    EXPECT_EQ(takeEvents(), "function userdata userdata table 1");
}
} // namespace luaGraphScriptTest
