/*
 * Shows a file chooser set up from the properties and writes the chosen paths back. show launches
 * the chooser asynchronously and waits in waitUntil until the callback has stored its answer or
 * something else ends the wait. The properties are written only after that, when the chooser is
 * gone.
 */
#include "lua/gui/LuaFileDialogProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/ZizuzaFileChooser.h"

namespace {

// A path that is not absolute names no place the chooser can start from (the toolkit refuses
// relative paths): it starts at its default place then.
juce::File startOf(const juce::String& path)
{
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

// Shared with the chooser's callback, which a chooser closed for a callback error may still call.
struct FileOutcome
{
    bool done = false;
    juce::Array<juce::File> chosen;
};

} // namespace

LuaFileDialogProperties::LuaFileDialogProperties()
{
    // toStdString yields UTF-8, the encoding text() decodes when show reads the path back.
    const std::string home =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
    add("path", Property(true, "Initial path where the file dialogs opens.", LuaValue(home), false));
    add("wildcards", Property(true,
                              "List of file wildcards, only files that match these wildcards will be visible (e.g. "
                              "*.lua; *.cpp). Multiple patterns can be separated with semicolons.",
                              LuaValue("*"), false));
    add("result", Property(true,
                           "Absolute path of the selected file or directory, empty string when the user cancelled "
                           "the dialog.",
                           LuaValue(""), false));
    add("save", Property(true, "True to show a file save dialog, false for an open dialog or directory browse dialog.",
                         LuaValue(true), false));
    add("browseDirectory",
        Property(true, "True when a file-dialog should only select directories.", LuaValue(false), false));
    add("multiFile",
        Property(true, "True when a file-dialog should be able to select multiple files.", LuaValue(false), false));
    // An empty array has no element to show its type, so STRING is given explicitly.
    add("multiResult", Property(true, "Contains a table of file names if multiple file selecting is enabled.",
                                LuaValueArray(0, LuaValue::STRING), false));
}

// The order of the tests sets the precedence: save wins over multiFile, and multiFile over
// browseDirectory. A script that wants to open something has to set save to false, since it
// defaults to true.
int LuaFileDialogProperties::chooserFlags() const
{
    using Browser = juce::FileBrowserComponent;
    if (get("save").value().getBool())
        return Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting;
    if (get("multiFile").value().getBool())
        return Browser::openMode | Browser::canSelectFiles | Browser::canSelectMultipleItems;
    if (get("browseDirectory").value().getBool())
        return Browser::openMode | Browser::canSelectDirectories;
    return Browser::openMode | Browser::canSelectFiles;
}

// The chooser's own modal loop cannot be left for a callback error, so the wait is ours.
void LuaFileDialogProperties::show(LuaApiContext* context)
{
    auto outcome = std::make_shared<FileOutcome>();
    {
        // The inner block ends the chooser's life as soon as the wait is over, also when a
        // callback error ended it before an answer came.
        ZizuzaFileChooser chooser(text("title"), startOf(text("path")),
                                  text("wildcards"));
        chooser.launchAsync(chooserFlags(), [outcome](const juce::FileChooser& closed) {
            outcome->chosen = closed.getResults();
            outcome->done = true;
        });
        // Passes a reference into the shared outcome, which the local pointer keeps alive for the
        // whole wait.
        waitUntil(context, outcome->done);
    }
    // Not done means the wait was cut short; done with an empty list means the user cancelled.
    // Both leave the properties as the script passed them.
    if (!outcome->done || outcome->chosen.isEmpty())
        return;
    // Just one of the two properties is written. A multi-file choice of a single file gives a
    // multiResult of length 1 and leaves result alone.
    if (get("multiFile").value().getBool())
    {
        std::vector<std::string> paths;
        for (const juce::File& file : outcome->chosen)
            paths.push_back(file.getFullPathName().toStdString());
        get("multiResult").setArrayValue(LuaValueArray(paths));
    }
    else
        get("result").setValue(LuaValue(outcome->chosen.getFirst().getFullPathName().toStdString()));
}
