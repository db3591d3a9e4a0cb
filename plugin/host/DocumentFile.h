// Documents saved as host files of ours: every node with its container, user data, unique ids,
// branches and children, and its plug-in's own data; links among the saved nodes survive.
#pragma once

#include "Filename.h"

class BaseDocument;
class BaseThread;

enum SAVEDOCUMENTFLAGS : Int32 { SAVEDOCUMENTFLAGS_0 = 0, SAVEDOCUMENTFLAGS_DONTADDTORECENTLIST = 2 };
enum SCENEFILTER : Int32 { SCENEFILTER_0 = 0, SCENEFILTER_OBJECTS = 1, SCENEFILTER_MATERIALS = 2 };

// Stand-in choice: one format, whatever format id is given.
Bool SaveDocument(BaseDocument* doc, const Filename& name, SAVEDOCUMENTFLAGS flags, Int32 format);
// Nodes of types nobody registered are left out, with a console line; null when the file is no
// document of ours.
BaseDocument* LoadDocument(const Filename& name, SCENEFILTER loadflags, BaseThread* thread);
