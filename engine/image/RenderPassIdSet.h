#pragma once
// A set of render passes that remembers the order in which they were added: lists of passes
// (rendered, tonemapped, exported) keep the order their users chose. A plain value without a
// lock; a set shared between threads is guarded by its owner.

#include <cstddef>
#include <set>
#include <vector>

#include "image/RenderPassCatalogue.h"

class RenderPassIdSet
{
public:
    using const_iterator = std::vector<RenderPassId>::const_iterator;

    // False, and nothing changes, when the id is already a member.
    bool insert(RenderPassId id);
    // Skips ids already present, repeats within the array too.
    void insertAll(const RenderPassId* ids, size_t count);
    // False when the id is not a member; the others keep their order.
    bool erase(RenderPassId id);
    bool contains(RenderPassId id) const { return members.count(id) != 0; }

    size_t size() const { return order.size(); }
    bool empty() const { return order.empty(); }
    RenderPassId operator[](size_t index) const { return order[index]; }
    const_iterator begin() const { return order.begin(); }
    const_iterator end() const { return order.end(); }

    // The ids of a that are (not) members of b, in the order of a.
    static RenderPassIdSet intersection(const RenderPassIdSet& a, const RenderPassIdSet& b);
    static RenderPassIdSet difference(const RenderPassIdSet& a, const RenderPassIdSet& b);
    static bool isSubsetOf(const RenderPassIdSet& a, const RenderPassIdSet& b);

    // Writes the set as a table of information lines, for diagnostics.
    void dump() const;

private:
    std::vector<RenderPassId> order;
    std::set<RenderPassId> members;
};
