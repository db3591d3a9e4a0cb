// The controller's status texts: the export message, the render status word with the newest
// user message in the live viewer, and the stopwatch of the last flush.
#pragma once

#include <atomic>
#include <mutex>

#include "c4d.h"
#include "core/myTimer.h"

class zizuzaLive;

// The status word of a render status; empty for 1, which keeps the word shown before.
String renderStatusWord(Int32 status);
// The letters of the update flags set, in their fixed order ("CM" for camera and materials).
String updateFlagLetters(Int32 flags);

class LiveStatus
{
public:
    explicit LiveStatus(zizuzaLive& live) : live(live) {}

    // Export and render status texts.
    void setExportStatus(Int32 stage, Int32 flags, Bool fromOtherThread);
    // The letters ("[CM] ", or empty) and the stage text of the export message; counts the dots
    // of stage 7 and keeps nonzero flags as the last update flags.
    void exportMessage(Int32 flags, String& letters, String& text);
    // The last message setExportStatus built for the live viewer, and whether it came from
    // another thread.
    String pendingExportMessage(Bool* fromOtherThread);
    void displayRenderStatus(Int32 unused);
    // The text as the live viewer's newest status line, shown from any thread.
    void showInViewerStatus(const String& text);
    // The newest user message, when the message lock is free at once; the list is emptied.
    Bool takeNewestStatusLine(String& line);

    // The stopwatch of the last flush, from the threads that flush.
    void startUpdateTimer();
    void endUpdateTimer();
    Float updateMilliseconds();

private:
    zizuzaLive& live;
    std::atomic<Int32> exportDots {0};
    myTimer updateTimer;
    std::mutex updateTimerMutex;
    std::mutex exportMessageMutex;
    String exportMessageText;
    Bool exportMessageFromThread = false;
    // What displayRenderStatus shows; kept from call to call.
    String statusWord;
    String lastStatusLine;
};
