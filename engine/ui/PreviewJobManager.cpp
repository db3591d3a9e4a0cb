#include "ui/PreviewJobManager.h"

size_t PreviewJobManager::pendingJobCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return jobsByItemId.size();
}
