#include "lua/LuaSystemProperties.h"

#include <cstdint>

LuaSystemInfoProperties::LuaSystemInfoProperties(const char* version, int versionNumber, const char* os,
                                                 const char* cpuVendor, const char* cpuModel, int cpuClockMHz,
                                                 int cpuNbCores)
{
    const struct
    {
        const char* key;
        const char* description;
        LuaValue value;
    } entries[] = {
        {"zizuzaVersion", "Zizuza version.", LuaValue(version)},
        {"zizuzaVersionNumber", "Zizuza version number.", LuaValue(int32_t(versionNumber))},
        {"os", "Operating system description.", LuaValue(os)},
        {"cpuVendor", "CPU vendor description.", LuaValue(cpuVendor)},
        {"cpuModel", "CPU model description.", LuaValue(cpuModel)},
        {"cpuClockMHz", "CPU clockspeed in MHz.", LuaValue(int32_t(cpuClockMHz))},
        {"cpuNbCores", "CPU number of cores.", LuaValue(int32_t(cpuNbCores))},
    };
    for (const auto& entry : entries)
        add(entry.key, Property(false, entry.description, entry.value, false));
}
