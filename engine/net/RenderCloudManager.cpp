#include "net/RenderCloudManager.h"

#include <juce_core/juce_core.h>

namespace {
// A job still running at stop gets this long to notice before it is killed.
constexpr int stopTimeoutMilliseconds = 5000;
} // namespace

RenderCloudManager::RenderCloudManager() : jobs(std::make_unique<juce::ThreadPool>(1)) {}

RenderCloudManager::~RenderCloudManager()
{
    jobs->removeAllJobs(true, stopTimeoutMilliseconds);
    if (uploads)
        uploads->removeAllJobs(true, stopTimeoutMilliseconds);
    uploads.reset();
}
