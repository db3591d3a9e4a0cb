// What changed in the host document's objects since the last look, from their dirty counters:
// the object scan of the live update.
#pragma once

#include "c4d.h"

// One visited object position of the last scan.
struct BitChecker
{
    Int32 level = 0;
    Int32 lastDirty = -1;
    // How the walk reached it: 0 child, 1 cache, 2 deform cache.
    Int32 kind = 0;
    // Compared only, never followed.
    const BaseObject* object = nullptr;
    Matrix64 matrix;
    Int32 changed = 0;
};

// Entries are matched by their place in the walk: an object added or removed shifts the places
// after it, so every later object counts as changed in that scan.
class DirtyChecker
{
public:
    // 4 when ordinary objects changed, came or went; 8 when a light, sky, background or
    // foreground changed, came or went. Null objects and cameras count for neither.
    Int32 checkScene(BaseDocument* doc);
    void iterate(BaseObject* op, Int32& level, Int32 kind, Int32 force);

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
};
