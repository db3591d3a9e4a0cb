#include "ui/inspector/StringComponent.h"

#include <gtest/gtest.h>

#include "base/FileBrowser.h"
#include "base/TestPatience.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/FileComponent.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace stringComponentTest
{
using namespace inspectorTest;

class StringComponentTest : public InspectorTest
{
protected:
    Node* kinds = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        kinds = valueKindsNode();
    }

    static std::string textOf(NodeItem* item) { return item->attributes().valueById(A_VALUE).getString(); }

    // The text editor of the pin's entry in the shown stack, or null.
    StringComponent* editorOf(PinId id) const
    {
        NodeStackItemComponent* entry = root() != nullptr ? childFor(*root(), &kinds->pin(id)) : nullptr;
        return entry != nullptr ? dynamic_cast<StringComponent*>(entry->editorComponent()) : nullptr;
    }

    // Types as a user would: the text in the field, the caret after it, nothing committed.
    static void type(StringComponent& editor, const juce::String& text)
    {
        editor.textEditor().setText(text, true);
        editor.textEditor().moveCaretToEnd();
    }

    // Return in the field; the field tells its listeners from the message loop.
    static void pressReturn(StringComponent& editor)
    {
        editor.textEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }
};

TEST_F(StringComponentTest, ReturnStoresTheTextAndStartsANewLineOnlyInAMultiLineField)
{
    struct Case
    {
        PinId pin;
        bool multiLine;
        juce::String shown;
    };
    for (const Case& test : {Case{P_DETAILS, true, "ab\n"}, Case{P_TARGET, false, "ab"}})
    {
        UndoManager::reset();
        Node* value = valueOf(*kinds, test.pin);
        StringComponent editor(&kinds->pin(test.pin), value);
        EXPECT_EQ(editor.textEditor().isMultiLine(), test.multiLine);
        EXPECT_EQ(editor.getPreferredHeight(), test.multiLine ? 80 : 16);
        type(editor, "ab");
        pressReturn(editor);
        ASSERT_TRUE(testPatience::pumpUntil([&] { return textOf(value) == "ab"; })) << test.multiLine;
        EXPECT_EQ(editor.textEditor().getText(), test.shown) << "the line break is stored with the next commit";
        EXPECT_EQ(undoSteps(), 1u);
    }
}

TEST_F(StringComponentTest, ARowThatClosesStoresWhatWasLeftAndNothingElse)
{
    Node* details = valueOf(*kinds, P_DETAILS);
    showPane();
    select({kinds});
    StringComponent* editor = editorOf(P_DETAILS);
    ASSERT_NE(editor, nullptr) << "a text opens its entry by itself";

    // Shown and closed again without typing: no step.
    changes().clearSelection();
    EXPECT_EQ(undoSteps(), 0u);

    // Typed without Return, then the row closes with the selection: stored, one step.
    select({kinds});
    type(*editorOf(P_DETAILS), "left behind");
    changes().clearSelection();
    EXPECT_EQ(textOf(details), "left behind");
    EXPECT_EQ(undoSteps(), 1u);

    // Typed again and put back to the stored text before the row is rebuilt: no step.
    select({kinds});
    type(*editorOf(P_DETAILS), "changed");
    type(*editorOf(P_DETAILS), "left behind");
    stack().rebuild();
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(textOf(details), "left behind");
}

TEST_F(StringComponentTest, ARowClosedByAnUndoOrByTheItemsDeletionStoresNothing)
{
    // The pin reads a shared text node; undoing that connection gives the pin its own value
    // back, which closes the row while the undo is carried out.
    NodePin& details = kinds->pin(P_DETAILS);
    Node* shared = add(scene(), NT_STRING, "shared");
    UndoManager::beginTransaction(0);
    UndoManager::recordConnectionChange(&details, 0);
    details.connectTo(shared, 4);
    UndoManager::endTransaction(0);
    showPane();
    select({kinds});
    ASSERT_NE(editorOf(P_DETAILS), nullptr);
    type(*editorOf(P_DETAILS), "typed before the undo");
    ASSERT_TRUE(UndoManager::undo());
    EXPECT_EQ(textOf(shared), "");
    EXPECT_EQ(UndoManager::undoEntries().size(), 0u);
    EXPECT_FALSE(UndoManager::redoEntries().empty()) << "no user edit emptied the redo list";

    // The node goes while text is left in its row: nothing is written into what is deleted.
    ASSERT_NE(editorOf(P_DETAILS), nullptr);
    type(*editorOf(P_DETAILS), "typed before the deletion");
    UndoManager::reset();
    scene().destroyItem(kinds, true);
    bool handled = false;
    juce::MessageManager::callAsync([&handled] { handled = true; });
    EXPECT_TRUE(testPatience::pumpUntil([&] { return handled; }));
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(StringComponentTest, AChosenFileIsStoredAsItsPathAndACancelledChoiceChangesNothing)
{
    Node* mesh = valueOf(*kinds, P_MESH);
    FileBrowseRequest asked;
    FileName answer;
    setFileBrowser([&](const FileBrowseRequest& request) {
        asked = request;
        return answer;
    });
    FileComponent editor(&kinds->pin(P_MESH), mesh);
    EXPECT_EQ(editor.pathLabel().getText(), "-");

    editor.browseButton().triggerClick();
    ASSERT_TRUE(testPatience::pumpUntil([&] { return !asked.title.empty(); }));
    EXPECT_EQ(asked.title, mesh->name());
    EXPECT_EQ(asked.patterns, "*.obj");
    EXPECT_TRUE(asked.open);
    EXPECT_EQ(undoSteps(), 0u) << "cancelled";

    answer = FileName("/models/teapot.obj");
    asked = {};
    editor.browseButton().triggerClick();
    ASSERT_TRUE(testPatience::pumpUntil([&] { return textOf(mesh) == "/models/teapot.obj"; }));
    EXPECT_EQ(editor.pathLabel().getText(), "/models/teapot.obj");
    EXPECT_EQ(undoSteps(), 1u);

    // Settings without a pattern offer every file; a file to write asks to save.
    StringPinSettings saved;
    FilePinInfo::setFilePattern(saved, "", FilePinInfo::NEW_FILE, "");
    FileComponent any(saved, mesh);
    EXPECT_EQ(any.wildcards(), "*");
    EXPECT_TRUE(any.savesFile());
    setFileBrowser(nullptr);
}
} // namespace stringComponentTest
