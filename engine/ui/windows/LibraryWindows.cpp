/*
 * Opens and closes the modal node graph window and the database window, tracking each through a
 * file-level variable. The node graph window belongs to the frame of runNodeGraphWindow, and the
 * variable lets closeNodeGraphWindow reach it from inside the modal loop. The database window is
 * owned here and survives being hidden, until it is reset or replaced.
 */
#include "ui/windows/LibraryWindows.h"

#include <memory>

#include "ui/windows/ApiDbView.h"
#include "ui/windows/ApiNodeGraphView.h"
#include "ui/windows/LogWindow.h"

namespace libraryWindowsDetail
{
ApiNodeGraphView* nodeGraphWindow = nullptr;
std::unique_ptr<ApiDbView> dbWindow;
int dbWindowRootId = 0;
} // namespace libraryWindowsDetail

using namespace libraryWindowsDetail;

void runNodeGraphWindow(NodeItem& item, bool unfold)
{
    // A call made from inside the running modal loop returns at once, with its item not shown.
    if (nodeGraphWindow != nullptr)
        return;
    auto window = std::make_unique<ApiNodeGraphView>(item, unfold);
    nodeGraphWindow = window.get();
    window->runModalLoop();
    nodeGraphWindow = nullptr;
}

void closeNodeGraphWindow()
{
    if (nodeGraphWindow == nullptr)
        return;
    // Both calls leave the window object alive; runNodeGraphWindow deletes it once its loop has
    // returned.
    nodeGraphWindow->clearContentComponent();
    nodeGraphWindow->exitModalState(0);
}

void showDbWindow(int rootGraphId, void (*callback)(void*, bool), void* userData, bool flag)
{
    if (dbWindow != nullptr && dbWindowRootId == rootGraphId)
    {
        if (!dbWindow->isVisible())
            dbWindow->setVisible(true);
        return;
    }
    if (dbWindow != nullptr && dbWindow->isVisible())
        dbWindow->closeButtonPressed();
    dbWindow.reset();
    dbWindowRootId = rootGraphId;
    dbWindow = std::make_unique<ApiDbView>(rootGraphId, callback, userData, flag);
    dbWindow->setAlwaysOnTop(true);
    dbWindow->setVisible(true);
}

void closeDbWindow(bool destroy)
{
    if (dbWindow == nullptr)
        return;
    if (dbWindow->isVisible())
        dbWindow->closeButtonPressed();
    if (destroy)
        dbWindow.reset();
}

void stopLibraryWindows()
{
    closeLogWindow();
    dbWindow.reset();
}
