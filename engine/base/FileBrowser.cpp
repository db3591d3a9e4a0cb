#include "base/FileBrowser.h"

#include <utility>

#include "base/ProcessHook.h"

namespace fileBrowserDetail
{
ProcessHook<FileBrowser>& hook()
{
    static ProcessHook<FileBrowser> installed;
    return installed;
}
} // namespace fileBrowserDetail

void setFileBrowser(FileBrowser browser)
{
    fileBrowserDetail::hook().set(std::move(browser));
}

FileName browseForFile(const FileBrowseRequest& request)
{
    const FileBrowser browser = fileBrowserDetail::hook().get();
    return browser ? browser(request) : FileName();
}
