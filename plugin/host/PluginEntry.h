// The loader entry of a plug-in. Include this header in exactly one source of the plug-in: it
// defines c4d_main, the plug-in library's one exported symbol, which hands the host's calls to
// the plug-in's PluginStart, PluginMessage and PluginEnd.
#pragma once

#include <cstdint>

#include "HostIds.h"

Bool PluginStart();
void PluginEnd();
Bool PluginMessage(Int32 id, void* data);

extern "C" __attribute__((visibility("default"))) Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3)
{
    switch (action)
    {
    case C4DMAIN_MESSAGE: return PluginMessage(Int32(reinterpret_cast<intptr_t>(p1)), p2) ? 1 : 0;
    case C4DMAIN_START: return PluginStart() ? 1 : 0;
    case C4DMAIN_END: PluginEnd(); return 1;
    default: return 0;
    }
}
