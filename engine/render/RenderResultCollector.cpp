#include "render/RenderResultCollector.h"

#include <algorithm>

#include "base/Log.h"

void RenderResultCollector::addGroup(const RenderResultGroup& group)
{
    for (size_t i = 0; i < group.count(); ++i)
    {
        const RefPtr<RenderResult> result = group.at(i);
        Entry& entry = entries[result->renderPassId];
        entry.totalWeight += result->weight();
        entry.totalSamplesPerSecond += result->samplesPerSecond;
        entry.results.push_back(result);
    }
    if (firstChangeLevel == 0 && !group.empty())
        firstChangeLevel = group.at(0)->changeLevel;
}

bool RenderResultCollector::passTotals(RenderPassId pass, float& totalWeight, float& totalSamplesPerSecond) const
{
    const auto found = entries.find(pass);
    totalWeight = found == entries.end() ? 0.0f : found->second.totalWeight;
    totalSamplesPerSecond = found == entries.end() ? 0.0f : found->second.totalSamplesPerSecond;
    return found != entries.end();
}

bool RenderResultCollector::isConsistent() const
{
    bool consistent = true;
    for (const auto& [pass, entry] : entries)
    {
        for (size_t i = 1; i < entry.results.size(); ++i)
        {
            if (!RenderResult::matches(*entry.results.front(), *entry.results[i]))
            {
                Log::error("image %zu doesn't match image 0 for render pass '%s'", i, renderPassName(pass));
                consistent = false;
                break;
            }
        }
    }
    return consistent;
}

void RenderResultCollector::blendInto(RenderResultGroup& destination)
{
    for (auto& [pass, entry] : entries)
    {
        RefPtr<RenderResult> blended(new RenderResult);
        std::vector<const RenderResult*> sources;
        sources.reserve(entry.results.size());
        for (const RefPtr<RenderResult>& result : entry.results)
            sources.push_back(result.get());
        const bool done = blended->blend(sources);
        entry.results.clear();
        // A pass that could not be blended keeps its previous result.
        if (!done)
            continue;
        blended->renderPassId = pass;
        destination.set(blended);
        largestWeight = std::max(largestWeight, blended->weight());
    }
}
