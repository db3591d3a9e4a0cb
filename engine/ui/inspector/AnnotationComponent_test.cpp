/*
 * Checks when the annotation editor writes to its node and how many undo steps that makes. One
 * test types into the field and destroys the editor; the other moves the colour picker under a
 * clock that the test advances itself, so the merging of steps doesn't depend on real time.
 */
#include "ui/inspector/AnnotationComponent.h"

#include <gtest/gtest.h>

#include "base/TestPatience.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace annotationComponentTest
{
using namespace inspectorTest;

// Gives each test a fresh annotation whose stored text is "first line".
class AnnotationComponentTest : public InspectorTest
{
protected:
    Node* note = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        note = add(scene(), NT_ANNOTATION, "note");
        storeAttribute(note, A_VALUE, [](AttributeValue& v) { v.setString("first line"); });
    }

    std::string text() const { return note->attributes().valueById(A_VALUE).getString(); }
    Zizuza::Vec3<float> colour() const { return note->attributes().valueById(A_COLOR).getFloat3(); }

    // The picker moved to a grey, as its change message tells the swatch.
    static void movePicker(AnnotationComponent& editor, float grey)
    {
        ColorSwatch& swatch = editor.colourSwatch();
        swatch.getPicker().addChangeListener(&swatch);
        swatch.getPicker().setLinearRgb(grey, grey, grey);
    }
};

TEST_F(AnnotationComponentTest, ReturnStartsANewLineAndTheTextIsStoredWhenTheRowCloses)
{
    auto editor = std::make_unique<AnnotationComponent>(note);
    EXPECT_EQ(editor->getPreferredHeight(), 80);
    juce::TextEditor& field = editor->textEditor();
    field.moveCaretToEnd();
    field.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    field.insertTextAtCaret("second line");
    EXPECT_EQ(field.getText(), "first line\nsecond line");
    // The field's own messages (a Return would be one) go by without storing.
    bool handled = false;
    // Messages are delivered in order, so once this one has run, those the field posted earlier
    // have been handled too.
    juce::MessageManager::callAsync([&handled] { handled = true; });
    ASSERT_TRUE(testPatience::pumpUntil([&] { return handled; }));
    EXPECT_EQ(text(), "first line");

    editor.reset();
    EXPECT_EQ(text(), "first line\nsecond line");
    EXPECT_EQ(undoSteps(), 1u);
    // Opens with the text just stored, so closing it has nothing new to write.
    AnnotationComponent unchanged(note);
    unchanged.closeEditing();
    EXPECT_EQ(undoSteps(), 1u) << "a text equal to the stored one adds no step";
}

TEST_F(AnnotationComponentTest, PickerMovesWithoutAPauseAreOneStepAndAPauseBeginsAnother)
{
    TestUndoClock clock;
    AnnotationComponent editor(note);
    // Two seconds of moves, a tenth of a second apart.
    for (int step = 1; step <= 20; ++step)
    {
        // The moves span 2000 ms in total but lie 100 ms apart; one step at the end shows that the
        // pause between moves counts, not the time since the first. The last grey is 20 * 0.02 =
        // 0.4.
        clock.advance(100);
        movePicker(editor, 0.02f * float(step));
    }
    EXPECT_FLOAT_EQ(colour().x, 0.4f);
    EXPECT_EQ(undoSteps(), 1u);
    // Longer than the editor's window of 1000, so the next move begins a second step.
    clock.advance(1500);
    movePicker(editor, 0.9f);
    EXPECT_EQ(undoSteps(), 2u);
    // Takes back only the 0.9 move, which leaves the end of the first run.
    UndoManager::undo();
    EXPECT_FLOAT_EQ(colour().x, 0.4f);
}
} // namespace annotationComponentTest
