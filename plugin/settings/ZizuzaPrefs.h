// The plug-in's page in the host's preferences window. The preferences themselves are edited in
// the settings dialog; the page only names the plug-in there.
#pragma once

#include "c4d.h"

enum : Int32 { ID_ZIZUZA_PREFS = 1035356 };

class ZizuzaPrefs : public NodeData
{
public:
    static NodeData* Alloc() { return new ZizuzaPrefs(); }
};

// True whatever the host answers.
Bool RegisterZizuzaPrefs();
