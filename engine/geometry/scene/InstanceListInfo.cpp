/*
 * Keeps the distinct geometries of a compile in a vector sorted by geometry id and finds them by
 * binary search. The table can be filled in one go with assign or entry by entry with operator[];
 * both leave it sorted, which the lookups rely on.
 */
#include "geometry/scene/InstanceListInfo.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "geometry/scene/TriangleMesh.h"

// Defined here, where TriangleMesh is a complete type, since the header only forward-declares what
// the RefPtr member holds.
MeshInstanceEntry::MeshInstanceEntry() = default;
MeshInstanceEntry::~MeshInstanceEntry() = default;

namespace
{
// Gives the first item whose id is not below geometryId, which is also where a new one belongs;
// callers must still compare the id.
template <typename Items>
auto lowerBound(Items& items, int32_t geometryId)
{
    return std::lower_bound(items.begin(), items.end(), geometryId,
                            [](const MeshTable::value_type& item, int32_t id) { return item.first.geometryId() < id; });
}
} // namespace

MeshTable::iterator MeshTable::find(const MeshGeometryKey& key)
{
    const auto found = lowerBound(items, key.geometryId());
    return found != items.end() && found->first.geometryId() == key.geometryId() ? found : items.end();
}

MeshTable::const_iterator MeshTable::find(const MeshGeometryKey& key) const
{
    const auto found = lowerBound(items, key.geometryId());
    return found != items.end() && found->first.geometryId() == key.geometryId() ? found : items.end();
}

MeshInstanceEntry& MeshTable::at(const MeshGeometryKey& key)
{
    const iterator found = find(key);
    if (found == items.end())
        throw std::out_of_range("MeshTable::at: no entry of this geometry");
    return found->second;
}

MeshInstanceEntry& MeshTable::operator[](const MeshGeometryKey& key)
{
    const auto place = lowerBound(items, key.geometryId());
    if (place != items.end() && place->first.geometryId() == key.geometryId())
        return place->second;
    return items.insert(place, value_type(key, MeshInstanceEntry()))->second;
}

// Sorts indices rather than entries, then moves each entry once. Ids 7, 3, 5 give order 1, 2, 0
// and placeOf 2, 0, 1. The entries in reached are left moved-from.
void MeshTable::assign(std::vector<Reached>& reached, std::vector<uint32_t>& placeOf)
{
    std::vector<uint32_t> order(reached.size());
    std::iota(order.begin(), order.end(), 0u);
    // Mostly in order already: the shared table made the entries as the scene reached them.
    const auto idOf = [&](uint32_t i) { return reached[i].key->geometryId(); };
    if (!std::is_sorted(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return idOf(a) < idOf(b); }))
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return idOf(a) < idOf(b); });
    std::vector<value_type> ordered;
    ordered.reserve(reached.size());
    placeOf.assign(reached.size(), 0);
    for (uint32_t i : order)
    {
        placeOf[i] = uint32_t(ordered.size());
        ordered.emplace_back(*reached[i].key, std::move(reached[i].entry));
    }
    items.swap(ordered);
}

InstanceListInfo::InstanceListInfo() = default;

InstanceListInfo::~InstanceListInfo()
{
    // The records point into the table, so the table goes first.
    meshes.clear();
    instances.clear();
}

void InstanceListInfo::clear()
{
    instances.clear();
    meshes.clear();
    // Reset with the lists, since the flag describes the instance just dropped.
    singleMesh = false;
}
