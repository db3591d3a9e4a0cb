/*
 * Drives scripted graphs through a started application: the tests write script text, a file name
 * or a run request into a graph's attributes, evaluate the graph, then read back whether it still
 * holds a script, what its attributes became and which lines were logged. The fixture works on the
 * scene of the current project, so graphs made by a test belong to that shared project. Log counts
 * are exact, so a test clears the log before the step whose messages it counts. Later tests also
 * pass through saving and loading, the message loop, and temporary files named with a fresh Uuid.
 */
#include "lua/ScriptedGraph.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <lua.hpp>

#include "app/AppTestSupport.h"
#include "api/zizuza.h"
#include "image/ImageBuffer.h"
#include "lua/LuaGraphScript.h"
#include "lua/LuaTestSupport.h"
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
    // Looks the scene up anew on each call, so a call made after loadProject reaches the loaded
    // scene and not the one a test began with.
    RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    ScriptedGraph* createGraph()
    {
        // The name matters: the limit messages and the chunk name in syntax errors quote
        // "scripted", and the tests below count log lines by that text.
        NodeGraph* graph = scene().createGraph(GT_SCRIPTED, 0, "scripted", false, {0, 0});
        // Null when the scene made no graph or one of another class, because dynamic_cast passes a
        // null pointer through.
        return dynamic_cast<ScriptedGraph*>(graph);
    }

    // Passes text as a C string, so the attribute receives nothing behind a zero byte. The value
    // is set first and announced with noteWrite second, so whoever learns of the write finds the
    // new value.
    static void write(NodeItem& item, AttributeId id, const std::string& text)
    {
        AttributeValue& value = item.attributes().valueById(id);
        value.setString(text.c_str());
        item.attributes().noteWrite(value);
    }

    // Serves A_EXECUTE, whose number requests a run or a reinitialization; it keeps the same order
    // of set and announce.
    static void write(NodeItem& item, AttributeId id, int32_t number)
    {
        AttributeValue& value = item.attributes().valueById(id);
        value.setInt(number);
        item.attributes().noteWrite(value);
    }
};

// The script's first onEvaluate sets self.fail and succeeds, so only a second run in the same
// state raises the error. That lets one script show both a good start and a later failure.
TEST_F(ScriptedGraphTest, ARealScriptGoesThroughInitEvaluateFailureAndReinit)
{
    ScriptedGraph* graph = createGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->hasScript());

    write(*graph, A_SCRIPT, countingScript);
    // One call loads the text, starts the script and already runs onEvaluate once; the failure
    // further down depends on that first run having set self.fail.
    graph->evaluate(false);
    ASSERT_TRUE(graph->hasScript());
    ASSERT_NE(graph->input(), nullptr);
    EXPECT_EQ(graph->input()->name(), "__inputs__");
    // The input node comes with the started script and is locked from the start, so it cannot be
    // removed from outside.
    EXPECT_TRUE(graph->input()->isLocked());
    EXPECT_EQ(graph->attributes().valueById(A_EXECUTE).getInt(), 0);
    EXPECT_STREQ(graph->attributes().valueById(A_SCRIPT_STORAGE).getString(), "");

    // The second evaluation raises an error: the script gets its shutdown and is dropped.
    logLines().clear();
    // The script text has not changed, so the request in A_EXECUTE is what asks for another run.
    write(*graph, A_EXECUTE, ScriptedGraph::RUN_EVALUATE);
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("evaluation failed on purpose"), 1);

    // A reinitialization request loads the script again in a fresh state.
    write(*graph, A_EXECUTE, ScriptedGraph::REINITIALIZE);
    // self.fail is nil again in the new state, so an evaluation here passes; a table kept from the
    // failed run would raise once more. A_EXECUTE falls back to 0, which shows the request is used
    // up and does not repeat.
    graph->evaluate(false);
    EXPECT_TRUE(graph->hasScript());
    EXPECT_EQ(graph->attributes().valueById(A_EXECUTE).getInt(), 0);
}

// Takes one graph through three texts: one that runs but returns a number, one that returns a
// table, and one that does not compile. A refused text must not keep the graph from accepting the
// next.
TEST_F(ScriptedGraphTest, AScriptThatReturnsNoTableIsReportedAndRetriedOnRequest)
{
    ScriptedGraph* graph = createGraph();
    write(*graph, A_SCRIPT, "return 42");
    logLines().clear();
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("Script did not return a table"), 1);

    // Returning false from onEvaluate is a result and not a failure, so the script stays.
    write(*graph, A_SCRIPT, "local t = {} function t.onEvaluate() return false end return t");
    graph->evaluate(false);
    EXPECT_TRUE(graph->hasScript());

    write(*graph, A_SCRIPT, "this is not lua");
    // The working script from the step before is dropped as well: a text that fails to compile
    // leaves the graph with no script, not with the old one.
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    // Lua names a chunk loaded from memory this way, here after the graph. The log was cleared
    // once at the top, so the count of 1 also shows that the two earlier texts logged no line with
    // the chunk name.
    EXPECT_EQ(countLinesContaining("[string \"scripted\"]"), 1);
}

TEST_F(ScriptedGraphTest, AGraphScriptRunsInTheSandboxWithAnInstructionLimit)
{
    // A named local, so the limits hold until the test ends; a temporary would be gone before the
    // first evaluation.
    const luaTest::ScopedSandboxLimits limits(2000000, size_t(64) << 20);
    ScriptedGraph* graph = createGraph();
    // The assert runs as the chunk loads, so a single reachable function among those listed would
    // leave the graph without a script. The endless loop waits for self.ran, which the first
    // evaluation sets: starting succeeds and only the requested second run hits the limit.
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
    EXPECT_EQ(countLinesContaining("Script killed: instruction limit of 2000000 instructions per run reached in "
                                   "scripted graph \"scripted\""),
              1);

    // Compiled code is no script text: a graph refuses it.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "return string.dump(function() return {} end)"), 0);
    size_t length = 0;
    const char* code = lua_tolstring(L, -1, &length);
    // The pointer from lua_tolstring belongs to the state, so the bytes are copied into a
    // std::string before lua_close. The attribute may get them cut at a zero byte, but the leading
    // escape byte already marks a binary chunk for Lua.
    write(*graph, A_SCRIPT, std::string(code, length));
    lua_close(L);
    logLines().clear();
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("attempt to load chunk with wrong mode"), 1);
}

// Starting and evaluating the script hold the message thread in one stretch: each half fits the
// slice, both together do not. Processor time passes no faster than wall time.
TEST_F(ScriptedGraphTest, TheCallsOfOneEvaluationShareTheMessageThreadsSlice)
{
    // Each busy call burns 0.3 s of processor time, so onInit and onEvaluate together take at
    // least 600 ms against a limit of 500 ms. A slow machine only makes this longer, so the
    // expected outcome does not depend on its speed.
    ScriptedGraph* graph = createGraph();
    write(*graph, A_SCRIPT, "local function busy() local start = os.clock() while os.clock() - start < 0.3 do end end\n"
                            "local t = {}\n"
                            "function t:onInit() busy() end\n"
                            "function t:onEvaluate() busy() return true end\n"
                            "return t");
    logLines().clear();
    graph->evaluate(false);
    EXPECT_FALSE(graph->hasScript());
    EXPECT_EQ(countLinesContaining("Script killed: message thread limit of 500 ms at a stretch reached in "
                                   "scripted graph \"scripted\""),
              1);

    // The next evaluation is a stretch of its own: a script that does its work quickly runs.
    write(*graph, A_SCRIPT, "local t = {}\nfunction t:onEvaluate() return true end\nreturn t");
    // The same graph is used again on purpose: time spent by the killed script must not count
    // against the new one.
    graph->evaluate(false);
    EXPECT_TRUE(graph->hasScript());
}

TEST_F(ScriptedGraphTest, InputLinkersGetInputPinsAndStayWhileTheScriptIsNotRunning)
{
    ScriptedGraph* graph = createGraph();
    write(*graph, A_SCRIPT, "return {}");
    // The linkers exist before the script first starts, so their pins have to come from the start
    // itself. The pins follow the order of creation.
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

    // Unlocking the input node by hand lifts the protection, and the same destroyItem call now
    // takes effect.
    graph->input()->setLocked(false);
    graph->destroyItem(first, false);
    // Brings the pins in line with the linkers that are left; the pin list is read again
    // afterwards, and first is not touched any more.
    graph->syncInputsAndEvaluate();
    ASSERT_EQ(graph->input()->dynamicPinList().size(), 1u);
    EXPECT_EQ(graph->input()->dynamicPinList()[0]->connectedItem(), second);
}

TEST_F(ScriptedGraphTest, EditingTheScriptByHandForgetsItsFile)
{
    const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("scripted_graph_" + juce::Uuid().toString() + ".lua");
    // onEvaluate is a boolean here and not a function, yet the graph keeps the script: what counts
    // for holding one is the returned table.
    ASSERT_TRUE(file.replaceWithText("return { onEvaluate = true }"));
    ScriptedGraph* graph = createGraph();
    write(*graph, A_FILENAME, file.getFullPathName().toStdString());
    // Evaluating reads the named file into A_SCRIPT, so from here on the attribute holds the text
    // itself.
    graph->evaluate(false);
    EXPECT_STREQ(graph->attributes().valueById(A_SCRIPT).getString(), "return { onEvaluate = true }");
    EXPECT_TRUE(graph->hasScript());

    // Text written by hand wins over the file: the next evaluation empties A_FILENAME, so the
    // graph no longer names a file whose content differs from its script.
    write(*graph, A_SCRIPT, "return {}");
    graph->evaluate(false);
    EXPECT_STREQ(graph->attributes().valueById(A_FILENAME).getString(), "");
    EXPECT_TRUE(graph->hasScript());
    file.deleteFile();
}

TEST_F(ScriptedGraphTest, ScriptFilesThatAreNoRegularFilesAreRefused)
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("scripted_graph_" + juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());
    // Both paths exist without being regular files. /dev/zero never reaches an end, so a plain
    // read to the end would not return; a folder has no text to read.
    for (const std::string path : {std::string("/dev/zero"), folder.getFullPathName().toStdString()})
    {
        // A new graph for each path, so the second check cannot pass on what the first one left
        // behind.
        ScriptedGraph* graph = createGraph();
        write(*graph, A_FILENAME, path);
        graph->evaluate(false);
        EXPECT_STREQ(graph->attributes().valueById(A_SCRIPT).getString(), "") << path;
        EXPECT_FALSE(graph->hasScript()) << path;
    }
    folder.deleteRecursively();
}

// A scene script replaces itself from a timer it started while its scene loaded: its state
// closes only after the callback, which goes on running in it, has returned.
constexpr const char* selfReplacingScript = R"(-- @script-id test.replaced
local t = {}
function t:onInit(graph)
    self.timer = zizuza.timer.create(0.001, function()
        self.timer:stop()
        graph:setAttribute(zizuza.A_SCRIPT, "-- @script-id test.replacement\nreturn {}")
        afterwards = string.rep("still running ", 100)
    end)
end
return t
)";

// The timer callback stops its timer, replaces the script and then builds a string of 1400
// characters. That last step allocates in the old state, so closing the state during setAttribute
// would pull it away from running code.
TEST_F(ScriptedGraphTest, AScriptReplacedFromItsOwnTimerClosesAfterTheCallbackReturned)
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("scripted_graph_" + juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());
    const std::string sceneFile = folder.getChildFile("scene.rvs").getFullPathName().toStdString();
    // There is no evaluate call here: the script is saved as text and gets to run through
    // loadProject.
    write(*createGraph(), A_SCRIPT, selfReplacingScript);
    ASSERT_TRUE(Zizuza::ApiProjectManager::saveProject(sceneFile.c_str()));
    ASSERT_TRUE(Zizuza::ApiProjectManager::resetProject());
    ASSERT_TRUE(Zizuza::ApiProjectManager::loadProject(sceneFile.c_str()));
    // Loading builds the scene from the file, so the graph is looked up by its type instead of
    // keeping a pointer from before the reset.
    auto* graph = dynamic_cast<ScriptedGraph*>(scene().findFirstGraph(GT_SCRIPTED));
    ASSERT_NE(graph, nullptr);
    // Tests for null first, since the graph may hold no script at the moment of asking. The id
    // comes from the @script-id line of the replacing text.
    const auto replaced = [graph] {
        return graph->scriptObject() != nullptr && graph->scriptObject()->scriptId() == "test.replacement";
    };
    // Timers fire only while the message loop runs, so the test pumps it in slices of 10 ms. It
    // stops as soon as the script is replaced and gives up after 6000 slices, about a minute.
    for (int slice = 0; slice < 6000 && !replaced(); ++slice)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_TRUE(replaced());
    // The old state closes from the message loop: what was posted before this has run after it.
    bool passed = false;
    juce::MessageManager::callAsync([&passed] { passed = true; });
    for (int slice = 0; slice < 6000 && !passed; ++slice)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_TRUE(passed);
    // Asked a second time because closing the old state must leave the new script in place.
    EXPECT_TRUE(replaced());
    folder.deleteRecursively();
}

// What a scene script makes inside its graph reads files only where the script itself may,
// whenever it is evaluated; the same files named by the user's own graphs load as before.
TEST_F(ScriptedGraphTest, ItemsMadeByAGraphScriptReadFilesOnlyInsideItsFolders)
{
    const juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("scripted_graph_" + juce::Uuid().toString());
    // The scene belongs to "project" and the three files lie in its sibling "outside", so they
    // exist and are readable yet fall outside the folders the script may use. All three are valid,
    // so an empty result means a refusal and not a broken file.
    ASSERT_TRUE(root.getChildFile("project").createDirectory());
    ASSERT_TRUE(root.getChildFile("outside").createDirectory());
    const juce::File script = root.getChildFile("outside/inner.lua");
    ASSERT_TRUE(script.replaceWithText("return {}"));
    const juce::File mesh = root.getChildFile("outside/triangle.obj");
    ASSERT_TRUE(mesh.replaceWithText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    const juce::File picture = root.getChildFile("outside/pixel.png");
    {
        // The block closes the stream before anything reads the picture.
        juce::FileOutputStream out(picture);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 2, 2, true), out));
    }
    // Only the name is set and no scene file is written: it is enough to tell the graph which
    // folder is the project's.
    ProjectManager::instance()->project->fileName =
        FileName(root.getChildFile("project/scene.rvs").getFullPathName().toStdString());

    ScriptedGraph* outer = createGraph();
    // onInit makes three kinds of item that load files: a scripted graph, an image and a mesh.
    // Each gets its file name with false as last argument, and their evaluation follows in the
    // loop below, after onInit has returned.
    write(*outer, A_SCRIPT,
          "local t = {} function t:onInit(graph) "
          "zizuza.nodegraph.create{type = zizuza.GT_SCRIPTED, name = 'inner', graphOwner = graph}"
          ":setAttribute(zizuza.A_FILENAME, '" + script.getFullPathName().toStdString() + "', false) "
          "zizuza.node.create{type = zizuza.NT_TEX_IMAGE, name = 'picture', graphOwner = graph}"
          ":setAttribute(zizuza.A_FILENAME, '" + picture.getFullPathName().toStdString() + "', false) "
          "zizuza.node.create{type = zizuza.NT_GEO_MESH, name = 'mesh', graphOwner = graph}"
          ":setAttribute(zizuza.A_FILENAME, '" + mesh.getFullPathName().toStdString() + "', false) "
          "end return t");
    outer->evaluate(false);
    ASSERT_TRUE(outer->hasScript());
    auto* inner = dynamic_cast<ScriptedGraph*>(outer->findFirstGraph(GT_SCRIPTED));
    NodeItem* image = outer->findFirstNode(NT_TEX_IMAGE);
    NodeItem* geometry = outer->findFirstNode(NT_GEO_MESH);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(geometry, nullptr);
    // Evaluated later, as the scene evaluates them, with no script running.
    logLines().clear();
    // The cast gives the braced list a single element type, NodeItem*, which the loop needs.
    for (NodeItem* item : {static_cast<NodeItem*>(inner), image, geometry})
        item->evaluate(false);
    EXPECT_STREQ(inner->attributes().valueById(A_SCRIPT).getString(), "");
    EXPECT_TRUE(image->attributes().valueById(A_BUFFER).getByteArray()->empty());
    EXPECT_EQ(geometry->fileData(), nullptr);
    // One refusal for each of the three items.
    EXPECT_EQ(countLinesContaining("a scene script reads only inside"), 3);

    // The same script file, named by a graph that no script made, loads: the refusal depends on
    // who made the item and not on the path.
    ScriptedGraph* own = createGraph();
    write(*own, A_FILENAME, script.getFullPathName().toStdString());
    own->evaluate(false);
    EXPECT_STREQ(own->attributes().valueById(A_SCRIPT).getString(), "return {}");
    root.deleteRecursively();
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
    // This graph lives in a local root graph and not in the project's scene, so createGraph of the
    // fixture cannot make it.
    auto* converted = dynamic_cast<ScriptedGraph*>(read.createGraph(GT_SCRIPTED, 0, "read", false, {0, 0}));
    write(*converted, A_SCRIPT, "assert(io.popen == nil) return {}");
    // Does the marking that the first half did by hand, and evaluates as well; nothing else here
    // starts the script.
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
    // Two pixels of four bytes. The bottom one has alpha 128, so premultiplying changes its
    // colours; the top one is opaque and keeps them, which tells a swapped row from a wrong
    // multiplication.
    const unsigned char bottomFirst[8] = {200, 100, 50, 128, 10, 20, 30, 255};
    std::copy(bottomFirst, bottomFirst + 8, ldr->pixels());
    ASSERT_TRUE(graph->setIcon(ldr.get()));
    juce::Image icon = graph->icon();
    ASSERT_EQ(icon.getHeight(), 2);
    const juce::Image::BitmapData pixels(icon, juce::Image::BitmapData::readOnly);
    // The buffer's first row is the bottom one: it becomes the icon's last row.
    const auto* last = reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(0, 1));
    EXPECT_EQ(last->getAlpha(), 128);
    // Premultiplied with integer division: 200 * 128 / 255 gives 100, and likewise 100 gives 50
    // and 50 gives 25.
    EXPECT_EQ(last->getRed(), 200 * 128 / 255);
    EXPECT_EQ(last->getGreen(), 100 * 128 / 255);
    EXPECT_EQ(last->getBlue(), 50 * 128 / 255);
    EXPECT_EQ(reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(0, 0))->getBlue(), 30);

    // Null is a valid argument that takes the icon away; the height only has to differ from the 2
    // rows set above.
    EXPECT_TRUE(graph->setIcon(nullptr));
    EXPECT_NE(graph->icon().getHeight(), 2);
}

} // namespace scriptedGraphTest
