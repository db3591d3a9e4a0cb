/*
 * Links nodes into sibling lists and reads those links back. Each node's record names its
 * neighbours, the list it sits in and its own children; the Insert calls check their target, then
 * leave the linking to insertAfter and insertLast. GetDocument climbs from a node through its
 * holders.
 */
#include "BaseDocument.h"
#include "BaseList2D.h"
#include "HostState.h"
#include "NodeData.h"
#include "NodeInternals.h"

using namespace hostnodes;

GeListNode* GeListNode::GetNext() const
{
    return Record().next;
}

GeListNode* GeListNode::GetPred() const
{
    return Record().pred;
}

// The parent is reached through the list the node sits in, so a node in no list has none.
GeListNode* GeListNode::GetUp() const
{
    const ListHead* l = Record().list;
    return l ? l->parentNode : nullptr;
}

GeListNode* GeListNode::GetDown() const
{
    return Record().children.first;
}

GeListNode* GeListNode::GetDownLast() const
{
    return Record().children.last;
}

GeListNode* GeListNode::GetNextChanged() const
{
    return Record().changedNext;
}

GeListNode* GeListNode::GetDownChanged() const
{
    return Record().children.changedFirst;
}

namespace {
// True means the insert must not happen: target lies inside node, and linking node there would
// close a loop in the tree. A null target passes, so callers test for null themselves.
bool refuseCycle(const GeListNode* node, const GeListNode* target)
{
    if (target == nullptr || !isInside(target, node))
        return false;
    HostState::get().console("Insert refused: a node cannot go below itself");
    return true;
}
} // namespace

void GeListNode::InsertBefore(GeListNode* node)
{
    if (node == nullptr || node == this || refuseCycle(this, node) || node->Record().list == nullptr)
        return;
    ListHead& list = *node->Record().list;
    GeListNode* pred = node->Record().pred;
    // This node already stands directly before the target; going on would ask to insert it after
    // itself.
    if (pred == this)
        return;
    // When the target is first, pred is null, the same argument InsertUnder passes to put a node
    // in front.
    insertAfter(list, this, pred);
}

void GeListNode::InsertAfter(GeListNode* node)
{
    if (node == nullptr || node == this || refuseCycle(this, node) || node->Record().list == nullptr)
        return;
    insertAfter(*node->Record().list, this, node);
}

void GeListNode::InsertUnder(GeListNode* parent)
{
    if (parent == nullptr || refuseCycle(this, parent))
        return;
    insertAfter(parent->Record().children, this, nullptr);
}

void GeListNode::InsertUnderLast(GeListNode* parent)
{
    if (parent == nullptr || refuseCycle(this, parent))
        return;
    insertLast(parent->Record().children, this);
}

void GeListNode::Remove()
{
    unlink(this);
}

BaseDocument* GeListNode::GetDocument() const
{
    // The climb starts at the node itself, so a document answers with itself.
    for (const C4DAtom* a = this; a != nullptr;)
    {
        const NodeRecord& r = a->Record();
        if (r.kind == NodeKind::Document)
            return static_cast<BaseDocument*>(const_cast<C4DAtom*>(a));
        C4DAtom* up = holderOf(static_cast<const GeListNode*>(a));
        // A node without a holder may be part of an object's cache; the climb then goes on at the
        // cache's parent.
        if (up == nullptr && r.object && r.object->cacheParent)
            up = r.object->cacheParent;
        a = up;
    }
    return nullptr;
}

NodeData* GeListNode::GetNodeData(Int32 index) const
{
    return index == 0 ? Record().nodeData : nullptr;
}

Bool GeListNode::GetNBit(Int32 bit) const
{
    return Record().nbits.count(bit) > 0;
}

Bool GeListNode::ChangeNBit(Int32 bit, NBITCONTROL control)
{
    auto& bits = Record().nbits;
    const bool was = bits.count(bit) > 0;
    // A control other than set or clear toggles: a bit that was present is erased, and the call
    // returns true.
    const bool now = control == NBITCONTROL_SET ? true : (control == NBITCONTROL_CLEAR ? false : !was);
    if (now)
        bits.insert(bit);
    else
        bits.erase(bit);
    // No counter counts a bit, but the change order takes it: a reader that walks only what
    // changed sees a node hidden or shown.
    if (now != was)
        bumpHDirty(this, 0);
    return now != was;
}

BaseDocument* NodeData::GetDocument(GeListNode* node)
{
    return node ? node->GetDocument() : nullptr;
}
