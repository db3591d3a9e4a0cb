#pragma once
// Bookkeeping of material and texture preview renders: which items have a preview job and the
// render settings each preview uses. The application creates it at start and deletes it at stop;
// the jobs themselves come with the preview renderer.

#include <map>
#include <mutex>

class NodeItem;

class PreviewJobManager
{
public:
    PreviewJobManager() = default;
    PreviewJobManager(const PreviewJobManager&) = delete;
    PreviewJobManager& operator=(const PreviewJobManager&) = delete;

    // How many preview jobs are waiting or running.
    size_t pendingJobCount() const;

private:
    mutable std::mutex lock;
    std::map<int32_t, const NodeItem*> jobsByItemId;
};
