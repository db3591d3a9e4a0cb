#pragma once
// Where the engine library itself lies on disk: the log file and the resource data file sit
// beside it, whichever program loaded it.

#include "base/FileName.h"

// The loaded library image that holds the engine's code (not the host program); empty when the
// loader cannot tell.
FileName libraryFile();

// The folder that holds the library; for a library inside a bundle's "Contents/MacOS" folder,
// the folder that holds the bundle.
FileName libraryDirectory();
