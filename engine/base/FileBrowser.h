#pragma once
// Asking the user for a file. The window layer installs the dialog when it starts; a library
// without windows (or a test) installs its own answer or none, and then nothing is chosen.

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
};

using FileBrowser = std::function<FileName(const FileBrowseRequest&)>;

// Replaces the installed browser; an empty one removes it.
void setFileBrowser(FileBrowser browser);
// The chosen file, or an empty name when the user cancels or no browser is installed.
FileName browseForFile(const FileBrowseRequest& request);
