#include "ui/ToolkitFileDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/FileName.h"
#include "ui/ZizuzaFileChooser.h"

namespace {

juce::File location(const FileName& start)
{
    return start.isAbsolute() ? start.toJuceFile() : juce::File();
}

bool answer(bool accepted, const juce::FileChooser& chooser, std::string& chosen)
{
    if (accepted)
        chosen = chooser.getResult().getFullPathName().toStdString();
    return accepted;
}

} // namespace

bool ToolkitFileDialogs::chooseFileToOpen(const std::string& title, const FileName& start,
                                          const std::string& wildcards, std::string& chosen)
{
    ZizuzaFileChooser chooser(juce::String(title), location(start), juce::String(wildcards));
    return answer(chooser.browseForFileToOpen(nullptr), chooser, chosen);
}

bool ToolkitFileDialogs::chooseFileToSave(const std::string& title, const FileName& start,
                                          const std::string& wildcards, std::string& chosen)
{
    ZizuzaFileChooser chooser(juce::String(title), location(start), juce::String(wildcards));
    return answer(chooser.browseForFileToSave(true), chooser, chosen);
}

bool ToolkitFileDialogs::chooseDirectory(const std::string& title, const FileName& start, std::string& chosen)
{
    ZizuzaFileChooser chooser(juce::String(title), location(start), juce::String());
    return answer(chooser.browseForDirectory(), chooser, chosen);
}

void ToolkitFileDialogs::showAlert(const std::string& title, const std::string& text)
{
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::NoIcon, juce::String(title), juce::String(text));
}
