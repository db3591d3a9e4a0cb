#include "ui/windows/LogWindow.h"

#include <algorithm>

#include "base/Log.h"
#include "base/LogFlags.h"
#include "ui/AppLookAndFeel.h"
#include "ui/ZizuzaFileChooser.h"

namespace logWindowDetail
{
LogWindow* openWindow = nullptr;

constexpr int refreshMilliseconds = 250;
constexpr int fileBufferSize = 65536;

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
int LogColourScheme::readNextToken(CodeDocument::Iterator& source)
{
    if (source.isEOF())
        return warningToken;
    const bool prefixed = LogFlags::logPrefix != 0;
    juce::String start;
    while (!source.isEOF() && start.length() < 5)
    {
        const juce_wchar c = source.peekNextChar();
        if (c == '\n' || c == '\r')
            break;
        start += juce::String::charToString(source.nextChar());
    }
    const bool error = prefixed && start == "ERROR";
    source.skipToEndOfLine();
    return error ? errorToken : plainToken;
}

CodeEditorComponent::ColourScheme LogColourScheme::getDefaultColourScheme()
{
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
    textEditor = std::make_unique<CodeEditorComponent>(document, &colourScheme);
    textEditor->setName("logText");
    addAndMakeVisible(*textEditor);
    textEditor->setFont(AppLookAndFeel::get().getMonospacedFont(1.0f));
    textEditor->setReadOnly(true);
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
    textEditor->setBounds(8, 8, w - 16, h - 48);
}

void LogComponent::refresh()
{
    if (Log::memoryLogChangeCount() == lastCount)
        return;
    CodeEditorComponent& view = *textEditor;
    const int halfLine = view.getLineHeight() / 2;
    const int oldLines = document.getNumLines();
    const int bottomLine = view.getPositionAt(0, view.getHeight() - halfLine).getLineNumber();
    const int topLine = view.getPositionAt(0, halfLine).getLineNumber();
    String text;
    int count = 0;
    Log::memoryLogTextAndCount(text, count);
    const int oldCount = lastCount;
    lastCount = count;
    document.replaceAllContent(text);
    // The view is rebuilt from the buffer each time: nothing is to be undone, and a history
    // of whole buffers would only grow.
    document.getUndoManager().clearUndoHistory();
    const int newLines = document.getNumLines();
    if (oldLines == 0 || bottomLine == oldLines - 1)
        view.moveCaretTo(CodeDocument::Position(document, newLines - 1, 0), false);
    else
        view.scrollToLine(std::max(0, topLine + (newLines - oldLines) - (count - oldCount)));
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
        offered = chosen;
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
    setContentOwned(new juce::LogComponent(), true);
    centreAroundComponent(juce::TopLevelWindow::getActiveTopLevelWindow(), getWidth(), getHeight());
}

LogWindow::~LogWindow()
{
    if (openWindow == this)
        openWindow = nullptr;
}

void LogWindow::closeButtonPressed()
{
    delete this;
}

LogWindow* LogWindow::current()
{
    return openWindow;
}
