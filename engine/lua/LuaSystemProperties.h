#pragma once
// Read-only tables that describe the machine to scripts: the system and version, the memory use
// of the render devices, one render device and the user's special folders. The module
// functions gather the values and pass them in; built with placeholders the same classes are
// the documentation of their tables. A null text becomes the empty text.

#include <cstdint>

#include "lua/LuaProperties.h"

class LuaSystemInfoProperties : public LuaProperties
{
public:
    LuaSystemInfoProperties(const char* version, int versionNumber, const char* os, const char* cpuVendor,
                            const char* cpuModel, int cpuClockMHz, int cpuNbCores);
};

class LuaMemoryUsageProperties : public LuaProperties
{
public:
    // The counts in the order the render engine reports them: displacement triangles,
    // triangles, hair segments, meshes; memory in decimal megabytes.
    LuaMemoryUsageProperties(int count1, int count2, int count3, int count4, float usedMB, float freeMB,
                             float totalMB);
};

class LuaDeviceProperties : public LuaProperties
{
public:
    // The index as the script gave it, counted from 1.
    LuaDeviceProperties(int index, const char* name, int computeModel, bool active, bool supported);
};

class LuaSpecialDirectories : public LuaProperties
{
public:
    LuaSpecialDirectories(const char* userHomeDirectory, const char* userDocumentsDirectory,
                          const char* userDesktopDirectory, const char* tempDirectory,
                          const char* currentExecutableFile, const char* userScriptDirectory);
};
