// The live update's change checks: the materials through the material manager, and the area
// lights, sun, sky, environment and the live viewer's background and foreground images of the
// active document.
#pragma once

#include "c4d.h"
#include "core/HierarchyData.h"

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

private:
    zizuzaLive& live;
    Int32 areaLightCount = 0;
};
