/*
 * Runs the argument error dialog in a real modal loop and checks its message, its read-only text
 * area and that OK ends the loop with 0.
 */
#include "ui/preferences/ArgumentErrorDialogComponent.h"

#include <gtest/gtest.h>

#include "ui/preferences/PreferencesTestSupport.h"

namespace argumentErrorDialogTest
{
class ArgumentErrorDialogTest : public guiTest::GuiAppTest
{
};

TEST_F(ArgumentErrorDialogTest, TheMessageShowsReadOnlyAndOkEndsTheDialogWithZero)
{
    guiTest::ModalWatchdog watchdog(guiTest::displayWait);
    auto* content = new ArgumentErrorDialogComponent();
    content->setMessage("unknown option --frobnicate");
    // Lays the content out directly, so that the OK bounds can be checked before a window exists.
    content->resized();
    EXPECT_EQ(guiTest::buttonOf(*content, "OK")->getBounds(), juce::Rectangle<int>(225, 368, 150, 24));
    juce::DialogWindow::LaunchOptions options;
    // Ownership passes on with the options, so the raw pointer is only good while the window
    // lives.
    options.content.setOwned(content);
    options.dialogTitle = "Argument error";
    options.useNativeTitleBar = true;
    options.resizable = false;
    const std::unique_ptr<juce::DialogWindow> window(options.create());
    std::string shown;
    bool readOnly = false;
    guiTest::actWhen([&] { return guiTest::windowIsActive(*window); },
                     [&] {
                         // Copied out while the dialog is up; the checks follow once the loop has
                         // ended.
                         shown = content->textArea().getText().toStdString();
                         readOnly = content->textArea().isReadOnly() && !content->textArea().isCaretVisible();
                         juce::TextButton* ok = guiTest::buttonOf(*content, "OK");
                         guiTest::clickPart(*ok);
                     },
                     "the argument error dialog");
    EXPECT_EQ(window->runModalLoop(), 0);
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(shown, "unknown option --frobnicate");
    EXPECT_TRUE(readOnly);
}
} // namespace argumentErrorDialogTest
