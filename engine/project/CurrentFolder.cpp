/*
 * Puts the process's current folder in front of a relative name.
 */
#include "project/CurrentFolder.h"

#include <cstdlib>
#include <memory>

#include <unistd.h>

FileName absoluteFromCurrentFolder(const FileName& name)
{
    if (name.isAbsolute() || name.tokens().empty())
        return name;
    // With a null buffer getcwd allocates the result itself, hence free.
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder)
        return name;
    return FileName(FileName(folder.get()), name);
}
