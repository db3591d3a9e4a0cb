// The window calls of the exported interface. Each hands its work to the message thread and
// waits; none can hang: after the stop (no message manager) and without a display it writes an
// error line and returns at once, and a message thread that does not take the call within the
// message thread call's bound gives it up, with an error line.
#include "api/ApiWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

#include "api/ApiItemAccess.h"
#include "api/ApiMessageThread.h"
#include "api/ApiRootNodeGraphAccess.h"
#include "api/zizuza.h"
#include "base/Log.h"
#include "base/ToolkitDisplay.h"
#include "nodes/RootNodeGraph.h"

namespace apiWindowsDetail
{
std::atomic<const ApiWindowCalls*> registeredCalls{nullptr};
std::atomic<bool> graphWindowOpen{false};

// Message thread only: a window is what connects the library to the display.
bool displayAvailable()
{
    return toolkitDisplay::connect() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The calls on the message thread, or null after the error line.
const ApiWindowCalls* callsFor(const char* what)
{
    const ApiWindowCalls* calls = registeredCalls.load();
    if (calls == nullptr)
        Log::error("Can't %s: the library's windows are not available", what);
    else if (!displayAvailable())
    {
        Log::error("Can't %s: no display", what);
        return nullptr;
    }
    return calls;
}

void closeNodeGraphWindowHere()
{
    if (const ApiWindowCalls* calls = registeredCalls.load(); calls != nullptr && graphWindowOpen.load())
        calls->closeNodeGraphWindow();
}
} // namespace apiWindowsDetail

using namespace apiWindowsDetail;

void setApiWindowCalls(const ApiWindowCalls* calls)
{
    registeredCalls.store(calls);
}

namespace apiMessageThread
{
void runWindowWork(const char* what, const std::function<void()>& work)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        Log::error("Can't %s: the library is not running", what);
        return;
    }
    if (!messageThreadCall::call(work, messageThreadCall::WithoutMessageManager::refuse))
        Log::error("Can't %s: the message thread did not take the call within %d ms", what,
                   messageThreadCall::waitLimitMilliseconds());
}
} // namespace apiMessageThread

namespace apiWindows
{
bool nodeGraphWindowOpen()
{
    return graphWindowOpen.load();
}

void closeProjectWindows()
{
    if (graphWindowOpen.load())
        apiMessageThread::runWindowWork("close the node graph window", closeNodeGraphWindowHere);
    if (registeredCalls.load() != nullptr)
        Zizuza::ApiRootNodeGraph::closeDbWindow(false);
}
} // namespace apiWindows

namespace Zizuza
{
void ApiNodeGraph::showWindow(bool unfold)
{
    // One window at a time: a second call returns at once, whichever thread it comes from.
    if (graphWindowOpen.load())
        return;
    NodeItem* item = &apiItemAccess::itemOf(this);
    constexpr const char* what = "show the node graph window";
    apiMessageThread::runWindowWork(what, [item, unfold] {
        const ApiWindowCalls* calls = callsFor(what);
        if (calls == nullptr || graphWindowOpen.exchange(true))
            return;
        calls->runNodeGraphWindow(*item, unfold);
        graphWindowOpen.store(false);
    });
}

void ApiNodeGraph::closeWindow()
{
    if (graphWindowOpen.load())
        apiMessageThread::runWindowWork("close the node graph window", closeNodeGraphWindowHere);
}

void ApiRootNodeGraph::showDbWindow(void (*callback)(void*, bool), void* userData, bool flag)
{
    const RootNodeGraph* root = apiRootOf(this);
    const int rootId = root != nullptr ? root->id() : -1;
    constexpr const char* what = "show the material database window";
    apiMessageThread::runWindowWork(what, [=] {
        if (const ApiWindowCalls* calls = callsFor(what))
            calls->showDbWindow(rootId, callback, userData, flag);
    });
}

void ApiRootNodeGraph::closeDbWindow(bool destroy)
{
    apiMessageThread::runWindowWork("close the material database window", [destroy] {
        // Without a display no window was ever made: nothing to close.
        if (const ApiWindowCalls* calls = registeredCalls.load())
            calls->closeDbWindow(destroy);
    });
}

void ApiLogManager::openZizuzaLogWindow()
{
    constexpr const char* what = "open the log window";
    apiMessageThread::runWindowWork(what, [] {
        if (const ApiWindowCalls* calls = callsFor(what))
            calls->showLogWindow();
    });
}
} // namespace Zizuza
