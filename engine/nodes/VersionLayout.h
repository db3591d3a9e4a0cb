#pragma once
// The view of a set of attribute or pin infos at one engine version: the infos valid in that
// version in the set's order (the position is the index items use), with lookups by id (the
// first of a repeated id wins) and by readable name (the last wins). Built once per version.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "nodes/EngineVersion.h"
#include "nodes/IdIndexTable.h"
#include "nodes/NameIndexMap.h"

template <typename Info, typename Owner>
class VersionLayout
{
public:
    static constexpr uint32_t notFound = IdIndexTable::notFound;
    static_assert(NameIndexMap::notFound == IdIndexTable::notFound, "one answer for a missing attribute");
    using NameOf = const char* (*)(const Info&);

    VersionLayout(const Owner* ownerSet, std::vector<const Info*> validInfos, bool differsFromCurrentVersion,
                  NameOf nameOf)
        : owner(ownerSet), infos(std::move(validInfos)), differs(differsFromCurrentVersion)
    {
        std::vector<int32_t> ids;
        std::vector<const char*> readableNames;
        ids.reserve(infos.size());
        readableNames.reserve(infos.size());
        for (const Info* info : infos)
        {
            ids.push_back(info->id);
            readableNames.push_back(nameOf(*info));
        }
        idTable.build(ids);
        names.build(readableNames);
    }

    const Owner* set() const { return owner; }
    uint32_t count() const { return uint32_t(infos.size()); }
    const Info* info(uint32_t index) const { return infos[index]; }
    // Some info of the set is valid in exactly one of this version and the current one.
    bool differsFromCurrent() const { return differs; }
    uint32_t findIndex(int32_t id) const { return idTable.find(id); }
    uint32_t findIndexByName(const char* name) const { return names.find(name); }
    const IdIndexTable& idIndex() const { return idTable; }

private:
    const Owner* owner;
    std::vector<const Info*> infos;
    bool differs;
    IdIndexTable idTable;
    NameIndexMap names;
};

// Node types are shared by every thread that creates items (render threads build their preview
// scenes), so the caches of all owners are guarded by one lock. Layouts are never removed, so a
// pointer handed out stays valid without it.
inline std::mutex& versionLayoutCacheLock()
{
    static std::mutex lock;
    return lock;
}

// The owner's layout for the version: from the cache, or built from the infos and kept there.
template <class Layout, class Owner, class Info>
const Layout* cachedVersionLayout(std::unordered_map<uint32_t, std::unique_ptr<Layout>>& cache, const Owner* owner,
                                  const Info* infos, uint32_t count, uint32_t version)
{
    const std::lock_guard<std::mutex> guard(versionLayoutCacheLock());
    const auto cached = cache.find(version);
    if (cached != cache.end())
        return cached->second.get();
    std::vector<const Info*> valid;
    bool differs = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool inVersion = infos[i].existsInVersion(version);
        if (inVersion)
            valid.push_back(&infos[i]);
        differs = differs || inVersion != infos[i].existsInVersion(currentEngineVersion);
    }
    return cache.emplace(version, std::make_unique<Layout>(owner, std::move(valid), differs)).first->second.get();
}
