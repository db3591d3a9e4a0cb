// Parameter ids the material conversion reads and writes: the plug-in main material's kind, and which
// materials are another firm's renderer's.
#pragma once

#include "api/zizuza.h"
#include "PluginParameterIds.h"
#include "c4d.h"


// The main material's kind for an engine material type; 0 for the types it has no kind for.
inline Int32 mainKindOf(Zizuza::NodeType type)
{
    switch (type)
    {
    case NT_MAT_DIFFUSE: return MAIN_KIND_DIFFUSE;
    case NT_MAT_GLOSSY: return MAIN_KIND_GLOSSY;
    case NT_MAT_SPECULAR: return MAIN_KIND_SPECULAR;
    default: return 0;
    }
}

// The engine kinds of the main material as bits, for the kinds an input applies to.
namespace mainKinds {

enum : unsigned { GLOSSY = 1, DIFFUSE = 2, SPECULAR = 4, ALL = 7 };

inline unsigned kindBit(Zizuza::NodeType type)
{
    switch (type)
    {
    case NT_MAT_GLOSSY: return GLOSSY;
    case NT_MAT_DIFFUSE: return DIFFUSE;
    case NT_MAT_SPECULAR: return SPECULAR;
    default: return 0;
    }
}

} // namespace mainKinds

// The materials of another firm's renderer, read through their containers.
inline bool isVrayMaterial(Int32 type)
{
    return type == 1020295 || type == 1022115 || type == 1022116 || type == 1024192;
}
