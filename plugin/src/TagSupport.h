// What the plug-in's tags share: registration with an icon of the plug-in's "res" folder.
#pragma once

#include "c4d.h"

// RegisterTagPlugin with the label of the string table, disk level 0 and the icon (loaded for
// the call; the host keeps a copy). The host's answer.
Bool registerTagWithIcon(Int32 id, Int32 labelId, Int32 info, DataAllocator* alloc, const char* description, const char* icon);
