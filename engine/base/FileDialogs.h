#pragma once
// The dialogs behind the application's file choosers. The user interface registers the
// toolkit's dialogs at start; tests register their own. Without any, every dialog counts as
// cancelled.

#include <string>

class FileName;

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;

    // Each gives false when the user cancels, else the chosen path in chosen. start may be
    // relative (empty), then the dialog picks its default location.
    virtual bool chooseFileToOpen(const std::string& title, const FileName& start, const std::string& wildcards,
                                  std::string& chosen) = 0;
    // Warns before an existing file is overwritten.
    virtual bool chooseFileToSave(const std::string& title, const FileName& start, const std::string& wildcards,
                                  std::string& chosen) = 0;
    virtual bool chooseDirectory(const std::string& title, const FileName& start, std::string& chosen) = 0;
    // A modal alert without icon; shown whatever the message mode.
    virtual void showAlert(const std::string& title, const std::string& text) = 0;
};

// Not owned; null removes the dialogs.
void setFileDialogs(FileDialogs* dialogs);
FileDialogs* fileDialogs();

// Replaces the name by its nearest existing ancestor (the empty relative name when none).
void nearestExistingPath(FileName& name);
