#pragma once
// Where the engine library itself lies on disk: the log file and the resource data file sit
// beside it, whichever program loaded it.

#include <string>

#include "base/FileName.h"

// The loaded library image that holds the engine's code (not the host program), by its absolute
// path however the loader found it; empty when the loader cannot tell.
FileName libraryFile();

// The absolute path of the mapped file that holds the address and that the loader named so
// (relative to the folder the process started in, or absolute).
std::string absoluteImagePath(const char* loaderName, const void* address);

// The folder that holds the library; for a library inside a bundle's "Contents/MacOS" folder,
// the folder that holds the bundle.
FileName libraryDirectory();

// The folder the running application took its resource data and settings from: the library's
// own or the one a program chose. The application sets it at start; empty before the first.
FileName applicationDirectory();
void setApplicationDirectory(const FileName& directory);
