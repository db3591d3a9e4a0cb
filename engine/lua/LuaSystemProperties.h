#pragma once
// Read-only tables that describe the machine to scripts. The module functions gather the values
// and pass them in; built with placeholders the same classes are the documentation of their
// tables. A null text becomes the empty text.

#include "lua/LuaProperties.h"

class LuaSystemInfoProperties : public LuaProperties
{
public:
    LuaSystemInfoProperties(const char* version, int versionNumber, const char* os, const char* cpuVendor,
                            const char* cpuModel, int cpuClockMHz, int cpuNbCores);
};
