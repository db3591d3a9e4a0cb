// The dirty scan of the live update.
#include "DirtyChecker.h"

#include "zizuzaLive.h"

#include "export/ExportIds.h"

namespace {

constexpr Int32 ENTRY_GROWTH = 1000;

bool countsAsOther(Int32 type)
{
    return type == Olight || type == Osky || type == Obackground || type == Oforeground;
}

} // namespace

Int32 DirtyChecker::checkScene(BaseDocument* doc)
{
    objectDirtySum = otherDirtySum = 0;
    visited = objectChanges = otherChanges = othersSeen = 0;
    const Int32 before = Int32(entries.GetCount());
    if (doc != nullptr)
        for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        {
            Int32 level = 0;
            iterate(op, level, 0, 0);
        }
    while (entries.GetCount() > visited)
        entries.Pop();
    Int32 flags = 0;
    if (objectChanges > 0 || entries.GetCount() != before)
        flags |= UPDATEFLAG_GEOMETRY;
    if (otherChanges > 0 || (othersBefore >= 0 && othersSeen != othersBefore))
        flags |= UPDATEFLAG_OTHERS;
    othersBefore = othersSeen;
    return flags;
}

void DirtyChecker::iterate(BaseObject* op, Int32& level, Int32 kind, Int32 force)
{
    if (op == nullptr)
        return;
    if (visited >= entries.GetCount())
        for (Int32 i = 0; i < ENTRY_GROWTH; ++i)
            entries.Push(BitChecker());
    BitChecker& entry = entries[visited];
    const Int32 value = Int32(op->GetHDirty(HDIRTYFLAGS_ALL) + op->GetDirty(DIRTYFLAGS_ALL));
    entry.changed = value != entry.lastDirty || force ? 1 : 0;
    if (countsAsOther(op->GetType()))
        ++othersSeen;
    if (entry.changed)
    {
        entry.object = op;
        entry.level = level;
        entry.kind = kind;
        force = 1;
        const Int32 type = op->GetType();
        if (type != Onull && type != Ocamera)
        {
            if (countsAsOther(type))
            {
                ++otherChanges;
                otherDirtySum += value;
            }
            else
            {
                ++objectChanges;
                objectDirtySum += value;
            }
        }
    }
    entry.lastDirty = value;
    ++visited;
    Int32 below = level + 1;
    if (op->IsInstanceOf(Obase))
    {
        iterate(op->GetCache(), below, 1, force);
        iterate(op->GetDeformCache(), below, 2, force);
    }
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        iterate(child, below, 0, force);
}
