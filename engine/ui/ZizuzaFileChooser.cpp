#include "ui/ZizuzaFileChooser.h"

#include "nodes/ApplicationSettings.h"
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
    const Node* local = applicationSettingsGraph() != nullptr ? localPreferencesNode() : nullptr;
    const AttributeValue* value = local != nullptr ? local->attributes().find(A_USE_NATIVE_FILE_DIALOG) : nullptr;
    return value == nullptr || value->getBool();
}
