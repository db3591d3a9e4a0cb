// Documents saved by an older plug-in: the parameters whose meaning or unit changed since are
// rewritten once. Only current values change; animation tracks stay as they are.
#pragma once

#include "c4d.h"

// Rewrites what changed its meaning since the plug-in version that saved the document: tags,
// displacement shaders, materials and the video-post settings of that document.
void doVersionConvertion(BaseDocument* doc, Int32 version);
