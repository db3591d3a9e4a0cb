/*
 * Keeps each id twice, in members for the membership test and in order for the sequence, so insert
 * and erase must change both together. The set operations walk the first set and ask the second,
 * which gives the result the first one's order.
 */
#include "image/RenderPassIdSet.h"

#include <algorithm>

#include "base/Log.h"

bool RenderPassIdSet::insert(RenderPassId id)
{
    if (!members.insert(id).second)
        return false;
    order.push_back(id);
    return true;
}

void RenderPassIdSet::insertAll(const RenderPassId* ids, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        insert(ids[i]);
}

bool RenderPassIdSet::erase(RenderPassId id)
{
    if (members.erase(id) == 0)
        return false;
    // The search cannot miss, as the id was in members a moment ago; erasing at end() would be
    // undefined.
    order.erase(std::find(order.begin(), order.end(), id));
    return true;
}

RenderPassIdSet RenderPassIdSet::intersection(const RenderPassIdSet& a, const RenderPassIdSet& b)
{
    RenderPassIdSet result;
    for (RenderPassId id : a)
        if (b.contains(id))
            result.insert(id);
    return result;
}

RenderPassIdSet RenderPassIdSet::difference(const RenderPassIdSet& a, const RenderPassIdSet& b)
{
    RenderPassIdSet result;
    for (RenderPassId id : a)
        if (!b.contains(id))
            result.insert(id);
    return result;
}

bool RenderPassIdSet::isSubsetOf(const RenderPassIdSet& a, const RenderPassIdSet& b)
{
    return std::all_of(a.begin(), a.end(), [&b](RenderPassId id) { return b.contains(id); });
}

void RenderPassIdSet::dump() const
{
    const char* const rule = "+-----+-------------------------+";
    Log::info("%s", rule);
    Log::info("| idx | render pass             |");
    Log::info("%s", rule);
    // Names are padded to 25 characters, not cut: a longer one pushes the border out.
    for (size_t i = 0; i < order.size(); ++i)
        Log::info("|%5u|%25s|", unsigned(i), renderPassName(order[i]));
    Log::info("%s", rule);
}
