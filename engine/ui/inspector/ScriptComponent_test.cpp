#include "ui/inspector/ScriptComponent.h"

#include <gtest/gtest.h>

#include "base/FileBrowser.h"
#include "base/TestPatience.h"
#include "nodes/ApplicationSettings.h"
#include "project/ProjectTestSupport.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/InspectorEditorFactory.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace scriptComponentTest
{
using namespace inspectorTest;

// Evaluates once quietly, then fails every later evaluation with a line the test counts.
constexpr const char* runCountingScript = R"(-- @script-id test.inspector.runs
local script = {}
function script:onEvaluate(graph)
    if self.ran then error("script ran again") end
    self.ran = true
    return true
end
return script
)";

// The script editor is a plain function pointer and can capture nothing, so the calls are
// collected in a static list, which SetUp empties for each test.
struct EditorCalls
{
    static inline std::vector<NodeItem*> items;
    static bool edit(NodeItem& graph)
    {
        items.push_back(&graph);
        return true;
    }
};

class ScriptComponentTest : public InspectorTest
{
protected:
    projectTest::TemporaryFolder temp;
    NodeGraph* graph = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        graph = scene().createGraph(GT_SCRIPTED, 0, "scripted", false, {0, 0});
        EditorCalls::items.clear();
    }

    void TearDown() override
    {
        // The callback refers to locals of the test body, which are gone by now, so it must not
        // stay registered.
        setFileBrowser(nullptr);
        InspectorTest::TearDown();
    }

    static void setDeveloperMode(bool on)
    {
        storeAttribute(localPreferencesNode(), A_SCRIPT_DEVELOPER_MODE, [on](AttributeValue& v) { v.setBool(on); });
    }
    std::string text(AttributeId id) const { return graph->attributes().valueById(id).getString(); }

    // triggerClick only posts the click, so messages are pumped until it arrives. JUCE calls the
    // button's listeners before onClick, so the component has handled the click once the flag is
    // set. The callback refers to a local and is therefore removed before returning.
    static void press(juce::Button& button)
    {
        bool clicked = false;
        button.onClick = [&clicked] { clicked = true; };
        button.triggerClick();
        ASSERT_TRUE(testPatience::pumpUntil([&] { return clicked; }));
        button.onClick = nullptr;
    }
};

TEST_F(ScriptComponentTest, DeveloperModeSwapsRunAndEditAtOnceAndNarrowRowsGiveOutWidthInOrder)
{
    ASSERT_NE(graph, nullptr);
    auto made = createInspectorGraphEditor(*graph);
    auto* editor = dynamic_cast<ScriptComponent*>(made.get());
    ASSERT_NE(editor, nullptr);
    editor->setSize(300, editor->getPreferredHeight());
    EXPECT_EQ(editor->getPreferredHeight(), 18);
    EXPECT_EQ(editor->fileLabel().getText(), "-");
    ASSERT_NE(editor->runButton(), nullptr);
    EXPECT_EQ(editor->editButton(), nullptr);
    EXPECT_EQ(editor->runButton()->getTooltip(), "Run");
    // The run button follows two others: 5 + 2 * (18 + 3) = 47. The label starts at 47 + 21 = 68
    // and gets 300 - 68 = 232.
    EXPECT_EQ(editor->runButton()->getBounds(), juce::Rectangle<int>(47, 0, 18, 18));
    EXPECT_EQ(editor->fileLabel().getBounds(), juce::Rectangle<int>(68, 0, 232, 18));

    setDeveloperMode(true);
    EXPECT_EQ(editor->runButton(), nullptr);
    ASSERT_NE(editor->editButton(), nullptr);
    EXPECT_EQ(editor->editButton()->getTooltip(), juce::String(juce::CharPointer_UTF8("Edit script\xe2\x80\xa6")));
    // No setSize came in between, so these bounds show that the preference change itself laid out
    // the new button.
    EXPECT_EQ(editor->editButton()->getBounds(), juce::Rectangle<int>(47, 0, 18, 18));
    EXPECT_EQ(editor->fileLabel().getText(), "-");

    ScriptComponent::setScriptEditor(&EditorCalls::edit);
    press(*editor->editButton());
    EXPECT_EQ(EditorCalls::items, std::vector<NodeItem*>{graph});
    ScriptComponent::setScriptEditor(nullptr);

    setDeveloperMode(false);
    ASSERT_NE(editor->runButton(), nullptr);
    EXPECT_EQ(editor->editButton(), nullptr);

    // Load takes 5 to 23, reload starts at 26 and gets the remaining 4, and the next start, 33,
    // lies beyond the edge, so run and the label get 0.
    editor->setSize(30, 18);
    EXPECT_EQ(editor->loadButton().getWidth(), 18);
    EXPECT_EQ(editor->reloadButton().getWidth(), 4);
    EXPECT_EQ(editor->runButton()->getWidth(), 0);
    EXPECT_EQ(editor->fileLabel().getWidth(), 0);
}

TEST_F(ScriptComponentTest, LoadingIsOneUndoStepAndRunAndReloadAddNone)
{
    ScriptComponent editor(graph);
    editor.setSize(300, 18);
    const FileName script = temp.write("runs.lua", runCountingScript);
    std::string title;
    setFileBrowser([&](const FileBrowseRequest& request) {
        title = request.title;
        return script;
    });
    press(editor.loadButton());
    // rfind from position 0 finds the text only at the very start, so this checks the title's
    // beginning.
    EXPECT_EQ(title.rfind("Select script file", 0), 0u) << title;
    EXPECT_EQ(text(A_FILENAME), script.toString());
    EXPECT_EQ(editor.fileLabel().getText(), juce::String(script.toString()));
    EXPECT_EQ(undoSteps(), 1u);
    // No line yet means that loading evaluated the script no more than once; the press below then
    // accounts for exactly one further run.
    EXPECT_EQ(appTest::countLinesContaining("script ran again"), 0);

    press(*editor.runButton());
    EXPECT_EQ(appTest::countLinesContaining("script ran again"), 1);
    press(editor.reloadButton());
    EXPECT_FALSE(graph->attributes().valueById(A_RELOAD).getBool());
    EXPECT_EQ(undoSteps(), 1u);

    // A single undo has to bring back both names, as they were set in the same step.
    UndoManager::undo();
    EXPECT_EQ(text(A_FILENAME), "");
    EXPECT_EQ(text(A_PACKAGE), "");
}
} // namespace scriptComponentTest
