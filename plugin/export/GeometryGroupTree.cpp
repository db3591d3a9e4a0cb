/*
 * Lays a list of nodes out under a group node, nesting further groups when the list is longer than
 * capacity, and reads such a tree back as a flat list. The tree itself is the only state: inputs
 * and pin counts are compared before they are set, and one bool passes up whether something
 * differed. At each level surplus inner groups go first, then the pin count is set, then the
 * inputs are filled.
 */
#include "GeometryGroupTree.h"

#include <algorithm>

#include "ExportIds.h"

namespace {

bool isGroup(Zizuza::ApiNode* node)
{
    return node != nullptr && node->type() == NT_GEO_GROUP;
}

bool setPinCount(Zizuza::ApiNode* group, size_t count)
{
    if (group->getInt(A_PIN_COUNT) == Int32(count))
        return false;
    group->set(A_PIN_COUNT, Int32(count), true);
    return true;
}

// An inner group with the inner groups under it; the entries they hold stay.
void destroyInnerGroup(Zizuza::ApiNode* group)
{
    const Int32 pins = group->getInt(A_PIN_COUNT);
    for (Int32 i = 0; i < pins; ++i)
        if (Zizuza::ApiNode* inner = group->connectedNodeIx(unsigned(i)); isGroup(inner))
            destroyInnerGroup(inner);
    // The inner groups are found through this one's inputs, so it goes last.
    group->destroy();
}

// Connects input index to target; an inner group of ours that target replaces goes.
bool connectOrReplace(Zizuza::ApiNode* group, unsigned index, Zizuza::ApiNode* target)
{
    Zizuza::ApiNode* current = group->connectedNodeIx(index);
    if (current == target)
        return false;
    // Connected first, so the old group is off this input by the time it is destroyed.
    group->connectToIx(index, target, true, false);
    if (isGroup(current))
        destroyInnerGroup(current);
    return true;
}

// The inner groups beyond count: destroyed before the pins holding them go.
void destroyInnerGroupsFrom(Zizuza::ApiNode* group, size_t count)
{
    const Int32 pins = group->getInt(A_PIN_COUNT);
    for (Int32 i = Int32(count); i < pins; ++i)
        if (Zizuza::ApiNode* inner = group->connectedNodeIx(unsigned(i)); isGroup(inner))
        {
            group->connectToIx(unsigned(i), nullptr, true, false);
            destroyInnerGroup(inner);
        }
}

} // namespace

bool fillGeometryGroup(Zizuza::ApiNode* group, const std::vector<Zizuza::ApiNode*>& entries, size_t capacity)
{
    // Capacity 1 would recurse without end, as five entries give one inner group of five again; 0
    // would divide by zero.
    if (group == nullptr || capacity < 2)
        return false;
    bool changed = false;
    if (entries.size() <= capacity)
    {
        destroyInnerGroupsFrom(group, entries.size());
        changed = setPinCount(group, entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            changed = connectOrReplace(group, unsigned(i), entries[i]) || changed;
        return changed;
    }
    // Each inner group takes a full share but the last; the inner groups split again should
    // they be more than capacity themselves.
    const size_t share = std::max(capacity, (entries.size() + capacity - 1) / capacity);
    // Ten entries over 3: share is max(3, 12 / 3) = 4 and inner is 13 / 4 = 3, so the parts hold
    // 4, 4 and 2.
    const size_t inner = (entries.size() + share - 1) / share;
    destroyInnerGroupsFrom(group, inner);
    changed = setPinCount(group, inner);
    std::vector<Zizuza::ApiNode*> part;
    for (size_t k = 0; k < inner; ++k)
    {
        Zizuza::ApiNode* sub = group->connectedNodeIx(unsigned(k));
        if (!isGroup(sub))
        {
            sub = createRootNode(NT_GEO_GROUP, "Inner Group");
            if (sub == nullptr)
                return changed;
            connectOrReplace(group, unsigned(k), sub);
            changed = true;
        }
        const size_t first = k * share;
        part.assign(entries.begin() + std::ptrdiff_t(first), entries.begin() + std::ptrdiff_t(std::min(entries.size(), first + share)));
        // The call stands left of the or, so it runs even when changed is already true.
        changed = fillGeometryGroup(sub, part, capacity) || changed;
    }
    return changed;
}

// Goes depth first in input order, which gives the entries back in the order they were filled in.
void collectGroupLeaves(Zizuza::ApiNode* node, std::vector<Zizuza::ApiNode*>& leaves)
{
    if (node == nullptr)
        return;
    if (!isGroup(node))
    {
        leaves.push_back(node);
        return;
    }
    const Int32 pins = node->getInt(A_PIN_COUNT);
    for (Int32 i = 0; i < pins; ++i)
        collectGroupLeaves(node->connectedNodeIx(unsigned(i)), leaves);
}
