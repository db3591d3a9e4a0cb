#include "base/LibraryPath.h"

#include <dlfcn.h>

#include <mutex>

namespace libraryPathDetail
{
struct ChosenDirectory
{
    std::mutex mutex;
    FileName directory;
};

ChosenDirectory& chosen()
{
    static ChosenDirectory value;
    return value;
}
} // namespace libraryPathDetail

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

FileName applicationDirectory()
{
    libraryPathDetail::ChosenDirectory& chosen = libraryPathDetail::chosen();
    std::lock_guard<std::mutex> guard(chosen.mutex);
    return chosen.directory;
}

void setApplicationDirectory(const FileName& directory)
{
    libraryPathDetail::ChosenDirectory& chosen = libraryPathDetail::chosen();
    std::lock_guard<std::mutex> guard(chosen.mutex);
    chosen.directory = directory;
}
