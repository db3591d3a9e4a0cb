/*
 * Opens the real log window, writes lines through the log and waits, with the message loop
 * running, for the window's timer to bring them into view. The checks compare the editor's
 * document with the log's buffer, so they hold whatever else was logged before. Saving and copying
 * are checked from outside the window, by the bytes of the file and by another program reading the
 * clipboard. The tokeniser is tested alone, with no window.
 */
#include "ui/windows/LogWindow.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/LogFlags.h"
#include "ui/GuiDialogTestSupport.h"

namespace logWindowTest
{
using namespace guiTest;

class LogWindowTest : public GuiAppTest
{
protected:
    void TearDown() override
    {
        // The open window and the prefix flag are global, so both are put back for the next test.
        closeLogWindow();
        LogFlags::logPrefix = 0;
        GuiAppTest::TearDown();
    }

    // Needs an open window: current() is used without a null check.
    static juce::LogComponent& component()
    {
        return *dynamic_cast<juce::LogComponent*>(LogWindow::current()->getContentComponent());
    }

    static juce::String shownText() { return component().editor().getDocument().getAllContent(); }

    // The window shows the buffer as it is now.
    static bool showsTheBuffer() { return shownText() == Log::memoryLogText(); }

    // Numbered lines differ from each other, so a line's text identifies it after its index has
    // moved.
    static void logLines(int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            Log::info("line %d", i);
    }

    // Answers the alert of the title with Return (its first button) once the window manager has
    // made it the active window with the keys, then goes on.
    static void answerAlert(const juce::String& title, std::function<void()> then)
    {
        // Polled after answerAlert has returned, hence the title captured by value.
        auto alert = [title] {
            auto* box = shownDialog<juce::AlertWindow>();
            return box != nullptr && box->getName() == title && windowIsActive(*box) && applicationHasKeys();
        };
        actWhen(alert,
                [then] {
                    xdotool("key Return");
                    then();
                },
                "the alert '" + title.toStdString() + "'");
    }

    static int lastLineOnScreen()
    {
        juce::CodeEditorComponent& view = component().editor();
        return view.getFirstLineOnScreen() + view.getNumLinesOnScreen() - 1;
    }
};

TEST_F(LogWindowTest, OpenedTwiceItIsOneWindowThatFollowsTheTailAndKeepsAScrolledUpView)
{
    showLogWindow();
    LogWindow* window = LogWindow::current();
    ASSERT_NE(window, nullptr);
    showLogWindow();
    EXPECT_EQ(LogWindow::current(), window);
    int windows = 0;
    // Counted on the desktop, because current() could not reveal a second window.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        windows += dynamic_cast<LogWindow*>(juce::Desktop::getInstance().getComponent(i)) != nullptr;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(window->getName(), "Log");
    EXPECT_EQ(component().getWidth(), 760);
    ASSERT_TRUE(pumpUntil([] { return LogWindow::current()->isShowing(); }));

    // At the end, the view follows new lines.
    logLines(0, 300);
    ASSERT_TRUE(pumpUntil(showsTheBuffer));
    juce::CodeDocument& document = component().editor().getDocument();
    // The last index is getNumLines() - 1, so this allows one line of slack.
    EXPECT_GE(lastLineOnScreen(), document.getNumLines() - 2);

    // Scrolled up, the same text stays in view, also while the full buffer drops its oldest lines.
    logLines(300, 5000);
    // 5000 new lines fill the whole buffer, pushing out the 300 before them.
    ASSERT_TRUE(pumpUntil(showsTheBuffer));
    EXPECT_EQ(document.getNumLines(), 5000);
    component().editor().scrollToLine(1000);
    // Read before more lines arrive. The next 700 push out as many old ones, so this text moves
    // from index 1000 to 300 while the number of lines stays at 5000.
    const juce::String topText = document.getLine(1000);
    logLines(5300, 700);
    ASSERT_TRUE(pumpUntil(showsTheBuffer));
    EXPECT_EQ(document.getLine(component().editor().getFirstLineOnScreen()), topText);

    // Clear empties the view with no new line coming.
    juce::TextButton* clear = findChild<juce::TextButton>(component(), "clear");
    ASSERT_NE(clear, nullptr);
    // The click is delivered later by the message loop, and the view empties at the timer tick
    // after it, so the check has to pump.
    clear->triggerClick();
    EXPECT_TRUE(pumpUntil([] { return shownText().isEmpty(); }));
    // The shown text is empty now, so this goes through the full replacement instead of the edit
    // in place.
    logLines(6000, 3);
    EXPECT_TRUE(pumpUntil(showsTheBuffer));
}

TEST_F(LogWindowTest, ErrorLinesAreRedOnlyWhenLinesCarryTheirPrefix)
{
    juce::LogColourScheme scheme;
    juce::CodeDocument document;
    // The last line is exactly the five letters and ends with the document, which checks that the
    // match needs nothing after it.
    document.replaceAllContent("ERROR     something failed\nINFO      fine\nERROR");
    struct Case
    {
        int prefix;
        std::vector<int> tokens;
    };
    // Three lines but four tokens: the fourth call is made at the end of the document and gives
    // warningToken, 1.
    const Case cases[] = {{0, {2, 2, 2, 1}}, {1, {0, 2, 0, 1}}};
    for (const Case& c : cases)
    {
        LogFlags::logPrefix = c.prefix;
        juce::CodeDocument::Iterator source(document);
        std::vector<int> tokens;
        for (int i = 0; i < 4; ++i)
            tokens.push_back(scheme.readNextToken(source));
        EXPECT_EQ(tokens, c.tokens) << "logPrefix " << c.prefix;
    }
    EXPECT_EQ(scheme.getDefaultColourScheme().types[0].colour, juce::Colour(0xffff0000));
}

TEST_F(LogWindowTest, SaveWritesTheBufferAndAFileThatCannotBeReplacedAsksAgain)
{
    // The test can operate JUCE's own chooser but not a native one.
    setLocalPreference(A_USE_NATIVE_FILE_DIALOG, false);
    // juce::Time counts months from 0, so month 2 is March and the name has 0309.
    EXPECT_EQ(juce::LogComponent::defaultSaveFile(juce::Time(2024, 2, 9, 7, 5, 3)).getFileName(),
              "zizuza 2.25 240309 070503.log");
    // createTempFile just picks an unused name; the folder is made by the next call.
    const juce::File folder = juce::File::createTempFile("logwindow");
    ASSERT_TRUE(folder.createDirectory());
    // The user is root here, whom no file mode keeps out: a file of the kernel's is what cannot be
    // replaced. The chooser asks before it overwrites any file.
    const juce::File blocked("/proc/version");
    const juce::File saved = folder.getChildFile("saved.log");
    Log::info("a line with ümlauts for the file");
    showLogWindow();
    ModalWatchdog watchdog(8 * displayWait);
    bool warned = false;
    // Captured by value in the handlers below, which run nested and after the outer ones have
    // returned.
    auto save = [](juce::FileChooserDialogBox& shown) { clickDialogButton(shown, "Save"); };
    // Each handler arms the next before it is needed: the chooser gets the blocked path, the
    // overwrite question is confirmed, deleting fails and raises File Error, and the second
    // chooser gets a path that does not exist yet, so no question follows.
    actOnDialog<juce::FileChooserDialogBox>([&, save](juce::FileChooserDialogBox& chooser) {
        typePathIntoChooser(chooser, blocked, save);
        answerAlert("File already exists", [&, save] {
            answerAlert("File Error", [&, save] {
                warned = true;
                actOnDialog<juce::FileChooserDialogBox>(
                    [saved, save](juce::FileChooserDialogBox& again) { typePathIntoChooser(again, saved, save); });
            });
        });
    });
    // The save then blocks in its own dialogs inside pumpUntil, where the armed handlers run.
    findChild<juce::TextButton>(component(), "save")->triggerClick();
    EXPECT_TRUE(pumpUntil([&] { return saved.existsAsFile(); }));
    EXPECT_TRUE(warned);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(saved.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), Log::memoryLogText());
    EXPECT_NE(bytes.toString().indexOf(juce::String::fromUTF8("ümlauts")), -1);
    folder.deleteRecursively();
}

TEST_F(LogWindowTest, CopyPutsTheBufferOnTheClipboardForOtherPrograms)
{
    Log::info("a line to copy");
    showLogWindow();
    findChild<juce::TextButton>(component(), "copy")->triggerClick();
    const juce::File out = juce::File::createTempFile("clip");
    // The clipboard's owner hands over the text on request, so this process must keep handling
    // events while xclip reads. Run in the foreground, xclip would wait for an answer that could
    // not come.
    runInBackground("xclip -o -selection clipboard > '" + out.getFullPathName().toStdString() + "'");
    const juce::String expected = Log::memoryLogText();
    EXPECT_TRUE(pumpUntil([&] { return out.loadFileAsString() == expected; }));
    out.deleteFile();
}
} // namespace logWindowTest
