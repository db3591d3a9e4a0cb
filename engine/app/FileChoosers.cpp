// The application object's file and directory choosers.
#include <algorithm>
#include <set>
#include <vector>

#include <juce_core/juce_core.h>

#include "app/ZizuzaApp.h"
#include "base/FileDialogs.h"
#include "base/FileName.h"
#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"

namespace {

FileName remembered(const ZizuzaApp& app, int attributeId)
{
    Node* local = app.localPreferences();
    const AttributeValue* value = local != nullptr ? local->attributes().find(AttributeId(attributeId)) : nullptr;
    return value != nullptr ? FileName(value->getString()) : FileName();
}

void remember(const ZizuzaApp& app, int attributeId, const FileName& directory)
{
    Node* local = app.localPreferences();
    if (local == nullptr || local->attributes().find(AttributeId(attributeId)) == nullptr)
        return;
    AttributeValue& value = local->attributes().valueById(AttributeId(attributeId));
    value.setString(directory.toString().c_str());
    local->attributes().noteWrite(value);
    local->evaluate(false);
}

FileName documentsFolder()
{
    return FileName(
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getFullPathName().toStdString());
}

// Where a chooser opens: the caller's name, else the remembered folder, else the documents.
FileName startLocation(const ZizuzaApp& app, const FileName& initial, int attributeId, bool forDirectory)
{
    FileName start = initial.isAbsolute() ? initial : FileName();
    if (forDirectory && initial.isAbsolute() && initial.existsAsFile())
        start = initial.parentDirectory();
    nearestExistingPath(start);
    if (start.isEmpty() && attributeId != 0)
    {
        start = remembered(app, attributeId);
        nearestExistingPath(start);
        if (start.isEmpty())
            start = documentsFolder();
    }
    return start;
}

// "*.png;*.EXR" gives png and EXR, in order.
std::vector<std::string> strippedPatterns(const std::string& wildcards)
{
    std::vector<std::string> patterns;
    juce::StringArray parts;
    parts.addTokens(juce::String(wildcards), ";", "");
    for (const juce::String& part : parts)
    {
        std::string pattern = part.toStdString();
        const size_t first = pattern.find_first_not_of("*.");
        const size_t last = pattern.find_last_not_of("*.");
        patterns.push_back(first == std::string::npos ? std::string() : pattern.substr(first, last - first + 1));
    }
    return patterns;
}

std::string extensionWithoutPoint(const FileName& name)
{
    const std::string suffix = name.suffix(true);
    return suffix.empty() ? suffix : suffix.substr(1);
}

bool mayWrite(const FileName& name)
{
    return name.isAbsolute() && name.toJuceFile().hasWriteAccess();
}

} // namespace

FileName ZizuzaApp::browseForFile(const std::string& title, const std::string& wildcards, bool open, int attributeId,
                                  const FileName& initial)
{
    FileDialogs* dialogs = fileDialogs();
    if (dialogs == nullptr)
        return FileName();
    const std::vector<std::string> patterns = open ? std::vector<std::string>() : strippedPatterns(wildcards);
    std::set<std::string> allowed;
    for (const std::string& pattern : patterns)
        allowed.insert(juce::String(pattern).toLowerCase().toStdString());

    FileName start = startLocation(*this, initial, attributeId, false);
    if (open && !initial.isEmpty() && start.isAbsolute() && start != initial && start.existsAsDirectory())
        start.append(initial.leafName());

    FileName chosen;
    for (;;)
    {
        std::string path;
        if (!(open ? dialogs->chooseFileToOpen(title, start, wildcards, path)
                   : dialogs->chooseFileToSave(title, start, wildcards, path)))
            return FileName();
        chosen = FileName(path);
        if (open)
        {
            if (chosen.existsAsFile())
                break;
            dialogs->showAlert("Open File Error", "File '" + path + "' not found.");
            continue;
        }
        if (!patterns.empty() && allowed.count(extensionWithoutPoint(chosen)) == 0)
            chosen.setSuffix("." + patterns.front());
        if (mayWrite(chosen))
            break;
        dialogs->showAlert("Save File Error", "Can't open file '" + chosen.toString() +
                                                  "' for writing.\nPlease check file or directory permissions.");
    }
    if (attributeId != 0)
        remember(*this, attributeId, chosen.parentDirectory());
    return chosen;
}

FileName ZizuzaApp::browseForDirectory(const std::string& title, int attributeId, const FileName& initial)
{
    FileDialogs* dialogs = fileDialogs();
    if (dialogs == nullptr)
        return FileName();
    const FileName start = startLocation(*this, initial, attributeId, true);
    FileName chosen;
    for (;;)
    {
        std::string path;
        if (!dialogs->chooseDirectory(title, start, path))
            return FileName();
        chosen = FileName(path);
        if (mayWrite(chosen))
            break;
        dialogs->showAlert("Choose Directory Error",
                           "Can't open directory'" + path + "' for writing.\nPlease check directory permissions.");
    }
    if (attributeId != 0)
        remember(*this, attributeId, chosen.parentDirectory());
    return chosen;
}
