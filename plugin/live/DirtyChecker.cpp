// The dirty scan of the live update.
#include "DirtyChecker.h"

#include <algorithm>

#include "zizuzaLive.h"

#include "export/ExportIds.h"

namespace {

constexpr Int32 ENTRY_GROWTH = 1000;
// Past this share of the top-level objects changed, one whole walk costs less than walking
// each of them from its place.
constexpr Int32 WHOLE_WALK_SHARE = 4;
constexpr Int32 FEW_CHANGED = 64;

bool countsAsOther(Int32 type)
{
    return type == Olight || type == Osky || type == Obackground || type == Oforeground;
}

} // namespace

Int32 DirtyChecker::checkScene(BaseDocument* doc)
{
    objectDirtySum = otherDirtySum = 0;
    visited = objectChanges = otherChanges = othersSeen = visits = 0;
    // Objects that entered, left or moved in the top-level list shift the entries' places, and
    // a removed object's address may come back as another's: only a whole walk tells.
    if (doc == nullptr || doc != scanned() || doc->GetDirty(DIRTYFLAGS_ALL) != scannedListDirty || othersBefore < 0)
        return wholeScan(doc);
    const Int32 before = Int32(entries.GetCount());
    std::vector<Int32> places;
    UInt64 newest = seenStamp;
    if (!topLevel.changedSince(*doc, seenStamp, std::max(FEW_CHANGED, topLevel.size() / WHOLE_WALK_SHARE), places, newest))
        return wholeScan(doc);
    if (!rescanChanged(doc, places))
    {
        // The entries walked again no longer line up with the rest: what they found stands,
        // and the whole walk that follows sees the shift.
        const Int32 found = UPDATEFLAG_GEOMETRY | (otherChanges > 0 ? UPDATEFLAG_OTHERS : 0);
        return wholeScan(doc) | found;
    }
    seenStamp = newest;
    visited = before;
    othersSeen = othersBefore;
    return flagsOf(before);
}

Int32 DirtyChecker::wholeScan(BaseDocument* doc)
{
    objectDirtySum = otherDirtySum = 0;
    visited = objectChanges = otherChanges = othersSeen = visits = 0;
    const Int32 before = Int32(entries.GetCount());
    topLevel.clear();
    starts.clear();
    // Another document's counters say nothing of this one's: documents built alike keep equal
    // ones, and an object edited in one would look unchanged beside its twin in the other.
    if (doc == nullptr || doc != scanned())
        for (Int32 i = 0; i < entries.GetCount(); ++i)
            entries[i].lastDirty = -1;
    if (scannedDocument)
        scannedDocument->SetLink(doc);
    if (doc != nullptr)
    {
        seenStamp = newestObjectStamp(*doc);
        scannedListDirty = doc->GetDirty(DIRTYFLAGS_ALL);
        for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        {
            topLevel.add(op);
            starts.push_back({visited, othersSeen});
            iterate(op, 0);
        }
    }
    topLevel.seal();
    while (entries.GetCount() > visited)
        entries.Pop();
    return flagsOf(before);
}

bool DirtyChecker::rescanChanged(BaseDocument* doc, const std::vector<Int32>& places)
{
    const TopStart end {Int32(entries.GetCount()), othersBefore};
    for (Int32 place : places)
    {
        const TopStart& start = starts[size_t(place)];
        const TopStart& next = place + 1 < Int32(starts.size()) ? starts[size_t(place) + 1] : end;
        visited = start.entry;
        othersSeen = start.others;
        iterate(topLevel.at(place), 0);
        if (visited != next.entry || othersSeen != next.others)
            return false;
    }
    return doc != nullptr;
}

Int32 DirtyChecker::flagsOf(Int32 before)
{
    Int32 flags = 0;
    if (objectChanges > 0 || entries.GetCount() != before)
        flags |= UPDATEFLAG_GEOMETRY;
    if (otherChanges > 0 || (othersBefore >= 0 && othersSeen != othersBefore))
        flags |= UPDATEFLAG_OTHERS;
    othersBefore = othersSeen;
    return flags;
}

void DirtyChecker::iterate(BaseObject* op, Int32 force)
{
    if (op == nullptr)
        return;
    ++visits;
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
    if (op->IsInstanceOf(Obase))
    {
        iterate(op->GetCache(), force);
        iterate(op->GetDeformCache(), force);
    }
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        iterate(child, force);
}
