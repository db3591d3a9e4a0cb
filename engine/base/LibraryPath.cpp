#include "base/LibraryPath.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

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

std::string absoluteImagePath(const char* loaderName, const void* address)
{
    if (loaderName == nullptr || *loaderName == '\0')
        return std::string();
    if (loaderName[0] == '/')
        return loaderName;
    // The kernel names every mapping of the process by its absolute path.
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; std::getline(maps, line);)
    {
        unsigned long long low = 0, high = 0;
        int pathStart = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &low, &high, &pathStart) < 2 || pathStart == 0)
            continue;
        if (at < low || at >= high || line[size_t(pathStart)] != '/')
            continue;
        // A file replaced on the disk since it was mapped keeps its old path, marked.
        std::string path = line.substr(size_t(pathStart));
        const std::string replaced = " (deleted)";
        if (path.size() > replaced.size() && path.compare(path.size() - replaced.size(), replaced.size(), replaced) == 0)
            path.resize(path.size() - replaced.size());
        return path;
    }
    // Where the process has no such map: the name read from the folder the process started in,
    // which it has not left when it asks before it changes folders.
    char real[PATH_MAX];
    return ::realpath(loaderName, real) != nullptr ? std::string(real) : std::string();
}

FileName libraryFile()
{
    Dl_info info{};
    // Any function of this library names the library's own image.
    if (dladdr(reinterpret_cast<const void*>(&libraryFile), &info) == 0 || info.dli_fname == nullptr)
        return FileName();
    // The loader names the library as it found it: through a relative LD_LIBRARY_PATH that is a
    // name relative to the folder the process started in.
    return FileName(absoluteImagePath(info.dli_fname, reinterpret_cast<const void*>(&libraryFile)));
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
