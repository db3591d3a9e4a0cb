#include "ui/ZizuzaFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/FileName.h"
#include "app/ZizuzaApp.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"

namespace {

bool useNativeDialog()
{
    Node* local = zizuzaApp().localPreferences();
    const AttributeValue* value = local != nullptr ? local->attributes().find(A_USE_NATIVE_FILE_DIALOG) : nullptr;
    return value == nullptr || value->getBool();
}

juce::FileChooser makeChooser(const std::string& title, const FileName& start, const std::string& wildcards)
{
    const juce::File location = start.isAbsolute() ? start.toJuceFile() : juce::File();
    return juce::FileChooser(juce::String(title), location, juce::String(wildcards), useNativeDialog());
}

bool answer(bool accepted, const juce::FileChooser& chooser, std::string& chosen)
{
    if (accepted)
        chosen = chooser.getResult().getFullPathName().toStdString();
    return accepted;
}

} // namespace

bool ZizuzaFileChooser::chooseFileToOpen(const std::string& title, const FileName& start,
                                         const std::string& wildcards, std::string& chosen)
{
    juce::FileChooser chooser = makeChooser(title, start, wildcards);
    return answer(chooser.browseForFileToOpen(nullptr), chooser, chosen);
}

bool ZizuzaFileChooser::chooseFileToSave(const std::string& title, const FileName& start,
                                         const std::string& wildcards, std::string& chosen)
{
    juce::FileChooser chooser = makeChooser(title, start, wildcards);
    return answer(chooser.browseForFileToSave(true), chooser, chosen);
}

bool ZizuzaFileChooser::chooseDirectory(const std::string& title, const FileName& start, std::string& chosen)
{
    juce::FileChooser chooser = makeChooser(title, start, std::string());
    return answer(chooser.browseForDirectory(), chooser, chosen);
}

void ZizuzaFileChooser::showAlert(const std::string& title, const std::string& text)
{
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::NoIcon, juce::String(title), juce::String(text));
}
