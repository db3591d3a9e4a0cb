// The host's general calls: console and status bar, the machine, world plug-in data, events,
// the clock and the main-thread test.
#pragma once

#include "BaseContainer.h"
#include "Filename.h"

class BaseDraw;
class BaseList2D;

void GePrint(const String& text);
void GeConsoleOut(const String& text);
void StatusSetText(const String& text);
void StatusClear();
void StatusSetSpin();
void StatusSetBar(Int32 percent);

// Stand-in choice: the host reports Linux (never 2, macOS) unless the session says otherwise.
Int32 GeGetCurrentOS();
Int32 GeGetVersionType();
// The release times 1000 (17000 for R17).
Int32 GetC4DVersion();
struct ScreenDimensions
{
    Int32 sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
};
Bool GeGetScreenDimensions(Int32 x, Int32 y, Bool wholeScreen, ScreenDimensions* dims);
// Recorded only: the host opens no files with other programs.
Bool GeExecuteFile(const Filename& path);
// Shows the node in the host's attribute manager. Recorded only ("FindInManager" with the
// node's name); false for null. Main thread.
Bool FindInManager(BaseList2D* node);

// The host-owned container under the id, null when there is none (also when it is empty).
BaseContainer* GetWorldPluginData(Int32 id);
// With add the container is merged into the one stored, else it replaces it.
Bool SetWorldPluginData(Int32 id, const BaseContainer& bc, Bool add = true);

// The host's preferences, the host's to keep: of them the plug-in reads the colour profile
// (WPREF_COLOR_PROFILE).
BaseContainer* GetWorldContainerInstance();

// Posts a core message; from any thread. p1 and p2 reach the receivers as the container's
// 'Mci1' and 'Mci2' (GetVoid).
Bool SpecialEventAdd(Int32 messageid, UInt p1 = 0, UInt p2 = 0);
// Asks for one change event (604) on the main loop; requests before it is sent merge.
void EventAdd(EVENT flags = EVENT_0);
// Delivers a core message now on the main thread; from another thread, hands it to the main
// loop and waits (at most 10 s of host time).
Bool GeSyncMessage(Int32 messageid, Int32 destid = 0, UInt p1 = 0, UInt p2 = 0);
// Recorded: the views redraw (scene hooks draw where a view is drawn).
Bool DrawViews(DRAWFLAGS flags, BaseDraw* bd = nullptr);

// The host's clock: real time, or virtual time in tests (HostClock.h).
void GeSleep(Int32 milliseconds);
Int32 GeGetTimer();
Float GeGetMilliSeconds();
Bool GeIsMainThread();

// The pointer shape the host shows, by the ids plug-ins give (2 is the normal arrow). Stand-in
// choice: the shape is recorded ("GeShowMouse") and a shown window keeps its arrow. Main thread.
void GeShowMouse(Int32 pointer);
// Host side: the shape shown last in this session, 2 before any.
Int32 HostPointerShape();
