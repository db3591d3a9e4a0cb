#include "base/LibraryPath.h"

#include <dlfcn.h>

FileName libraryFile()
{
    Dl_info info{};
    // Any function of this library names the library's own image.
    if (dladdr(reinterpret_cast<const void*>(&libraryFile), &info) == 0 || info.dli_fname == nullptr)
        return FileName();
    return FileName(info.dli_fname);
}

FileName libraryDirectory()
{
    FileName directory = libraryFile().parentDirectory();
    const FileName contents = directory.parentDirectory();
    if (equalsIgnoringCase(directory.fileName(), "MacOS") && equalsIgnoringCase(contents.fileName(), "Contents"))
        return contents.parentDirectory().parentDirectory();
    return directory;
}
