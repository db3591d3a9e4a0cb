// Moving the host's active camera, panning the image and dragging a picked object from inside
// the Live Viewer's image: the last stage of the image area's pointer handling. Each gesture
// changes the host camera (or object), has the live controller send it to the engine and keeps
// the image refreshing while the button is held, polling the host's input state on the main
// thread.
#pragma once

#include "c4d.h"

class GeUserArea;

// What the image area holds for a gesture: the press (area pixels) and whether it hit geometry
// at which depth (engine units), the area's width, the image pan and the view buffer's size, and
// the press in view-buffer pixels and in the host's render view for the object pick.
struct NavigationState
{
    Int32 pressX = 0, pressY = 0;
    bool pressHit = false;
    float hitDepth = 0.0f;
    Int32 areaWidth = 1;
    double panX = 0.0, panY = 0.0;
    Int32 bufferWidth = 0, bufferHeight = 0;
    double bufferX = 0.0, bufferY = 0.0;
    double viewX = 0.0, viewY = 0.0;
    BaseObject* movedObject = nullptr;
    Matrix64 movedObjectMatrix;
    // Counted per finished gesture that changed something (core message 18046 is posted too).
    Int32 movedGestures = 0;
};

// The image pan: each of panX, panY within half the view buffer's size of the centre.
void clampImagePan(NavigationState& state);

// Handles the input event when it is the mouse's: false, and nothing happens, without a valid
// live document, its active camera, or before the render status reaches 5. The wheel with Alt
// moves the camera a fifth of the way to the pivot per notch (away for a negative value); the
// left button orbits with Alt, picks and (with the "Experimental" preference) drags an object
// with Shift, and pans a locked-resolution image otherwise; middle and right pan and dolly with
// Alt. The answer is the image area's event result.
Bool navigateLiveImage(GeUserArea& area, const BaseContainer& msg, NavigationState& state);
