// The live viewer: the plug-in's window for interactive rendering, with its status text in the
// menu line and the image area filling the rest; and the small render window, which carries no
// image and, while it exists, takes the live viewer's core messages and timers. Both run on the
// host's main thread; the update logic they share is in LiveUpdates.h.
#pragma once

#include <atomic>

#include "RenderArea.h"
#include "c4d.h"
#include "widgets/StatusLineArea.h"

class RenderDialog : public GeDialog
{
public:
    enum : Int32 { ID_AREA = 10280, ID_STATUS = 10281, ID_AREA_GROUP = 12044, ID_TOOLBAR_ROW = 12045 };

    RenderDialog();
    ~RenderDialog() override;

    void setSize(Int32 width, Int32 height);
    void setDocument(BaseDocument* live, BaseDocument* render);
    void setLocked(Int32 flag) { locked = flag != 0; }
    // From any thread: the text and a redraw of the area, drawn on the main thread.
    void setExportMessage(const String& text, Bool threaded);
    // The engine's current image into the area; off the main thread only the request is kept
    // and the area's redraw, on the main thread, copies it.
    void refreshRenderView(Int32 threaded);
    // The size of the image area.
    void getSize(Int32& width, Int32& height) const;
    // The status line in the menu line: the words that fit, the whole text as its bubble help.
    void setStatusText(const String& text) { statusLine.setText(text); }

    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    Bool AskClose() override;
    void Timer(const BaseContainer& msg) override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    cRenderArea renderArea;
    StatusLineArea statusLine;
    Int32 imageWidth = 400, imageHeight = 300;
    BaseDocument* liveDoc = nullptr;
    BaseDocument* renderDoc = nullptr;
    bool locked = false;
    std::atomic<bool> needRefresh {false};
    bool showStatusLine = true;
    // Set when the host's saved layout brought the window back.
    bool restoredFromLayout = false;
    BaseBitmap* infoBarLine = nullptr;
    BaseBitmap* infoBarGpu = nullptr;
    BaseBitmap* infoBarMemory = nullptr;
};

class ZizuzaDialog : public GeDialog
{
public:
    enum : Int32 { ID_SEND_BUTTON = 10234, ID_TOOLBAR_GROUP = 10232 };

    ZizuzaDialog();
    ~ZizuzaDialog() override = default;

    void setDocument(BaseDocument* live, BaseDocument* render)
    {
        liveDoc = live;
        renderDoc = render;
    }
    // Locked during a scene export: both windows' timers stop, and run again when unlocked.
    void SetLocked(bool lockedNow);

    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    Bool AskClose() override;
    void Timer(const BaseContainer&) override {}

    AutoLock lock;
    BaseDocument* liveDoc = nullptr;
    BaseDocument* renderDoc = nullptr;
};

extern ZizuzaDialog* zizuzaDlg;

// The live controller's openers and closers of both windows (one object each, made on the
// first open). Closing stops the window's events, destroys its window and frees it.
Bool openRenderDialog();
void closeRenderDialog();
// False, with a message and the settings dialog opened instead, while the engine is not ready.
Bool openZizuzaDialog();
void closeZizuzaDialog();
