/*
 * Points links inside cloned trees at the clones instead of the originals. Remember and
 * RememberRoot gather the pairs and tree roots while cloning runs; Translate then walks each root
 * that still resolves.
 */
#include "AliasTrans.h"

#include "BaseContainer.h"
#include "NodeInternals.h"

using namespace hostnodes;

Bool AliasTrans::Init(const BaseDocument* doc)
{
    ready_ = doc != nullptr;
    return ready_;
}

void AliasTrans::Remember(const LinkTarget& original, const LinkTarget& clone)
{
    map_[{original.slot, original.generation}] = clone;
}

namespace {
void relink(C4DAtom* node, const std::map<std::pair<UInt32, UInt32>, LinkTarget>& map)
{
    NodeRecord& r = node->Record();
    // A link matches only if slot and generation both agree; links to nodes that were not cloned
    // keep their target.
    const auto visit = [&map](BaseLink& l) {
        const auto it = map.find({l.GetTarget().slot, l.GetTarget().generation});
        if (it != map.end())
            l.SetTarget(it->second);
    };
    r.data.ForEachLink(visit);
    r.userData.ForEachLink(visit);
    std::vector<ListHead*> lists = branchesOf(r);
    lists.push_back(&r.children);
    for (ListHead* l : lists)
        for (GeListNode* n = l->first; n; n = n->Record().next)
            relink(n, map);
}
} // namespace

void AliasTrans::Translate(Bool connectOldGoals)
{
    if (!ready_)
        return;
    for (const LinkTarget& root : roots_)
        if (C4DAtom* a = resolve(root))
            relink(a, map_);
}
