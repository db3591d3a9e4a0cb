// The live update's change checks: the materials through the material manager, and the area
// lights, sun, sky, environment and the live viewer's background and foreground images of the
// active document.
#pragma once

#include <vector>

#include "c4d.h"
#include "core/HierarchyData.h"
#include "core/TopLevelOrder.h"

class zizuzaLive;

class LiveUpdateChecks
{
public:
    explicit LiveUpdateChecks(zizuzaLive& live) : live(live) {}

    // 1 when a material changed.
    Int32 checkMaterialUpdates();
    // The update flags 2, 128, 256 and the light collector's.
    Int32 checkOtherUpdates(BaseDocument* doc);
    void collectOthers(BaseDocument* doc, BaseObject* op, HierarchyData rec);
    void loadBackandForeBitmaps(Int32 smooth, BaseDocument* doc);

    // What the walk of checkOtherUpdates found.
    Int32 sunFound = 0, skyFound = 0, backgroundFound = 0, foregroundFound = 0;
    // Objects the last check's walk looked at (a whole walk: all of them).
    Int32 lastWalkVisits() const { return walkVisits; }

private:
    // Whether the last walk's finds stand: the document's lists and layers are as that walk met
    // them, and no top-level object that changed since held a light, sky, background or
    // foreground, or holds one now. The walk's finds then go on as they were.
    bool lastWalkStands(BaseDocument* doc);
    void walkAll(BaseDocument* doc);
    UInt64 listsKey(BaseDocument* doc) const;

    zizuzaLive& live;
    Int32 areaLightCount = 0;
    Int32 walkVisits = 0;
    Int32 othersMet = 0;
    TopLevelOrder topLevel;
    // Per top-level object of the last walk: whether its subtree held a light, sky, background
    // or foreground.
    std::vector<bool> heldOthers;
    UInt64 walkedKey = 0;
    UInt64 walkedStamp = 0;
    bool walked = false;
    std::vector<Int32> changedPlaces;
    // What the last whole walk handed over; handed over again when its finds stand, as the
    // environment and the images may have been reset since.
    BaseObject* foundSun = nullptr;
    BaseObject* foundSky = nullptr;
    BaseObject* foundBackground = nullptr;
    BaseObject* foundForeground = nullptr;
    void handOverFinds();
};
