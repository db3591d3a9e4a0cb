#include "MaterialIds.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>

namespace {

constexpr Int kIdBlockBytes = MATERIAL_ID_SLOTS * Int(sizeof(Int64));

struct FreeTokenLink
{
    void operator()(BaseLink* link) const { BaseLink::Free(link); }
};
using OwnedTokenLink = std::unique_ptr<BaseLink, FreeTokenLink>;

// Tokens of this run: each is owned by the node a link points at. A token read from a node
// that this run never issued, or whose owner is gone, names nothing.
class TokenRegistry
{
public:
    static TokenRegistry& get()
    {
        static TokenRegistry registry;
        return registry;
    }

    Int64 tokenOf(BaseList2D* node)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // An export marks every material: one look per node, not a walk over all tokens. The
        // entry kept under a node's address is its token only while its link still resolves
        // to that node; a freed node's address may come back as another node.
        const auto found = byNode_.find(node);
        if (found != byNode_.end() && found->second.owner->ForceGetLink() == node)
            return found->second.token;
        if (byNode_.size() >= 2 * liveAfterDrop_)
            dropFreedOwners();
        OwnedTokenLink owner(BaseLink::Alloc());
        if (owner == nullptr)
            return 0;
        owner->SetLink(node);
        const Int64 token = next_++;
        byNode_[node] = Entry {token, std::move(owner)};
        return token;
    }

    // The owner's node, or null; only the host's link resolution is used.
    BaseList2D* ownerOf(Int64 token)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const auto& [node, e] : byNode_)
            if (e.token == token)
                return e.owner->ForceGetLink();
        return nullptr;
    }

private:
    struct Entry
    {
        Int64 token;
        OwnedTokenLink owner;
    };

    // A random start for every run, so a token stored by an earlier run matches none of ours;
    // bit 62 keeps tokens positive, non-zero and far from the small link ids.
    TokenRegistry() : next_(Int64((std::random_device()() | (UInt64(std::random_device()()) << 32)) >> 3) | (Int64(1) << 62)) {}

    // Entries of freed owners go once the registry has doubled since the last drop, so the
    // drops cost a constant per token issued.
    void dropFreedOwners()
    {
        for (auto e = byNode_.begin(); e != byNode_.end();)
            e = e->second.owner->ForceGetLink() == nullptr ? byNode_.erase(e) : std::next(e);
        liveAfterDrop_ = std::max<size_t>(byNode_.size(), 16);
    }

    std::mutex mutex_;
    std::unordered_map<const BaseList2D*, Entry> byNode_;
    size_t liveAfterDrop_ = 16;
    Int64 next_;
};

} // namespace

Int64 readMatIDs(const BaseList2D* node, Int32 slot)
{
    const Char* mem = nullptr;
    Int bytes = 0;
    if (node == nullptr || slot < 0 || slot >= MATERIAL_ID_SLOTS || !node->FindUniqueID(MATERIAL_IDS_APP, mem, bytes) || mem == nullptr)
        return 0;
    if (bytes < (slot + 1) * Int(sizeof(Int64)))
        return 0;
    Int64 value = 0;
    std::memcpy(&value, mem + slot * sizeof(Int64), sizeof value);
    return value;
}

void writeMatIDs(BaseList2D* node, Int32 slot, Int64 value)
{
    if (node == nullptr || slot < 0 || slot >= MATERIAL_ID_SLOTS)
        return;
    Char block[kIdBlockBytes] = {};
    const Char* mem = nullptr;
    Int bytes = 0;
    if (node->FindUniqueID(MATERIAL_IDS_APP, mem, bytes) && mem != nullptr && bytes > 0)
        std::memcpy(block, mem, size_t(std::min(bytes, kIdBlockBytes)));
    std::memcpy(block + slot * sizeof(Int64), &value, sizeof value);
    node->AddUniqueID(MATERIAL_IDS_APP, block, kIdBlockBytes);
}

Int64 materialToken(BaseList2D* node)
{
    return node != nullptr ? TokenRegistry::get().tokenOf(node) : 0;
}

void writeMaterialToken(BaseList2D* node)
{
    if (node != nullptr)
        writeMatIDs(node, MATERIAL_ID_SOURCE, materialToken(node));
}

BaseMaterial* materialOfSlot0(const BaseList2D* node, BaseDocument* doc)
{
    const Int64 token = readMatIDs(node, MATERIAL_ID_SOURCE);
    if (token == 0 || doc == nullptr)
        return nullptr;
    const BaseList2D* owner = TokenRegistry::get().ownerOf(token);
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (m == owner && readMatIDs(m, MATERIAL_ID_SOURCE) == token)
            return m;
    return nullptr;
}
