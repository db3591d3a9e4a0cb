#pragma once
// The application's statistics of finished renders: render targets hand over the figures of each
// render worth keeping. The application makes the one instance at start and registers it here.

#include <cstdint>
#include <mutex>
#include <string>

#include "nodes/ChangeEvent.h"
#include "render/RenderStatisticsRecord.h"

// Kept for the statistics of finished renders; nothing reads them yet.
class Statistics : public NodeItemObserver
{
public:
    using RenderRecord = RenderStatisticsRecord;
    void notify(const ChangeEvent&, void*) override {}
    void addRenderRecord(const RenderRecord&) {}
    virtual ~Statistics() = default;

    // Not owned; null while the application does not run.
    static Statistics* instance();
    static void setInstance(Statistics* statistics);

private:
    std::mutex lock;
    std::string first;
    std::string second;
    uint64_t counter = 0;
};
