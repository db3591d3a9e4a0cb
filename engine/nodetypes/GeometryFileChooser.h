#pragma once
// The file choosers of the geometry node types: the title with the caller's suffix, the node's
// current file as the start, and the last geometry folder remembered in the preferences.

#include <string>

#include "base/FileName.h"

class NodeItem;

FileName chooseGeometryFile(const NodeItem& item, const char* title, const char* patterns,
                            const std::string& titleSuffix);
