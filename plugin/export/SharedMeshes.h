#pragma once

#include <unordered_map>

#include "api/zizuza.h"
#include "core/KeptItem.h"

// The per-object pass's meshes by what they hold: objects whose arrays, material pins and
// subdivision are the same share one mesh node, each placed by its own scatter node (its
// transform, its object layer). A shared mesh goes with its last user; an edit that changes
// one user's geometry gives that user a mesh of its own.
class SharedMeshes
{
public:
    // A mesh of the digest that match accepts, with one user more; null when none.
    template <class Match>
    Zizuza::ApiNode* take(size_t digest, Match match);
    void add(size_t digest, const KeptNode& mesh);
    // One user less; true when nobody uses the mesh any more (also for a mesh not in the
    // table): the caller destroys it then.
    bool release(const KeptNode& mesh);
    size_t usersOf(const Zizuza::ApiNode* mesh) const;
    // The mesh, with the id it was kept with, is in the table.
    bool holds(const KeptNode& mesh) const;
    size_t meshCount() const { return entries.size(); }
    void clear();
    // A pass may find meshes gone that the engine or another collector deleted: the first
    // take of a pass drops them (one look at the root graph's meshes per pass).
    void beginPass() { checked = false; }

private:
    void dropDeleted();
    bool checked = false;
    struct Entry
    {
        KeptNode mesh;
        size_t digest = 0;
        size_t users = 0;
    };
    std::unordered_map<const Zizuza::ApiNode*, Entry> entries;
    std::unordered_multimap<size_t, const Zizuza::ApiNode*> byDigest;
};

template <class Match>
Zizuza::ApiNode* SharedMeshes::take(size_t digest, Match match)
{
    if (!checked)
        dropDeleted();
    const auto range = byDigest.equal_range(digest);
    for (auto it = range.first; it != range.second; ++it)
    {
        Entry& entry = entries.at(it->second);
        if (!match(entry.mesh.get()))
            continue;
        ++entry.users;
        return entry.mesh;
    }
    return nullptr;
}
