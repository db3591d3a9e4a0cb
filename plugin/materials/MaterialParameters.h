// Parameter ids the material conversion reads and writes: the plug-in main material's kind, and which
// materials are another firm's renderer's.
#pragma once

#include "c4d.h"

enum : Int32 {
    MAIN_KIND = 2509,
    MAIN_KIND_DIFFUSE = 2510,
    MAIN_KIND_GLOSSY = 2511,
    MAIN_KIND_SPECULAR = 2513,
};


// The materials of another firm's renderer, read through their containers.
inline bool isVrayMaterial(Int32 type)
{
    return type == 1020295 || type == 1022115 || type == 1022116 || type == 1024192;
}
