// What changed in the host document's objects since the last look, from their dirty counters:
// the object scan of the live update.
#pragma once

#include <vector>

#include "c4d.h"
#include "core/TopLevelOrder.h"

// One visited object position of the last scan: the object's dirty counts as it met them, and
// whether they differed from the scan's before. A scan keeps one for every object of the scene:
// the counts are all it compares.
struct BitChecker
{
    Int32 lastDirty = -1;
    Int32 changed = 0;
};

// Entries are matched by their place in the walk: an object added or removed shifts the places
// after it, so every later object counts as changed in that scan.
// While the document's list of top-level objects stays as the last scan met it, a scan walks
// again only the top-level objects whose subtrees the host's change order shows changed, from
// their places: the entries of the others would compare equal, so the flags and counts are
// those of a whole walk at the cost of what changed.
class DirtyChecker
{
public:
    // 4 when ordinary objects changed, came or went; 8 when a light, sky, background or
    // foreground changed, came or went. Null objects and cameras count for neither.
    Int32 checkScene(BaseDocument* doc);
    // One entry for op (changed when its counts moved, or force is set), then its caches and its
    // children: an object that changed marks everything below it changed.
    void iterate(BaseObject* op, Int32 force);
    // Objects the last scan looked at (a whole walk: all of them).
    Int32 lastScanVisits() const { return visits; }

    Int64 objectDirtySum = 0;
    Int64 otherDirtySum = 0;
    Int32 visited = 0;
    Int32 objectChanges = 0;
    Int32 otherChanges = 0;
    // The lights, skies, backgrounds and foregrounds the last scan and this one met: one that
    // came or went shifts ordinary objects into its place, which alone would not tell.
    Int32 othersSeen = 0;
    Int32 othersBefore = -1;
    GeDynamicArray<BitChecker> entries;

private:
    // Where a whole walk met each top-level object: its first entry and the others seen before.
    struct TopStart
    {
        Int32 entry = 0;
        Int32 others = 0;
    };
    Int32 wholeScan(BaseDocument* doc);
    // False when a top-level object's subtree no longer takes the entries it took.
    bool rescanChanged(BaseDocument* doc, const std::vector<Int32>& places);
    Int32 flagsOf(Int32 before);

    Int32 visits = 0;
    TopLevelOrder topLevel;
    std::vector<TopStart> starts;
    // The document the entries describe, by link: a freed document's address may come back as
    // another's, which a pointer would take for the one scanned.
    AutoAlloc<BaseLink> scannedDocument;
    const BaseDocument* scanned() { return scannedDocument ? static_cast<BaseDocument*>(scannedDocument->ForceGetLink()) : nullptr; }
    UInt32 scannedListDirty = 0;
    UInt64 seenStamp = 0;
};
