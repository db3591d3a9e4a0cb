#pragma once
// One blend of the devices' results: gathers every render thread's group, sorts the results by
// pass, sums their weights and speeds, checks that the images of one pass fit together and
// blends each pass into the render target's group. It lives for one blend, so device results
// are not kept alive beyond it.

#include <cstdint>
#include <map>
#include <vector>

#include "render/RenderResultGroup.h"

class RenderResultCollector
{
public:
    void addGroup(const RenderResultGroup& group);
    // False with both totals 0 when no result of the pass was collected.
    bool passTotals(RenderPassId pass, float& totalWeight, float& totalSamplesPerSecond) const;
    // Every result of a pass must match the pass's first one; each mismatching pass is reported.
    bool isConsistent() const;
    // One blended result per collected pass into the destination; the collected references go.
    void blendInto(RenderResultGroup& destination);

    bool empty() const { return entries.empty(); }
    float maxBlendedWeight() const { return largestWeight; }
    uint64_t changeLevel() const { return firstChangeLevel; }

private:
    struct Entry
    {
        float totalWeight = 0.0f;
        float totalSamplesPerSecond = 0.0f;
        std::vector<RefPtr<RenderResult>> results;
    };

    std::map<RenderPassId, Entry> entries;
    float largestWeight = 0.0f;
    uint64_t firstChangeLevel = 0;
};
