#include "ui/ZizuzaFileChooser.h"

#include "app/ZizuzaApp.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"

ZizuzaFileChooser::ZizuzaFileChooser(const juce::String& title, const juce::File& initialFileOrDirectory,
                                     const juce::String& filePatterns)
    : juce::FileChooser(title, initialFileOrDirectory, filePatterns, useNativeFileDialog())
{
}

bool ZizuzaFileChooser::useNativeFileDialog()
{
    const Node* local = zizuzaApp().isStarted() ? zizuzaApp().localPreferences() : nullptr;
    const AttributeValue* value = local != nullptr ? local->attributes().find(A_USE_NATIVE_FILE_DIALOG) : nullptr;
    return value == nullptr || value->getBool();
}
