/*
 * Turns a mouse event over the live image into a camera move, an image pan or an object drag.
 * navigateLiveImage captures the camera in a Gesture, then picks the action by button and
 * qualifier. Drags run inside dragLoop, which doesn't return until the button is released, so one
 * call covers a whole gesture. Camera steps rewrite the working matrix and pass it on through
 * sendCamera, while pans and picks are kept in NavigationState.
 */
#include "LiveNavigation.h"

#include <algorithm>
#include <cmath>

#include "HostInput.h"
#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/HostParameters.h"
#include "core/MyPrefs.h"
#include "core/SpaceConversion.h"
#include "export/updatemanager.h"
#include "live/zizuzaLive.h"
#include "live/LivePicking.h"
#include "settings/Settings.h"

namespace {

constexpr Int32 kTargetDistance = 1010;
constexpr Int32 kAperture = 1006;
constexpr Int32 kFocalLength = 500;
constexpr Int32 kWheelSteps = 20;
// A drag of 40 pixels turns the camera by 0.2 radians.
constexpr Float kOrbitRadiansPerPixel = 0.005;
constexpr Int32 kSlowObjectUpdateMs = 50;

// One gesture's camera: taken at the press, rewritten and set back whole.
struct Gesture
{
    zizuzaLive* live;
    BaseDocument* doc;
    BaseObject* camera;
    // Steps change working, while origin keeps the matrix of the press, from which pan and dolly
    // are measured.
    Matrix64 working, origin;
    float dist;
    Float speed;
    Vector64 pivot, rel;
    Float heading, pitch;
    bool moved = false;

    void sendCamera(const char* tag)
    {
        // The host camera is set first, then handed to the controller. ApiUpdate is skipped while
        // updateCompleted() is false, but moved is set regardless, since the host camera has
        // changed by then.
        camera->SetMg(working);
        live->liveCamera.updateCamera(mySettings, 0);
        if (updateCompleted())
            ApiUpdate(true, String(tag));
        moved = true;
    }
};

void refresh(GeUserArea& area)
{
    area.Redraw();
}

// Runs step for every new pointer position while the button is held; the image refreshes on
// every pass.
template <typename Step>
void dragLoop(GeUserArea& area, Int32 channel, Int32 pressX, Int32 pressY, Step step)
{
    // Starting at the press means a click without motion never calls step.
    Int32 prevX = pressX, prevY = pressY;
    BaseContainer st;
    while (area.GetInputState(BFM_INPUT_MOUSE, channel, st) && st.GetInt32(BFM_INPUT_VALUE) != 0)
    {
        Int32 x = Int32(st.GetFloat(BFM_INPUT_X)), y = Int32(st.GetFloat(BFM_INPUT_Y));
        // The press and the previous position are in area pixels, so the polled position has to be
        // converted before it is compared.
        area.Global2Local(&x, &y);
        if (x != prevX || y != prevY)
        {
            step(x, y, prevX, prevY);
            prevX = x, prevY = y;
        }
        refresh(area);
        GeSleep(10);
    }
}

void finishMove(NavigationState& state, bool moved)
{
    if (!moved)
        return;
    ++state.movedGestures;
    SpecialEventAdd(MSG_ZIZUZA_REDRAW_VIEWS, 0, 0);
}

// Shift: the object under the press is selected; with "Experimental" it follows the pointer in
// the camera's plane at the hit's depth.
void objectGesture(GeUserArea& area, Gesture& g, NavigationState& state)
{
    Vector64 hit;
    state.movedObject = selectObject(state.bufferX, state.bufferY, state.viewX, state.viewY, 1, hit);
    if (state.movedObject == nullptr)
        return;
    // The hit is in engine units and the camera matrix in host units; with a sceneScale of 0.01, 1
    // becomes 100.
    hit = hit / sceneScale;
    const Float d = (hit - g.origin.off).GetLength();
    const Float aperture = getParameterReal(*g.camera, kAperture, 36.0), focal = getParameterReal(*g.camera, kFocalLength, 36.0);
    const Float fov = std::atan(0.5 * aperture / (focal != 0.0 ? focal : 36.0)) / 3.1415927 * 360.0;
    // Host units per pixel at distance d. Aperture and focal length of 36 give a field of view of
    // about 53.13 degrees, so at d = 500 in an area 1000 pixels wide one pixel is 0.5 units. The
    // lower bound of 1 avoids dividing by a zero width.
    const Float k = 2.0 * std::tan(0.5 * fov * 0.017453292) * d / std::max(state.areaWidth, 1);
    state.movedObjectMatrix = state.movedObject->GetMg();
    // The pick alone counts as a change, even when no drag follows.
    g.moved = true;
    if (rvlPrefs == nullptr || !rvlPrefs->experimental)
        return;
    Int32 lastUpdateMs = 0;
    dragLoop(area, BFM_INPUT_MOUSELEFT, state.pressX, state.pressY, [&](Int32 x, Int32 y, Int32, Int32) {
        const Int32 started = GeGetTimer();
        const Float dx = Float(x - state.pressX), dy = Float(state.pressY - y);
        // Each step offsets the matrix saved at the press, so no error builds up and returning the
        // pointer restores the position.
        Matrix64 m = state.movedObjectMatrix;
        m.off = m.off + (g.working.v1 * dx + g.working.v2 * dy) * k;
        state.movedObject->SetMg(m);
        // The host's views are redrawn only if the previous step took less than 50 ms. After a
        // step of 80 ms the next one leaves them out, and they return once a step is quick again.
        if (lastUpdateMs < kSlowObjectUpdateMs)
        {
            state.movedObject->Message(MSG_UPDATE);
            EventAdd(EVENT(2));
            DrawViews(DRAWFLAGS(0x402));
        }
        if (sendThread != nullptr && sendThread->isFree() && sendThread->objectPass.checkObjectsNEW(g.doc, 0, 0) &&
            sendThread->objectPass.GenerateObjectsNEW(g.doc, 1, 0, 1))
            ApiUpdate(true, String("move"));
        lastUpdateMs = GeGetTimer() - started;
    });
}

} // namespace

void clampImagePan(NavigationState& state)
{
    // A 200 by 100 buffer allows 100 across and 50 down either way; an empty buffer forces the pan
    // to 0.
    const double halfW = 0.5 * state.bufferWidth, halfH = 0.5 * state.bufferHeight;
    state.panX = std::clamp(state.panX, -halfW, halfW);
    state.panY = std::clamp(state.panY, -halfH, halfH);
}

Bool navigateLiveImage(GeUserArea& area, const BaseContainer& msg, NavigationState& state)
{
    if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE)
        return false;
    zizuzaLive* live = RVLLIVE;
    BaseDocument* doc = live != nullptr ? live->getActDoc() : nullptr;
    BaseObject* camera = DocIsValid(doc) ? activeCamera(doc) : nullptr;
    if (camera == nullptr || live->getStatus() < RENDERSTATUS_RENDERING)
        return false;

    Gesture g {live, doc, camera, camera->GetMgn(), camera->GetMgn(), 0.0f, 1.0, Vector64(), Vector64(), 0.0, 0.0};
    // A hit depth of 10 engine units gives a distance of 1000 and a speed of 1, so nearer geometry
    // makes for finer moves. Without a hit the camera's target distance is used at speed 1.
    g.dist = state.pressHit ? state.hitDepth * 100.0f : float(getParameterReal(*camera, kTargetDistance, 1000.0));
    g.speed = state.pressHit ? 0.1 * state.hitDepth : 1.0;
    g.pivot = g.origin.off + g.working.v3 * Float(g.dist);
    g.rel = g.origin.off - g.pivot;
    const Vector64 hpb = MatrixToHPB(g.working);
    g.heading = hpb.x;
    g.pitch = hpb.y;

    const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
    const Int32 qualifier = msg.GetInt32(BFM_INPUT_QUALIFIER);
    const bool alt = (qualifier & QALT) != 0;
    if (channel == BFM_INPUT_MOUSEWHEEL && alt)
    {
        const Float direction = msg.GetInt32(BFM_INPUT_VALUE) < 0 ? -1.0 : 1.0;
        for (Int32 i = 0; i < kWheelSteps; ++i)
        {
            // rel stays fixed during the notch, so all steps are equally long. At distance 100,
            // speed 1 and sceneScale 0.01 each step covers 1 unit, 20 in total.
            g.working.off = g.working.off - g.rel * (sceneScale * g.speed) * direction;
            g.sendCamera("renderArea");
            refresh(area);
            GeSleep(5);
        }
        return false;
    }
    if (channel == BFM_INPUT_MOUSELEFT)
    {
        if (alt)
            dragLoop(area, channel, state.pressX, state.pressY, [&](Int32 x, Int32 y, Int32 px, Int32 py) {
                g.pitch -= kOrbitRadiansPerPixel * Float(y - py);
                g.heading -= kOrbitRadiansPerPixel * Float(x - px);
                const Matrix64 r = HPBToMatrix(Vector64(g.heading, g.pitch, 0.0));
                g.working = r;
                // Assigning r replaced the position too, so it is rebuilt here. The axes of r have
                // unit length, which keeps the camera exactly dist from the pivot.
                g.working.off = g.pivot - r.v3 * Float(g.dist);
                g.sendCamera("rotate");
            });
        else if (qualifier & QSHIFT)
            objectGesture(area, g, state);
        else if (mySettings != nullptr && mySettings->lockResolution())
            dragLoop(area, channel, state.pressX, state.pressY, [&](Int32 x, Int32 y, Int32 px, Int32 py) {
                state.panX += x - px;
                state.panY += y - py;
                // Clamping on every step lets the image move back at once when the pointer turns
                // round beyond the limit.
                clampImagePan(state);
            });
        else
            dragLoop(area, channel, state.pressX, state.pressY, [](Int32, Int32, Int32, Int32) {});
        finishMove(state, g.moved);
        return false;
    }
    if (channel == BFM_INPUT_MOUSEMIDDLE || channel == BFM_INPUT_MOUSERIGHT)
    {
        const bool middle = channel == BFM_INPUT_MOUSEMIDDLE;
        dragLoop(area, channel, state.pressX, state.pressY, [&](Int32 x, Int32 y, Int32, Int32) {
            // Without Alt the loop still runs until release and refreshes the image, but the
            // camera stays.
            if (!alt)
                return;
            const Float factor = middle ? g.speed : 2.0 * g.speed;
            const Float a = factor * Float(state.pressX - x), b = factor * Float(state.pressY - y);
            // Dragging 10 pixels right at speed 1 gives a = -10: the middle button shifts the
            // camera 10 units left, so the image follows the pointer, and the right button, at
            // double speed, moves it 20 forward.
            g.working.off = middle ? g.origin.off + g.working.v1 * a - g.working.v2 * b : g.origin.off + g.working.v3 * (b - a);
            g.sendCamera(middle ? "middle" : "renderArea4");
        });
        if (g.moved)
            DrawViews(DRAWFLAGS(0x502));
        return true;
    }
    return false;
}
