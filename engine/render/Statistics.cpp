/*
 * Keeps one process-wide Statistics pointer in an atomic, null until set, so threads can read it
 * without a mutex.
 */
#include "render/Statistics.h"

#include <atomic>

namespace statisticsDetail
{
std::atomic<Statistics*> registered{nullptr};
} // namespace statisticsDetail

Statistics* Statistics::instance()
{
    return statisticsDetail::registered.load();
}

void Statistics::setInstance(Statistics* statistics)
{
    statisticsDetail::registered.store(statistics);
}
