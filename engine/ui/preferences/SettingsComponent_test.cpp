/*
 * Checks the frame on its own first, by its bounds and by how it copes with the content's
 * lifetime, then inside a real modal dialog. showModal blocks, so the dialog test hands its action
 * to whenSettingsDialogIsActive beforehand. The action runs while the dialog is open and types
 * keys or closes the window, which lets showModal return the result to compare. Content and frame
 * are locals that outlive that call.
 */
#include "ui/preferences/SettingsComponent.h"

#include <gtest/gtest.h>

#include "ui/preferences/PreferencesTestSupport.h"

namespace settingsComponentTest
{
using namespace preferencesTest;

class SettingsComponentTest : public guiTest::GuiAppTest
{
};

TEST_F(SettingsComponentTest, ButtonsShareTheRowBelowTheContentAndALabelAddsARow)
{
    struct Case
    {
        int width;
        int buttonWidth, okX, cancelX;
    };
    // 500 is wide enough for the 120 limit, with (500 - 8) / 2 = 246 as the centre: OK starts at
    // 246 - 120 = 126, Cancel at 246 + 8 = 254.
    for (const Case& c : {Case{500, 120, 126, 254}, Case{200, 88, 8, 104}})
    {
        juce::Component content;
        content.setSize(c.width, 100);
        SettingsComponent frame(content, {}, 0);
        frame.resized();
        EXPECT_EQ(frame.getWidth(), c.width);
        EXPECT_EQ(frame.getHeight(), 128);
        juce::TextButton* ok = guiTest::buttonOf(frame, "OK");
        juce::TextButton* cancel = guiTest::buttonOf(frame, "Cancel");
        ASSERT_TRUE(ok != nullptr && cancel != nullptr);
        EXPECT_EQ(ok->getBounds(), juce::Rectangle<int>(c.okX, 100, c.buttonWidth, 20)) << c.width;
        EXPECT_EQ(cancel->getBounds(), juce::Rectangle<int>(c.cancelX, 100, c.buttonWidth, 20)) << c.width;
        EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, c.width, 100));
    }

    juce::Component content;
    content.setSize(300, 100);
    SettingsComponent labelled(content, "Choose:", 10);
    labelled.resized();
    // The content's height, two margins of 10, the label row and the button row; the content
    // itself then starts at 10 + 28 = 38.
    EXPECT_EQ(labelled.getHeight(), 100 + 20 + 28 + 28);
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(10, 38, 300, 100));
    auto* label = guiTest::findChild<juce::Label>(labelled, "label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(8, 8, 304, 20));
}

TEST_F(SettingsComponentTest, ContentOutlivesTheFrameAndButtonsOutsideADialogDoNothing)
{
    auto content = std::make_unique<juce::Component>();
    content->setSize(100, 50);
    {
        SettingsComponent frame(*content, {}, 0);
        EXPECT_EQ(content->getParentComponent(), &frame);
        // triggerClick only posts the click, so the messages are handled while the frame still
        // exists; with no dialog window above the frame, buttonClicked returns early.
        guiTest::buttonOf(frame, "OK")->triggerClick();
        guiTest::handlePostedMessages();
    }
    EXPECT_EQ(content->getParentComponent(), nullptr);
    // A content deleted before its frame leaves nothing dangling behind.
    auto early = std::make_unique<juce::Component>();
    SettingsComponent frame(*early, {}, 0);
    early.reset();
    // resized has to notice that its SafePointer has become null and lay out the buttons alone.
    frame.resized();
}

// A text field as content: the user types into it and ends the dialog with a key.
class TextContent : public juce::Component
{
public:
    SettingsTextEditor editor;

    TextContent()
    {
        // With new lines on Return switched on, it is SettingsTextEditor's own keyPressed that
        // lets Return reach OK.
        editor.setMultiLine(true);
        editor.setReturnKeyStartsNewLine(true);
        addAndMakeVisible(editor);
        setSize(300, 80);
    }
    void resized() override { editor.setBounds(getLocalBounds()); }
};

TEST_F(SettingsComponentTest, ReturnConfirmsEscapeCancelsAndClosingGivesZero)
{
    struct Case
    {
        const char* keys;
        int result;
        const char* text;
    };
    // Typed keys go into the field; a plain Return passes on to OK; Shift+Return stays in the
    // field (the dialog goes on until Escape).
    const Case cases[] = {
        {"a b Return", 1, "ab"},
        {"Escape", 2, ""},
        {"shift+Return Escape", 2, ""},
    };
    for (const Case& c : cases)
    {
        guiTest::ModalWatchdog watchdog(guiTest::displayWait);
        TextContent content;
        SettingsComponent frame(content, {}, 0);
        whenSettingsDialogIsActive(
            [&content, keys = std::string(c.keys)](SettingsDialogWindow&) {
                // Focus is put in the editor before typing, since keys go to the component that
                // holds it.
                content.editor.grabKeyboardFocus();
                guiTest::xdotool("key --delay 50 " + keys);
            },
            c.keys);
        EXPECT_EQ(SettingsDialogWindow::showModal(frame, nullptr, "Keys", false), c.result) << c.keys;
        EXPECT_EQ(content.editor.getText(), c.text) << c.keys;
        EXPECT_FALSE(watchdog.fired()) << c.keys;
        guiTest::endRunningActions();
    }

    guiTest::ModalWatchdog watchdog(guiTest::displayWait);
    juce::Component content;
    content.setSize(200, 60);
    SettingsComponent frame(content, {}, 0);
    std::string title;
    bool resizable = true;
    whenSettingsDialogIsActive(
        [&](SettingsDialogWindow& dialog) {
            // Name and resizability are copied out here because the window is destroyed before
            // showModal returns.
            title = dialog.getName().toStdString();
            resizable = dialog.isResizable();
            dialog.closeButtonPressed();
        },
        "the dialog to close");
    // 0 belongs to neither button, which tells closing apart from OK's 1 and Cancel's 2.
    EXPECT_EQ(SettingsDialogWindow::showModal(frame, nullptr, "Closed", false), 0);
    EXPECT_EQ(title, "Closed");
    EXPECT_FALSE(resizable);
    EXPECT_EQ(content.getParentComponent(), &frame) << "the content goes back to its frame, not with the window";
}
} // namespace settingsComponentTest
