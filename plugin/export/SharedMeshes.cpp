#include "SharedMeshes.h"

#include "NodeSnapshot.h"

void SharedMeshes::chain(const Zizuza::ApiNode* mesh, Entry& entry)
{
    if (entries.size() > heads.size())
    {
        // Twice the slots, every entry chained again.
        heads.assign(std::max<size_t>(16, heads.size() * 2), nullptr);
        for (auto& [held, other] : entries)
            if (held != mesh)
            {
                const Zizuza::ApiNode*& head = headOf(other.digest);
                other.next = head;
                head = held;
            }
    }
    const Zizuza::ApiNode*& head = headOf(entry.digest);
    entry.next = head;
    head = mesh;
}

void SharedMeshes::unchain(const Zizuza::ApiNode* mesh, const Entry& entry)
{
    for (const Zizuza::ApiNode** link = &headOf(entry.digest); *link != nullptr; link = &entries.at(*link).next)
        if (*link == mesh)
        {
            *link = entry.next;
            return;
        }
}

SharedMeshes::Entries::iterator SharedMeshes::erase(Entries::iterator it)
{
    unchain(it->first, it->second);
    return entries.erase(it);
}

void SharedMeshes::add(size_t digest, const KeptNode& mesh)
{
    if (mesh == nullptr)
        return;
    // A node that the engine freed and gave again to a new mesh leaves its stale entry first.
    release(mesh);
    // A mesh added again while other users still hold it starts over with one user and the new
    // digest; it keeps one place in the chains.
    const auto held = entries.find(mesh.get());
    if (held != entries.end())
        unchain(held->first, held->second);
    Entry& entry = entries[mesh.get()];
    entry = Entry {digest, nullptr, mesh.id(), 1};
    chain(mesh.get(), entry);
}

bool SharedMeshes::release(const KeptNode& mesh)
{
    const auto it = mesh != nullptr ? entries.find(mesh.get()) : entries.end();
    if (it == entries.end())
        return true;
    const bool same = it->second.id == mesh.id();
    if (same && --it->second.users > 0)
        return false;
    erase(it);
    return same;
}

size_t SharedMeshes::usersOf(const Zizuza::ApiNode* mesh) const
{
    const auto it = entries.find(mesh);
    return it != entries.end() ? it->second.users : 0;
}

bool SharedMeshes::holds(const KeptNode& mesh) const
{
    const auto it = mesh != nullptr ? entries.find(mesh.get()) : entries.end();
    return it != entries.end() && it->second.id == mesh.id();
}

void SharedMeshes::dropDeleted()
{
    checked = true;
    if (entries.empty())
        return;
    Zizuza::ApiNodeArray meshes;
    if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
        root->findNodes(NT_GEO_MESH, meshes, false);
    const NodeSnapshot alive = snapshotOf(meshes);
    for (auto it = entries.begin(); it != entries.end();)
    {
        // The address alone may be a new node's: a live node at it must have the kept id.
        if (alive.count(it->first) != 0 && it->first->itemId() == it->second.id)
            ++it;
        else
            it = erase(it);
    }
}

void SharedMeshes::clear()
{
    entries.clear();
    heads.clear();
}
