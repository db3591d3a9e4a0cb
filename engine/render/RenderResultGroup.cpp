#include "render/RenderResultGroup.h"

#include <algorithm>

#include "base/Log.h"

void RenderResultGroup::set(const RefPtr<RenderResult>& result)
{
    if (!result)
        return;
    if (!results.empty())
    {
        const RenderResult& first = *results.front();
        if (first.changeLevel != result->changeLevel)
            Log::error("expected CL %llu but got CL %llu", static_cast<unsigned long long>(first.changeLevel),
                       static_cast<unsigned long long>(result->changeLevel));
        if (first.width() != result->width() || first.height() != result->height())
            Log::error("expected size %ux%u but got size %ux%u", first.width(), first.height(), result->width(),
                       result->height());
        if (first.type() != result->type())
            Log::error("expected tonemap type %d but got tonemap type %d", int(first.type()), int(result->type()));
    }
    const auto held = indexOf.find(result->renderPassId);
    if (held != indexOf.end())
    {
        results[held->second] = result;
        return;
    }
    indexOf.emplace(result->renderPassId, results.size());
    results.push_back(result);
}

void RenderResultGroup::retainChangeLevel(uint64_t changeLevel)
{
    results.erase(std::remove_if(results.begin(), results.end(),
                                 [changeLevel](const RefPtr<RenderResult>& r) { return r->changeLevel != changeLevel; }),
                  results.end());
    reindex();
}

void RenderResultGroup::reindex()
{
    indexOf.clear();
    for (size_t i = 0; i < results.size(); ++i)
        indexOf[results[i]->renderPassId] = i;
}

void RenderResultGroup::clear()
{
    results.clear();
    indexOf.clear();
}

RefPtr<RenderResult> RenderResultGroup::at(size_t index) const
{
    if (index >= results.size())
    {
        Log::error("index %zu out of bounds [%zu, %zu]", index, size_t(0), results.size());
        return nullptr;
    }
    return results[index];
}

RefPtr<RenderResult> RenderResultGroup::find(RenderPassId pass) const
{
    const auto held = indexOf.find(pass);
    return held == indexOf.end() ? nullptr : results[held->second];
}
