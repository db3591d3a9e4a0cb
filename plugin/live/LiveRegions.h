// The live viewer's side of the engine image: its render regions (drawn rectangles and the
// render settings' region) into the engine and the video posts, the display pass, and the
// engine's display image drawn into the viewer's bitmap.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

class zizuzaLive;

class LiveRegions
{
public:
    explicit LiveRegions(zizuzaLive& live) : live(live) {}

    // The display pass and its pin; the engine tonemaps the pass for the viewer.
    void setDisplayPass(Zizuza::RenderPassId pass, Zizuza::PinId pin);
    void enableDisplayPass(Zizuza::RenderPassId pass);
    // The render settings' region into the engine; 1 when the engine's region changed.
    Int32 setRenderRegionFromRenderSettings(BaseContainer* renderData);
    // The viewer's rectangles into the engine and the video posts; restarts on a change.
    void processRegions();
    // The kernel's maximum samples scaled by the region's share of the image.
    void normalizeRegionSamples();
    // The engine's display image into the bitmap, over the pictures and the checkerboard.
    bool drawRenderImage(BaseBitmap* bitmap);

private:
    zizuzaLive& live;
    // The render settings' region switch as last read.
    Int32 settingsRegion = 0;
    // Milliseconds spent copying images into the viewer, accumulated.
    Float drawTimer = 0.0;
};
