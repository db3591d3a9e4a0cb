#pragma once
// The render-cloud client's manager: its job pool (one thread) runs the cloud requests, and the
// pool for asset uploads exists only while an upload runs. The application creates it at start
// and deletes it at stop; deleting it stops both pools.

#include <memory>

namespace juce { class ThreadPool; }

class RenderCloudManager
{
public:
    RenderCloudManager();
    ~RenderCloudManager();
    RenderCloudManager(const RenderCloudManager&) = delete;
    RenderCloudManager& operator=(const RenderCloudManager&) = delete;

    juce::ThreadPool& jobPool() { return *jobs; }
    // Null while no upload runs.
    juce::ThreadPool* uploadPool() const { return uploads.get(); }

private:
    std::unique_ptr<juce::ThreadPool> jobs;
    std::unique_ptr<juce::ThreadPool> uploads;
};
