/*
 * Shows the log's memory buffer in a window that polls it with a timer. Each tick compares the
 * log's change count with the last one seen; on a change the new text is fetched, the document is
 * edited in place or refilled, and the view is moved to the end or kept on the same lines. The
 * tokeniser colours the document line by line. Save, copy and clear go to the log itself, not to
 * the document. The window deletes itself when closed, and a file-level pointer tracks the open
 * one.
 */
#include "ui/windows/LogWindow.h"

#include <algorithm>

#include "base/Log.h"
#include "base/LogFlags.h"
#include "ui/AppLookAndFeel.h"
#include "ui/ZizuzaFileChooser.h"

namespace logWindowDetail
{
// Set by the window's constructor and cleared by its destructor, so it does not dangle after the
// window has deleted itself.
LogWindow* openWindow = nullptr;

constexpr int refreshMilliseconds = 250;
constexpr int fileBufferSize = 65536;

// The name is what a button is found by, the text is its label, and focusOrder is its place in the
// Tab order: save, copy, clear, close.
struct ButtonRecord
{
    const char* name;
    const char* text;
    int focusOrder;
};

const ButtonRecord closeRecord{"close", "Close", 4};
const ButtonRecord saveRecord{"save", "Save as File...", 1};
const ButtonRecord clearRecord{"clear", "Clear", 3};
const ButtonRecord copyRecord{"copy", "Copy to Clipboard", 2};

std::unique_ptr<juce::TextButton> makeButton(const ButtonRecord& record)
{
    auto button = std::make_unique<juce::TextButton>(record.name);
    button->setButtonText(record.text);
    button->setExplicitFocusOrder(record.focusOrder);
    return button;
}

// Blocks until the user has answered, so saveToFile offers the chooser again only after that.
void warn(const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, title, text);
}
} // namespace logWindowDetail

using namespace logWindowDetail;

void showLogWindow()
{
    if (openWindow == nullptr)
    {
        openWindow = new LogWindow();
        openWindow->setVisible(true);
    }
    openWindow->toFront(true);
}

void closeLogWindow()
{
    if (openWindow != nullptr)
        openWindow->closeButtonPressed();
}

namespace juce
{
// Each call consumes a whole line and gives it one token.
int LogColourScheme::readNextToken(CodeDocument::Iterator& source)
{
    if (source.isEOF())
        return warningToken;
    // The editor tokenises every line up to the ones it shows after each change: no allocation.
    static constexpr char errorPrefix[] = "ERROR";
    // Without the prefix column a line starting with ERROR is just text, so the matching is
    // skipped and the line is plain.
    bool error = LogFlags::logPrefix != 0;
    int matched = 0;
    for (; error && matched < 5 && !source.isEOF(); ++matched)
    {
        if (source.peekNextChar() != juce_wchar(errorPrefix[matched]))
            error = false;
        else
            source.skip();
    }
    source.skipToEndOfLine();
    // Both conditions count. For "ERROX" the fifth character clears error, yet the loop still
    // raises matched to 5; for a document ending in "ERR" error stays true with matched at 3.
    return error && matched == 5 ? errorToken : plainToken;
}

CodeEditorComponent::ColourScheme LogColourScheme::getDefaultColourScheme()
{
    // The order of the set calls gives the indexes the tokens refer to: Error 0, Warning 1.
    // plainToken, 2, has no entry and falls back to the editor's default text colour.
    CodeEditorComponent::ColourScheme scheme;
    scheme.set("Error", Colour(0xffff0000));
    scheme.set("Warning", Colours::orange);
    return scheme;
}

LogComponent::LogComponent()
    : closeButton(makeButton(closeRecord)), saveButton(makeButton(saveRecord)), clearButton(makeButton(clearRecord)),
      copyButton(makeButton(copyRecord))
{
    for (TextButton* button : {closeButton.get(), saveButton.get(), clearButton.get(), copyButton.get()})
    {
        addAndMakeVisible(button);
        button->addListener(this);
    }
    // The editor refers to the document and the scheme, which are declared before it in the class
    // and so destroyed after it.
    textEditor = std::make_unique<CodeEditorComponent>(document, &colourScheme);
    textEditor->setName("logText");
    addAndMakeVisible(*textEditor);
    textEditor->setFont(AppLookAndFeel::get().getMonospacedFont(1.0f));
    textEditor->setReadOnly(true);
    // Calls resized, which needs the four buttons and the editor to exist.
    setSize(760, 600);
    lastCount = 0;
    refresh();
    startTimer(refreshMilliseconds);
}

LogComponent::~LogComponent()
{
    stopTimer();
}

void LogComponent::paint(Graphics& g)
{
    g.fillAll(Colour(0xff252525));
}

void LogComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    closeButton->setBounds(w - 157, h - 31, 150, 24);
    saveButton->setBounds(8, h - 32, 120, 24);
    copyButton->setBounds(136, h - 31, 120, 24);
    clearButton->setBounds(264, h - 31, 120, 24);
    // At 760 x 600 the editor spans y 8 to 560, and the buttons start at 568 or 569.
    textEditor->setBounds(8, 8, w - 16, h - 48);
}

void LogComponent::refresh()
{
    if (Log::memoryLogChangeCount() == lastCount)
        return;
    CodeEditorComponent& view = *textEditor;
    const int halfLine = view.getLineHeight() / 2;
    const int oldLines = document.getNumLines();
    // Both lines are read before the document changes, half a line inside the edges. A text
    // shorter than the view gives its last line as the bottom one and so counts as being at the
    // end.
    const int bottomLine = view.getPositionAt(0, view.getHeight() - halfLine).getLineNumber();
    const int topLine = view.getPositionAt(0, halfLine).getLineNumber();
    String text;
    int count = 0;
    Log::memoryLogTextAndCount(text, count);
    const int oldCount = lastCount;
    lastCount = count;
    std::string bytes = text.toStdString();
    if (!updateInPlace(bytes, count - oldCount))
        document.replaceAllContent(text);
    shownText = std::move(bytes);
    // The view only follows the buffer: nothing is to be undone, and the history would only grow.
    document.getUndoManager().clearUndoHistory();
    const int newLines = document.getNumLines();
    if (oldLines == 0 || bottomLine == oldLines - 1)
        view.moveCaretTo(CodeDocument::Position(document, newLines - 1, 0), false);
    else
        view.scrollToLine(std::max(0, topLine + (newLines - oldLines) - (count - oldCount)));
}

// The document becomes the buffer's text by dropping the lines that left the buffer's front and
// appending the new ones, when that is what happened (the text the document holds, less some
// first lines, is what the new text holds before its added lines); false otherwise (a clear, a
// first fill), and the caller replaces the whole text. Replacing 5000 lines four times a second
// would cost the message thread far more than the edit.
bool LogComponent::updateInPlace(const std::string& text, int addedLines)
{
    if (addedLines <= 0 || shownText.empty())
        return false;
    // Steps back over one line break per added line. With "a\nb\nc" shown, the new text "b\nc\nd"
    // and one added line, tailStart is 3, the kept part "b\nc" and dropped 5 - 3 = 2, so "a\n" is
    // deleted and "\nd" appended.
    size_t tailStart = text.size();
    for (int found = 0; found < addedLines; ++found)
    {
        // The test for 0 comes first, as tailStart - 1 would wrap. Running out of line breaks
        // means that no shown line is left to keep.
        if (tailStart == 0 || (tailStart = text.rfind('\n', tailStart - 1)) == std::string::npos)
            return false;
    }
    // text = kept + "\n" + the added lines.
    const size_t keptLength = tailStart;
    // A kept part longer than the shown text cannot be its end, and the subtraction below would
    // wrap.
    if (keptLength == 0 || keptLength > shownText.size())
        return false;
    const size_t dropped = shownText.size() - keptLength;
    // The kept part must also begin at a line start: "b" matches the end of "xb" but is half a
    // line.
    if (shownText.compare(dropped, keptLength, text, 0, keptLength) != 0 ||
        (dropped > 0 && shownText[dropped - 1] != '\n'))
        return false;
    const int droppedLines = int(std::count(shownText.begin(), shownText.begin() + std::ptrdiff_t(dropped), '\n'));
    if (droppedLines > 0)
        document.deleteSection(CodeDocument::Position(document, 0, 0), CodeDocument::Position(document, droppedLines, 0));
    // The inserted text begins with the line break that ends the last kept line.
    document.insertText(CodeDocument::Position(document, document.getNumCharacters()),
                        String::fromUTF8(text.data() + tailStart, int(text.size() - tailStart)));
    return true;
}

File LogComponent::defaultSaveFile(const Time& now)
{
    return File::getSpecialLocation(File::userDocumentsDirectory)
        .getChildFile("zizuza 2.25 " + now.formatted("%y%m%d %H%M%S") + ".log");
}

void LogComponent::buttonClicked(Button* button)
{
    if (button == closeButton.get())
    {
        // This deletes the window and this component with it, so nothing that uses a member may
        // follow.
        if (auto* window = dynamic_cast<LogWindow*>(getParentComponent()))
            window->closeButtonPressed();
    }
    else if (button == saveButton.get())
        saveToFile();
    else if (button == clearButton.get())
        Log::clearMemoryLog();
    else if (button == copyButton.get())
        SystemClipboard::copyTextToClipboard(Log::memoryLogText());
}

void LogComponent::saveToFile()
{
    File offered = defaultSaveFile(Time::getCurrentTime());
    for (;;)
    {
        ZizuzaFileChooser chooser("Please select a log file name and directory...", offered, "");
        if (!chooser.browseForFileToSave(true))
            return;
        const File chosen = chooser.getResult();
        // The next round offers the file that failed, not the default name again.
        offered = chosen;
        // FileOutputStream appends to an existing file, so the old one has to go first.
        if (chosen.exists() && !chosen.deleteFile())
        {
            warn("File Error", "Could not overwrite file '" + chosen.getFullPathName() + "'.");
            continue;
        }
        FileOutputStream stream(chosen, fileBufferSize);
        if (!stream.openedOk())
        {
            warn("File Write Error", "Could not open file '" + chosen.getFullPathName() + "' for writing");
            continue;
        }
        // Written as UTF-8 without a byte order mark, line ends as they are. The buffer is read
        // now, so lines logged while the chooser was open are included.
        stream.writeText(Log::memoryLogText(), false, false, nullptr);
        return;
    }
}
} // namespace juce

LogWindow::LogWindow()
    : juce::DocumentWindow("Log", AppLookAndFeel::get().panelColour, juce::DocumentWindow::allButtons, true)
{
    openWindow = this;
    AppLookAndFeel::setUpDocumentWindow(*this, true);
    // Sizes the window to its content, which the centring below relies on.
    setContentOwned(new juce::LogComponent(), true);
    centreAroundComponent(juce::TopLevelWindow::getActiveTopLevelWindow(), getWidth(), getHeight());
    openingPlace = std::make_unique<WindowStateRestore>(*this);
}

LogWindow::~LogWindow()
{
    openingPlace.reset();
    // A window constructed later would have taken the pointer over, and its entry must stay.
    if (openWindow == this)
        openWindow = nullptr;
}

void LogWindow::closeButtonPressed()
{
    // Needs a window made with new, as in showLogWindow, and callers must not touch it afterwards.
    delete this;
}

LogWindow* LogWindow::current()
{
    return openWindow;
}
