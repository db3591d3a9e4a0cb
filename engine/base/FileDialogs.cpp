/*
 * Keeps one process-wide pointer to the registered dialogs, and climbs from a path to an ancestor
 * that exists.
 */
#include "base/FileDialogs.h"

#include "base/FileName.h"
#include "base/Log.h"

namespace fileDialogsDetail
{
FileDialogs*& registeredDialogs()
{
    static FileDialogs* dialogs = nullptr;
    return dialogs;
}
} // namespace fileDialogsDetail

void setFileDialogs(FileDialogs* dialogs)
{
    fileDialogsDetail::registeredDialogs() = dialogs;
}

FileDialogs* fileDialogs()
{
    return fileDialogsDetail::registeredDialogs();
}

// With only /a present, /a/b/c.png becomes /a/b and then /a. An absolute name that exists stays
// unchanged.
void nearestExistingPath(FileName& name)
{
    for (;;)
    {
        if (name.isAbsolute() && name.exists())
            return;
        if (!name.isAbsolute() && name.tokens().empty())
            return;
        if (!name.isAbsolute())
            reportError("FileName::exists() can be called only on absolute file names");
        FileName parent = name.parentDirectory();
        // A name that is its own parent, such as the root, cannot climb further; without this test
        // the loop would not end.
        if (parent == name)
        {
            name = FileName();
            return;
        }
        name = parent;
    }
}
