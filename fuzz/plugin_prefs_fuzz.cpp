// The plug-in's preferences record ("rvl.dat") and presets file ("presets.dat") over arbitrary
// bytes, read from the host's preferences folder as the plug-in reads them at start and when
// its presets open.
#include "FuzzHost.h"
#include "core/MyPrefs.h"

namespace pluginPrefsFuzz
{
void writePrefsFile(const char* name, const uint8_t* bytes, size_t size)
{
    const Filename path = GeGetC4DPath(C4D_PATH_PREFS) + Filename(name);
    std::ofstream(path.GetString().GetStdString(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
}
} // namespace pluginPrefsFuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzSupport::startHostSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    pluginPrefsFuzz::writePrefsFile("rvl.dat", bytes, size);
    pluginPrefsFuzz::writePrefsFile("presets.dat", bytes, size);
    MyPrefs prefs;
    readMyPrefs(&prefs);
    GeDynamicArray<BaseContainer> presets;
    readPresets(presets);
    return 0;
}
