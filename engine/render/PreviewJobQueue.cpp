/*
 * Keeps the one queue of the process in an atomic pointer, so threads can look it up while another
 * installs or removes it.
 */
#include "render/PreviewJobQueue.h"

#include <atomic>

namespace previewJobQueueDetail {
std::atomic<PreviewJobQueue*> installedQueue{nullptr};
} // namespace previewJobQueueDetail

PreviewJobQueue* PreviewJobQueue::installed()
{
    return previewJobQueueDetail::installedQueue.load();
}

void PreviewJobQueue::install(PreviewJobQueue* queue)
{
    previewJobQueueDetail::installedQueue.store(queue);
}

void PreviewJobQueue::uninstall(PreviewJobQueue* queue)
{
    // If another queue is installed, it stays; the failed exchange writes only to the local
    // parameter.
    previewJobQueueDetail::installedQueue.compare_exchange_strong(queue, nullptr);
}
