#pragma once
// The toolkit's file dialogs behind the application's file choosers: each dialog is a
// ZizuzaFileChooser, so the local preference picks the system's dialog or the toolkit's own.

#include "base/FileDialogs.h"

class ToolkitFileDialogs : public FileDialogs
{
public:
    bool chooseFileToOpen(const std::string& title, const FileName& start, const std::string& wildcards,
                          std::string& chosen) override;
    bool chooseFileToSave(const std::string& title, const FileName& start, const std::string& wildcards,
                          std::string& chosen) override;
    bool chooseDirectory(const std::string& title, const FileName& start, std::string& chosen) override;
    void showAlert(const std::string& title, const std::string& text) override;
};
