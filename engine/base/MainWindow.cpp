#include "base/MainWindow.h"

#include <atomic>

namespace mainWindowDetail
{
std::atomic<MainWindow*> registered{nullptr};
} // namespace mainWindowDetail

MainWindow* mainWindow()
{
    return mainWindowDetail::registered.load();
}

void setMainWindow(MainWindow* window)
{
    mainWindowDetail::registered.store(window);
}
