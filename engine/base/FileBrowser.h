#pragma once
// Asking the user for a file or a folder. The application installs its choosers when it starts;
// a library without the application (or a test) installs its own answer or none, and then
// nothing is chosen.

#include <cstdint>
#include <functional>
#include <string>

#include "base/FileName.h"

struct FileBrowseRequest
{
    std::string title;
    // ";"-separated wildcards such as "*.png;*.exr"; empty for any file.
    std::string patterns;
    bool open = true;
    // Id of the application preference that remembers the last directory of this kind of file.
    int32_t directoryPreference = 0;
    FileName initialFile;
    // A folder instead of a file; patterns and open are then not used.
    bool directory = false;
};

using FileBrowser = std::function<FileName(const FileBrowseRequest&)>;

// Replaces the installed browser; an empty one removes it.
void setFileBrowser(FileBrowser browser);
// The chosen file or folder, or an empty name when the user cancels or no browser is installed.
FileName browseForFile(const FileBrowseRequest& request);
FileName browseForFile(const std::string& title, const std::string& patterns, bool open, int32_t directoryPreference,
                       const FileName& initialFile);
FileName browseForDirectory(const std::string& title, int32_t directoryPreference, const FileName& initialFile);
