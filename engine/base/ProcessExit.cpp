#include "base/ProcessExit.h"

#include <atomic>
#include <cstdlib>

namespace processExitDetail
{
std::atomic<void (*)()> stopAtExit{nullptr};

// The latest registration runs first and takes the stop; the others find none.
void runStop()
{
    if (void (*stop)() = stopAtExit.exchange(nullptr))
        stop();
}
} // namespace processExitDetail

void processExit::setStop(void (*stop)())
{
    processExitDetail::stopAtExit = stop;
    rearm();
}

void processExit::rearm()
{
    if (processExitDetail::stopAtExit.load() != nullptr)
        std::atexit(processExitDetail::runStop);
}
