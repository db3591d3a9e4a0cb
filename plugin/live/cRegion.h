// One render region of the live viewer, in view-buffer pixels: the press point and a signed
// extent (negative when dragged to the left or upwards). The live controller keeps the list and
// applies it to the engine; the image area edits and draws it.
#pragma once

#include "c4d.h"
#include "widgets/MouseEvent.h"

struct cRegion
{
    Int32 initialised = 0;
    // 1 between a drag's first movement and its release.
    Int32 editing = 0;
    double zoom = 1.0;
    Int32 x = 0, y = 0, width = 0, height = 0;
    // 0 idle, 3 drawing.
    Int32 state = 0;
    Point2 pressPos;

    // 1 for a left press: every press starts a new rectangle at the press point; the numbers
    // are not used.
    Int32 ProcessMouseOnBox(MouseEvent& event, double, double, double);
    bool mouseOverFuncBox(double px, double py, double margin) const;
    // The rectangle shifted by the offsets into area pixels, with the label while it is being
    // edited and the extra text below it; the first number is not used.
    void drawAsBox(GeUserArea* area, double, double offsetX, double offsetY, const String& extra) const;
    // The label drawn above a box being edited; empty otherwise.
    String label(double offsetX, double offsetY) const;
};

// The samples text of a region while the engine renders: the samples per pixel of the whole
// image scaled by its share; empty for a region of no area.
String regionSamplesText(const cRegion& region, Int32 bufferWidth, Int32 bufferHeight, uint32_t samples, uint32_t maxSamples);
