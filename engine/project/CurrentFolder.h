#pragma once
// Names a user gives on a command line or through a client are relative to the process's current
// folder, as a shell user expects; the engine itself works only with absolute names.

#include "base/FileName.h"

// The name itself when it is absolute or empty; otherwise the name below the current folder
// (as it stands, when the current folder cannot be read).
FileName absoluteFromCurrentFolder(const FileName& name);
