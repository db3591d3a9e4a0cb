#pragma once
// The newest result per render pass, in the order the passes first arrived: a render thread
// keeps its own results in one, the render target the blended results that consumers read.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "image/RenderResult.h"

class RenderResultGroup
{
public:
    // Differences to the group's first result (change level, size, image type) are reported but
    // do not stop the result from being stored; a result of a pass already held takes its place.
    void set(const RefPtr<RenderResult>& result);
    // Keeps only the results of that change level, in their order.
    void retainChangeLevel(uint64_t changeLevel);
    void clear();

    size_t count() const { return results.size(); }
    bool empty() const { return results.empty(); }
    // Null after an error line for an index outside the group.
    RefPtr<RenderResult> at(size_t index) const;
    // Null when the group holds no result of that pass.
    RefPtr<RenderResult> find(RenderPassId pass) const;

private:
    void reindex();

    std::map<RenderPassId, size_t> indexOf;
    std::vector<RefPtr<RenderResult>> results;
};
