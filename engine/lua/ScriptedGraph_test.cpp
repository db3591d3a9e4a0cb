#include "lua/ScriptedGraph.h"

#include <juce_core/juce_core.h>
#include <lua.hpp>

#include "app/AppTestSupport.h"
#include "image/ImageBuffer.h"
#include "lua/LuaGraphScript.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/LinkerNode.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"

namespace scriptedGraphTest
{
using appTest::countLinesContaining;
using appTest::logLines;

// Counts its callbacks in globals of its own state and reports them through _storage-free
// fields the test reads back as the graph's name.
constexpr const char* countingScript = R"(-- @script-id test.counting
local script = {}
function script:onInit(graph)
    self.inits = 1
end
function script:onEvaluate(graph)
    if self.fail then error("evaluation failed on purpose") end
    self.fail = true
    return true
end
function script:onShutdown(graph)
    shutdowns = (shutdowns or 0) + 1
end
return script
)";

class ScriptedGraphTest : public appTest::StartedAppTest
{
protected:
    RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    ScriptedGraph* createGraph()
    {
        NodeGraph* graph = scene().createGraph(GT_SCRIPTED, 0, "scripted", false, {0, 0});
        return dynamic_cast<ScriptedGraph*>(graph);
    }

    static void write(NodeItem& item, AttributeId id, const std::string& text)
    {
        AttributeValue& value = item.attributes().valueById(id);
        value.setString(text.c_str());
        item.attributes().noteWrite(value);
    }

    static void write(NodeItem& item, AttributeId id, int32_t number)
    {
        AttributeValue& value = item.attributes().valueById(id);
        value.setInt(number);
        item.attributes().noteWrite(value);
    }
};

TEST_F(ScriptedGraphTest, ARealScriptGoesThroughInitEvaluateFailureAndReinit)
{
    ScriptedGraph* graph = createGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->hasScript());

    write(*graph, A_SCRIPT, countingScript);
    graph->evaluate(false);
    ASSERT_TRUE(graph->hasScript());
    ASSERT_NE(graph->input(), nullptr);
    EXPECT_EQ(graph->input()->name(), "__inputs__");
    EXPECT_TRUE(graph->input()->isLocked());
    EXPECT_EQ(graph->attributes().valueById(A_EXECUTE).getInt(), 0);
    EXPECT_STREQ(graph->attributes().valueById(A_SCRIPT_STORAGE).getString(), "");

    // The second evaluation raises an error: the script gets its shutdown and is dropped.
    logLines().clear();
    write(*graph, A_EXECUTE, ScriptedGraph::RUN_EVALUATE);
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("evaluation failed on purpose"), 1);

    // A reinitialization request loads the script again in a fresh state.
    write(*graph, A_EXECUTE, ScriptedGraph::REINITIALIZE);
    graph->evaluate(false);
    EXPECT_TRUE(graph->hasScript());
    EXPECT_EQ(graph->attributes().valueById(A_EXECUTE).getInt(), 0);
}

TEST_F(ScriptedGraphTest, AScriptThatReturnsNoTableIsReportedAndRetriedOnRequest)
{
    ScriptedGraph* graph = createGraph();
    write(*graph, A_SCRIPT, "return 42");
    logLines().clear();
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("Script did not return a table"), 1);

    write(*graph, A_SCRIPT, "local t = {} function t.onEvaluate() return false end return t");
    graph->evaluate(false);
    EXPECT_TRUE(graph->hasScript());

    write(*graph, A_SCRIPT, "this is not lua");
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("[string \"scripted\"]"), 1);
}

TEST_F(ScriptedGraphTest, AGraphScriptRunsInTheSandboxWithAnInstructionLimit)
{
    ScriptedGraph* graph = createGraph();
    write(*graph, A_SCRIPT, "assert(os.execute == nil and io.popen == nil and jit == nil and debug.getinfo == nil)\n"
                            "local t = {}\n"
                            "function t:onEvaluate() if self.ran then while true do end end self.ran = true end\n"
                            "return t");
    graph->evaluate(false);
    ASSERT_TRUE(graph->hasScript());

    logLines().clear();
    write(*graph, A_EXECUTE, ScriptedGraph::RUN_EVALUATE);
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("Script killed: instruction limit"), 1);

    // Compiled code is no script text: a graph refuses it.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "return string.dump(function() return {} end)"), 0);
    size_t length = 0;
    const char* code = lua_tolstring(L, -1, &length);
    write(*graph, A_SCRIPT, std::string(code, length));
    lua_close(L);
    logLines().clear();
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("attempt to load chunk with wrong mode"), 1);
}

TEST_F(ScriptedGraphTest, InputLinkersGetInputPinsAndStayWhileTheScriptIsNotRunning)
{
    ScriptedGraph* graph = createGraph();
    write(*graph, A_SCRIPT, "return {}");
    Node* first = graph->createNode(linkerType(false, PT_FLOAT), 0, "first", false, false, {0, 0});
    Node* second = graph->createNode(linkerType(false, PT_BOOL), 0, "second", false, false, {10, 0});
    graph->evaluate(false);
    ASSERT_TRUE(graph->hasScript());
    const std::vector<NodePin*>& pins = graph->input()->dynamicPinList();
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0]->connectedItem(), first);
    EXPECT_EQ(pins[1]->connectedItem(), second);
    EXPECT_EQ(pins[1]->type(), PT_BOOL);

    // Locked while the script is not running: neither the linker nor the input node goes.
    graph->destroyItem(first, false);
    graph->destroyItem(graph->input(), false);
    EXPECT_EQ(graph->inputLinkers().size(), 2u);
    ASSERT_NE(graph->input(), nullptr);

    graph->input()->setLocked(false);
    graph->destroyItem(first, false);
    graph->syncInputsAndEvaluate();
    ASSERT_EQ(graph->input()->dynamicPinList().size(), 1u);
    EXPECT_EQ(graph->input()->dynamicPinList()[0]->connectedItem(), second);
}

TEST_F(ScriptedGraphTest, EditingTheScriptByHandForgetsItsFile)
{
    const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("scripted_graph_" + juce::Uuid().toString() + ".lua");
    ASSERT_TRUE(file.replaceWithText("return { onEvaluate = true }"));
    ScriptedGraph* graph = createGraph();
    write(*graph, A_FILENAME, file.getFullPathName().toStdString());
    graph->evaluate(false);
    EXPECT_STREQ(graph->attributes().valueById(A_SCRIPT).getString(), "return { onEvaluate = true }");
    EXPECT_TRUE(graph->hasScript());

    write(*graph, A_SCRIPT, "return {}");
    graph->evaluate(false);
    EXPECT_STREQ(graph->attributes().valueById(A_FILENAME).getString(), "");
    EXPECT_TRUE(graph->hasScript());
    file.deleteFile();
}

TEST_F(ScriptedGraphTest, AGraphFromAFileRunsItsScriptInTheSandbox)
{
    ScriptedGraph* graph = createGraph();
    graph->markLoadedFromFile();
    write(*graph, A_SCRIPT, "assert(os.execute == nil) return {}");
    graph->evaluate(false);
    EXPECT_TRUE(graph->hasScript());

    // A scene read and converted marks its scripted graphs the same way; they run all the same.
    RootNodeGraph read;
    auto* converted = dynamic_cast<ScriptedGraph*>(read.createGraph(GT_SCRIPTED, 0, "read", false, {0, 0}));
    write(*converted, A_SCRIPT, "assert(io.popen == nil) return {}");
    read.convertAndEvaluate(false);
    EXPECT_TRUE(converted->isLoadedFromFile());
    EXPECT_TRUE(converted->hasScript());
}

TEST_F(ScriptedGraphTest, IconsTakeOnlyLdrRgbaImagesUpsideDownAndPremultiplied)
{
    ScriptedGraph* graph = createGraph();
    RefPtr<ImageBuffer> hdr = ImageBuffer::create({2, 2}, HDR_RGBA);
    logLines().clear();
    EXPECT_FALSE(graph->setIcon(hdr.get()));
    EXPECT_EQ(countLinesContaining("Need a LDR RGBA image"), 1);

    RefPtr<ImageBuffer> ldr = ImageBuffer::create({1, 2}, LDR_RGBA);
    const unsigned char bottomFirst[8] = {200, 100, 50, 128, 10, 20, 30, 255};
    std::copy(bottomFirst, bottomFirst + 8, ldr->pixels());
    ASSERT_TRUE(graph->setIcon(ldr.get()));
    juce::Image icon = graph->icon();
    ASSERT_EQ(icon.getHeight(), 2);
    const juce::Image::BitmapData pixels(icon, juce::Image::BitmapData::readOnly);
    // The buffer's first row is the bottom one: it becomes the icon's last row.
    const auto* last = reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(0, 1));
    EXPECT_EQ(last->getAlpha(), 128);
    EXPECT_EQ(last->getRed(), 200 * 128 / 255);
    EXPECT_EQ(last->getGreen(), 100 * 128 / 255);
    EXPECT_EQ(last->getBlue(), 50 * 128 / 255);
    EXPECT_EQ(reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(0, 0))->getBlue(), 30);

    EXPECT_TRUE(graph->setIcon(nullptr));
    EXPECT_NE(graph->icon().getHeight(), 2);
}

} // namespace scriptedGraphTest
