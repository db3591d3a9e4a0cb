#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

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
    // One entry per mesh, by its node; the entries of a digest are chained through the heads
    // table (one slot per entry at least), so a mesh costs one block of the map and two slots,
    // not a second map's block too.
    struct Entry
    {
        size_t digest = 0;
        // The next mesh of the same head slot; null at the chain's end.
        const Zizuza::ApiNode* next = nullptr;
        // The id the mesh was kept with.
        int32_t id = 0;
        uint32_t users = 0;
    };
    using Entries = std::unordered_map<const Zizuza::ApiNode*, Entry>;
    void dropDeleted();
    const Zizuza::ApiNode*& headOf(size_t digest) { return heads[digest & (heads.size() - 1)]; }
    void chain(const Zizuza::ApiNode* mesh, Entry& entry);
    void unchain(const Zizuza::ApiNode* mesh, const Entry& entry);
    Entries::iterator erase(Entries::iterator it);
    bool checked = false;
    Entries entries;
    // A power of two long, or empty while no mesh is held.
    std::vector<const Zizuza::ApiNode*> heads;
};

template <class Match>
Zizuza::ApiNode* SharedMeshes::take(size_t digest, Match match)
{
    if (!checked)
        dropDeleted();
    if (heads.empty())
        return nullptr;
    for (const Zizuza::ApiNode* mesh = headOf(digest); mesh != nullptr;)
    {
        Entry& entry = entries.at(mesh);
        Zizuza::ApiNode* node = const_cast<Zizuza::ApiNode*>(mesh);
        if (entry.digest == digest && match(node))
        {
            ++entry.users;
            return node;
        }
        mesh = entry.next;
    }
    return nullptr;
}
