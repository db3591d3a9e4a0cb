#include "app/FileBrowser.h"

#include <mutex>
#include <utility>

namespace fileBrowserDetail
{
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

FileBrowser& installed()
{
    static FileBrowser browser;
    return browser;
}
} // namespace fileBrowserDetail

void setFileBrowser(FileBrowser browser)
{
    std::lock_guard<std::mutex> guard(fileBrowserDetail::lock());
    fileBrowserDetail::installed() = std::move(browser);
}

FileName browseForFile(const FileBrowseRequest& request)
{
    FileBrowser browser;
    {
        std::lock_guard<std::mutex> guard(fileBrowserDetail::lock());
        browser = fileBrowserDetail::installed();
    }
    // Called outside the lock: a modal dialog runs a message loop that may ask again.
    return browser ? browser(request) : FileName();
}
