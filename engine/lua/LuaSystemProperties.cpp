#include "lua/LuaSystemProperties.h"

#include "lua/LuaReadOnlyEntries.h"

LuaSystemInfoProperties::LuaSystemInfoProperties(const char* version, int versionNumber, const char* os,
                                                 const char* cpuVendor, const char* cpuModel, int cpuClockMHz,
                                                 int cpuNbCores)
{
    luaAddReadOnly(*this, {
                           {"zizuzaVersion", "VazivuDodaro version.", LuaValue(version)},
                           {"zizuzaVersionNumber", "VazivuDodaro version number.", LuaValue(int32_t(versionNumber))},
                           {"os", "Operating system description.", LuaValue(os)},
                           {"cpuVendor", "CPU vendor description.", LuaValue(cpuVendor)},
                           {"cpuModel", "CPU model description.", LuaValue(cpuModel)},
                           {"cpuClockMHz", "CPU clockspeed in MHz.", LuaValue(int32_t(cpuClockMHz))},
                           {"cpuNbCores", "CPU number of cores.", LuaValue(int32_t(cpuNbCores))},
                       });
}

LuaMemoryUsageProperties::LuaMemoryUsageProperties(int count1, int count2, int count3, int count4, float usedMB,
                                                   float freeMB, float totalMB)
{
    luaAddReadOnly(*this, {
                           {"usedMemory", "The amount of used memory on the devices in MB.", LuaValue(usedMB)},
                           {"freeMemory", "The amount of free memory on the devices in MB.", LuaValue(freeMB)},
                           {"totalMemory", "The amount total amount of available memory in MB.", LuaValue(totalMB)},
                           {"displTriangleCount", "The number of triangles on the devices.", LuaValue(int32_t(count1))},
                           {"triangleCount", "The number of displacement triangles on the devices.",
                            LuaValue(int32_t(count2))},
                           {"hairCount", "The number of hair segments on the devices.", LuaValue(int32_t(count3))},
                           {"meshCount", "The number of meshes on the devices.", LuaValue(int32_t(count4))},
                       });
}

LuaDeviceProperties::LuaDeviceProperties(int index, const char* name, int computeModel, bool active, bool supported)
{
    luaAddReadOnly(*this, {
                           {"name", "Name of the device.", LuaValue(name)},
                           {"computeModel", "Cuda compute model of the device.", LuaValue(int32_t(computeModel))},
                           {"active", "true if the device is enabled for rendering.", LuaValue(active)},
                           {"index", "Index of the device.", LuaValue(int32_t(index))},
                           {"supported", "True if the device is supported by Zizuza, false otherwise.",
                            LuaValue(supported)},
                       });
}

LuaSpecialDirectories::LuaSpecialDirectories(const char* userHomeDirectory, const char* userDocumentsDirectory,
                                             const char* userDesktopDirectory, const char* tempDirectory,
                                             const char* currentExecutableFile, const char* userScriptDirectory)
{
    luaAddReadOnly(*this, {
                           {"userHomeDirectory", "Absolute path to the user's home directory.",
                            LuaValue(userHomeDirectory)},
                           {"userDocumentsDirectory", "Absolute path to the user's home directory.",
                            LuaValue(userDocumentsDirectory)},
                           {"userDesktopDirectory", "Absolute path to the user's desktop directory.",
                            LuaValue(userDesktopDirectory)},
                           {"tempDirectory", "Absolute path to the user's temporary directory.", LuaValue(tempDirectory)},
                           {"currentExecutableFile", "Absolute path to the executable file.",
                            LuaValue(currentExecutableFile)},
                           {"userScriptDirectory", "Absolute path to the user's script directory.",
                            LuaValue(userScriptDirectory)},
                       });
}
