#include "SharedMeshes.h"

#include "NodeSnapshot.h"

void SharedMeshes::add(size_t digest, const KeptNode& mesh)
{
    if (mesh == nullptr)
        return;
    // A node that the engine freed and gave again to a new mesh leaves its stale entry first.
    release(mesh);
    entries[mesh.get()] = Entry {mesh, digest, 1};
    byDigest.emplace(digest, mesh.get());
}

bool SharedMeshes::release(const KeptNode& mesh)
{
    const auto it = mesh != nullptr ? entries.find(mesh.get()) : entries.end();
    if (it == entries.end())
        return true;
    if (it->second.mesh == mesh && --it->second.users > 0)
        return false;
    const bool last = it->second.mesh == mesh;
    const auto range = byDigest.equal_range(it->second.digest);
    for (auto d = range.first; d != range.second; ++d)
        if (d->second == mesh.get())
        {
            byDigest.erase(d);
            break;
        }
    entries.erase(it);
    return last;
}

size_t SharedMeshes::usersOf(const Zizuza::ApiNode* mesh) const
{
    const auto it = entries.find(mesh);
    return it != entries.end() ? it->second.users : 0;
}

bool SharedMeshes::holds(const KeptNode& mesh) const
{
    const auto it = mesh != nullptr ? entries.find(mesh.get()) : entries.end();
    return it != entries.end() && it->second.mesh == mesh;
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
        if (alive.count(it->first) != 0 && it->second.mesh.names(it->second.mesh.get()))
        {
            ++it;
            continue;
        }
        const auto range = byDigest.equal_range(it->second.digest);
        for (auto d = range.first; d != range.second; ++d)
            if (d->second == it->first)
            {
                byDigest.erase(d);
                break;
            }
        it = entries.erase(it);
    }
}

void SharedMeshes::clear()
{
    entries.clear();
    byDigest.clear();
}
