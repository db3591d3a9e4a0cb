#pragma once
// The log window: the engine's recent log lines (the log's memory buffer of the last 5000 lines)
// in a read-only text view that follows new lines while it shows the end and keeps its lines in
// view while scrolled up, colours error lines when log lines carry their prefix column, and saves
// the lines to a file, copies them to the clipboard or clears them. One window at most; every
// call runs on the message thread.

#include <juce_gui_extra/juce_gui_extra.h>

#include "ui/windows/WindowStateRestore.h"

#include <memory>
#include <string>

// Opens the window, or brings the open one to the front.
void showLogWindow();
// Closes the open window as its close button does.
void closeLogWindow();

namespace juce
{
class LogColourScheme : public CodeTokeniser
{
public:
    static constexpr int errorToken = 0;
    static constexpr int warningToken = 1;
    static constexpr int plainToken = 2;

    int readNextToken(CodeDocument::Iterator& source) override;
    CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

class LogComponent : public Component, public Timer, public Button::Listener
{
public:
    LogComponent();
    ~LogComponent() override;

    void paint(Graphics& g) override;
    void resized() override;

    CodeEditorComponent& editor() { return *textEditor; }
    // Brings the view up to the log's buffer (the timer's work, every 250 ms).
    void refresh();
    // The file the save offers first: "zizuza 2.25 YYMMDD HHMMSS.log" in the documents folder.
    static File defaultSaveFile(const Time& now);

private:
    CodeDocument document;
    LogColourScheme colourScheme;
    std::unique_ptr<TextButton> closeButton;
    std::unique_ptr<TextButton> saveButton;
    std::unique_ptr<TextButton> clearButton;
    std::unique_ptr<TextButton> copyButton;
    std::unique_ptr<CodeEditorComponent> textEditor;
    int lastCount = 0;
    // The buffer text the document holds, in UTF-8.
    std::string shownText;

    bool updateInPlace(const std::string& text, int addedLines);

    void saveToFile();

public:
    void timerCallback() override { refresh(); }
    void buttonClicked(Button* button) override;
};
} // namespace juce

class LogWindow : public juce::DocumentWindow
{
public:
    LogWindow();
    ~LogWindow() override;

    void closeButtonPressed() override;

    // The open window, or null.
    static LogWindow* current();

private:
    std::unique_ptr<WindowStateRestore> openingPlace;
};
