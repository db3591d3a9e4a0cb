/*
 * Walks folders depth first and hands the preferences flat lists of texture search folders. Each
 * walk carries a set of resolved paths, which ends loops made by links. Both refill functions
 * build a new list, replace the old one in a single step, and do nothing without preferences.
 */
#include "TextureFolders.h"

#include <filesystem>
#include <set>
#include <string>

#include "MyPrefs.h"
#include "core/PluginState.h"

namespace {

// Two spellings of one folder must compare equal, so links are resolved. A path that cannot be
// resolved stands for itself instead of throwing.
std::string canonical(const String& folder)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::canonical(folder.GetStdString(), ec);
    return ec ? folder.GetStdString() : p.string();
}

void collect(GeDynamicArray<String>& list, const String& folder, std::set<std::string>& entered)
{
    if (!entered.insert(canonical(folder)).second)
        return;
    AutoAlloc<BrowseFiles> browse;
    if (!browse)
        return;
    browse->Init(Filename(folder), BROWSEFILES_0);
    while (browse->GetNext())
    {
        if (!browse->IsDir())
            continue;
        const String child = folder + String("/") + browse->GetFilename().GetString();
        // Tested before the push, so a link to an entered folder is not listed either.
        if (entered.count(canonical(child)))
            continue;
        list.Push(child);
        collect(list, child, entered);
    }
}

} // namespace

void getSubDirs(GeDynamicArray<String>& list, const String& folder)
{
    std::set<std::string> entered;
    collect(list, folder, entered);
}

void getProjectSubDirs()
{
    if (rvlPrefs == nullptr)
        return;
    GeDynamicArray<String> list;
    const BaseDocument* doc = GetActiveDocument();
    const String folder = doc != nullptr ? doc->GetDocumentPath().GetString() : String();
    // An empty folder would make the walk start at the file system's "/tex".
    if (folder.Content())
        getSubDirs(list, folder + String("/tex"));
    // Also reached with an empty list, which clears the folders of the previous document.
    rvlPrefs->setProjectSearchDirs(list);
}

void getallSubDirs()
{
    if (rvlPrefs == nullptr)
        return;
    GeDynamicArray<String> list;
    for (Int32 i = 0; i < MyPrefs::kTexturePathCount; ++i)
    {
        const String path = rvlPrefs->texturePath(i);
        if (!path.Content())
            continue;
        list.Push(path);
        getSubDirs(list, path);
    }
    rvlPrefs->setTextureSearchDirs(list);
}
