/*
 * Stores a node as its slot and generation and turns that back into a pointer on each read, with
 * the document and type filters layered on the forced read.
 */
#include "BaseLink.h"

#include "BaseDocument.h"
#include "NodeInternals.h"

using namespace hostnodes;

void BaseLink::SetLink(C4DAtomGoal* node)
{
    target_ = targetOf(node);
}

BaseList2D* BaseLink::ForceGetLink() const
{
    C4DAtom* a = resolve(target_);
    return a ? static_cast<BaseList2D*>(a) : nullptr;
}

BaseList2D* BaseLink::GetLink(const BaseDocument* doc, Int32 instanceOf) const
{
    BaseList2D* node = ForceGetLink();
    if (node == nullptr)
        return nullptr;
    // A node that lies in no document fails this for a non-null doc, even though it still exists.
    if (doc != nullptr && node->GetDocument() != doc)
        return nullptr;
    if (instanceOf != 0 && !node->IsInstanceOf(instanceOf))
        return nullptr;
    return node;
}
