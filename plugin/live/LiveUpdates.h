// The live viewer's interactive update logic, shared by the live viewer, the small render
// window, the scene hook, the settings dialog and the plug-in's tags: when host edits are
// scanned, which kinds of scene items (the update flags: 1 materials, 2 lights, 4 geometry,
// 8 other items, 16 camera), and whether the engine changes are flushed at once or handed to
// the send thread. Main thread only; the flags guard against re-entry through nested host
// event handling, not against other threads.
#pragma once

#include "c4d.h"

class zizuzaLive;

extern bool checkCamera, checkMaterial, checkLight;
extern bool checkInProgress;
extern Int32 checkBusy;
extern Float checkTime;
extern Int32 msgChange, msgTimeChange, msgAsyncEditor;
extern Int32 waitIndragTime;
// The pointer position of the last drop or cursor message, in image-area pixels.
extern Int32 cx, cy;
// The kinds the last scan was asked for, and how long the last update step took.
extern Int32 lastScanFlags;
extern Int32 lastUpdateMilliseconds;

// Both windows' timers at the interval; 0 stops them.
void SetTimers(Int32 ms);
void OnTimer(const BaseContainer& msg);
// The core messages of the live viewer or, while it exists, the small render window; without
// either, the message hub's (dialog null) while a render for the host's viewport runs.
Int32 CheckZizuzaCoreMessage(GeDialog* dialog, Int32 id, const BaseContainer& msg);
// Whether a render shows what the user edits: in the live viewer, or, started without it, in
// the host's viewport (the controller's overlay flag, set by the start for the viewport).
bool rendersForTheUser(const zizuzaLive* live);
// The throttled asynchronous check; 1 when a check ran.
Int32 checkASyncUpdates();
// One update step; non-zero when something changed. A step the engine cannot take yet (it has
// not taken the last change) is owed: the controller keeps its kinds for the next step.
Int32 ProcessUpdate(Int32 flags, Int32 async);
// The owed step, once the engine has taken the last change; the viewer's timer and its refresh
// message ask for it, so an edit whose step was refused needs no further host event.
Int32 runPendingUpdate();
// The change scan: 1 when something changed, changed gets the kinds that did. A call while a
// scan runs answers 0 and leaves the running scan's state alone.
Int32 checkAllUpdates(Int32 flags, Int32& changed);
// Whether the scene checks may walk the controller's document now: the engine is ready, no
// export or final render runs (they rebuild what the checks rebuild) and the document is the
// active one.
bool sceneChecksMayRun(zizuzaLive* live, BaseDocument* doc);
