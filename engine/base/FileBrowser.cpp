/*
 * Routes requests for a file or folder to one process-wide callback. The convenience overloads
 * only fill a FileBrowseRequest and pass it to the general browseForFile(), the one place where
 * the callback is fetched and called.
 */
#include "base/FileBrowser.h"

#include <utility>

#include "base/ProcessHook.h"

namespace fileBrowserDetail
{
ProcessHook<FileBrowser>& hook()
{
    // Built on first use, so a browser can be installed even during static initialisation.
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
    // The call runs on this local function object, so a browser replaced while the user is
    // choosing does not pull it away.
    const FileBrowser browser = fileBrowserDetail::hook().get();
    return browser ? browser(request) : FileName();
}

FileName browseForFile(const std::string& title, const std::string& patterns, bool open, int32_t directoryPreference,
                       const FileName& initialFile)
{
    FileBrowseRequest request;
    request.title = title;
    request.patterns = patterns;
    request.open = open;
    request.directoryPreference = directoryPreference;
    request.initialFile = initialFile;
    return browseForFile(request);
}

FileName browseForDirectory(const std::string& title, int32_t directoryPreference, const FileName& initialFile)
{
    FileBrowseRequest request;
    request.title = title;
    request.directory = true;
    request.directoryPreference = directoryPreference;
    request.initialFile = initialFile;
    return browseForFile(request);
}
