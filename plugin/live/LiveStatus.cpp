// The controller's export message, render status word and user message display.
#include "LiveStatus.h"

#include "zizuzaLive.h"

#include "RenderDialog.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"

namespace {

// Turns export stages, update flags and the render status into short texts for the host's status
// bar and the live viewer. setExportStatus stores the stage, lets exportMessage build the text and
// keeps it under a mutex until pendingExportMessage reads it. User messages go another way:
// showInViewerStatus appends to a list guarded by the lockMessages flag, and displayRenderStatus
// puts the newest one behind the status word. The viewer's text is set on the main thread only;
// calls from other threads post an event instead.
struct Letter
{
    Int32 bit;
    const char* letter;
};
// In the order the letters are written; particles (0x200) have none.
const Letter kLetters[] = {
    {UPDATEFLAG_CAMERA, "C"},    {UPDATEFLAG_MATERIALS, "M"},       {UPDATEFLAG_OTHERS, "O"},
    {UPDATEFLAG_GEOMETRY, "G"},  {UPDATEFLAG_LIGHTS, "L"},          {UPDATEFLAG_ENVIRONMENT, "E"},
    {UPDATEFLAG_INSTANCES, "I"}, {UPDATEFLAG_INSTANCES_AGAIN, "i"}, {UPDATEFLAG_BITMAPS, "B"},
};

// Indexed by stage number. EXPORTSTATUS_UPDATING and later stages have no entry, because
// exportMessage builds their text itself.
const char* const kStageTexts[] = {"", "Checking....", "Checked.", "Collect", "Export Materials", "Lights/Env.", "Creating geometry...."};

const char* const kStatusWords[] = {"", "", "[READY]", "[IDLE]", "[EXPORTING]", "[RENDERING]", "[FINISHED]"};

constexpr Int32 kMaxDots = 5;

} // namespace

// The range test keeps the index inside the table: 3 gives "[IDLE]", while 1 and 7 give an empty
// string.
String renderStatusWord(Int32 status)
{
    return status >= RENDERSTATUS_READY && status <= RENDERSTATUS_FINISHED ? String(kStatusWords[status]) : String();
}

// The order comes from the table, not from the bit values. Bits without an entry add nothing, so
// 0x200 alone gives an empty string.
String updateFlagLetters(Int32 flags)
{
    String letters;
    for (const Letter& l : kLetters)
        if (flags & l.bit)
            letters += String(l.letter);
    return letters;
}

void LiveStatus::exportMessage(Int32 flags, String& letters, String& text)
{
    if (flags != 0)
        live.lastUpdateFlags.store(flags);
    letters = String();
    text = String();
    // The letters come from this call's flags, not from the kept ones, so a call with 0 shows
    // none.
    if (live.lastUpdateFlags.load() != 0)
        letters = updateFlagLetters(flags);
    if (letters.Content())
        letters = String("[") + letters + String("] ");
    const Int32 stage = live.exportStage.load();
    if (stage == EXPORTSTATUS_CHECKING)
    {
        // A new check restarts the count, so the next updating text begins with one dot.
        exportDots.store(0);
        text = String(kStageTexts[stage]);
    }
    else if (stage > EXPORTSTATUS_CHECKING && stage < EXPORTSTATUS_UPDATING)
        text = String(kStageTexts[stage]);
    else if (stage == EXPORTSTATUS_UPDATING)
    {
        // Counts 1 to 5 and around again: after five dots the sum is 6, which exceeds kMaxDots and
        // becomes 1.
        Int32 dots = exportDots.load() + 1;
        if (dots > kMaxDots)
            dots = 1;
        exportDots.store(dots);
        text = String("Updating") + String(Int(dots), UInt32('.'));
    }
    else if (stage == EXPORTSTATUS_UPDATE_DONE)
        text = String("Updated: ") + String::FloatToString(updateMilliseconds()) + String(" ms.");
}

void LiveStatus::setExportStatus(Int32 stage, Int32 flags, Bool fromOtherThread)
{
    if (stage != EXPORTSTATUS_KEEP)
        live.exportStage.store(stage);
    String letters, text;
    // Without a viewer both strings stay empty, the dots do not advance and the flags are not
    // kept; the status bar then gets a single blank.
    if (renderDlg != nullptr)
    {
        exportMessage(flags, letters, text);
        // The viewer shows it on the main thread; other threads touch no dialog.
        {
            std::lock_guard<std::mutex> lock(exportMessageMutex);
            exportMessageText = letters + text;
            exportMessageFromThread = fromOtherThread;
        }
        // Posted after the text is stored, so whoever handles the event finds the new message.
        if (fromOtherThread)
            SpecialEventAdd(MSG_ZIZUZA_REFRESH_VIEW, 0, 0);
    }
    StatusSetText(letters + String(" ") + text);
}

// Reading does not clear the message, so repeated calls return the same text until setExportStatus
// replaces it. The pointer may be null.
String LiveStatus::pendingExportMessage(Bool* fromOtherThread)
{
    std::lock_guard<std::mutex> lock(exportMessageMutex);
    if (fromOtherThread != nullptr)
        *fromOtherThread = exportMessageFromThread;
    return exportMessageText;
}

Bool LiveStatus::takeNewestStatusLine(String& line)
{
    // One attempt only, without waiting. When the lock is taken, line keeps its value and the
    // messages stay in the list for a later call.
    if (lockMessages.test_and_set(std::memory_order_acquire))
        return false;
    const bool any = !live.statusLines.empty();
    if (any)
        line = live.statusLines.back();
    live.statusLines.clear();
    lockMessages.clear(std::memory_order_release);
    return any;
}

void LiveStatus::displayRenderStatus(Int32)
{
    if (!live.interfaceReady.load() || renderDlg == nullptr)
        return;
    // The viewer's gadgets belong to the main thread: the hub shows the status at its next
    // core message.
    if (!GeIsMainThread())
    {
        SpecialEventAdd(MSG_ZIZUZA_REFRESH_BUTTONS, 0, 0);
        return;
    }
    if (live.getStatus() != RENDERSTATUS_NOT_INITIALISED)
        statusWord = renderStatusWord(live.getStatus());
    // The result can be ignored: on false lastStatusLine is unchanged, so the previous message
    // stays on show.
    takeNewestStatusLine(lastStatusLine);
    renderDlg->setStatusText(statusWord + String("  ") + lastStatusLine);
}

void LiveStatus::showInViewerStatus(const String& text)
{
    while (lockMessages.test_and_set(std::memory_order_acquire))
        GeSleep(1);
    live.statusLines.push_back(text);
    // Must be released before displayRenderStatus, whose single attempt at the same lock would
    // otherwise fail and leave the new text unseen.
    lockMessages.clear(std::memory_order_release);
    displayRenderStatus(0);
}

void LiveStatus::startUpdateTimer()
{
    std::lock_guard<std::mutex> lock(updateTimerMutex);
    updateTimer.startTime(true);
}

void LiveStatus::endUpdateTimer()
{
    std::lock_guard<std::mutex> lock(updateTimerMutex);
    updateTimer.endTime();
}

// exportMessage calls this for the finished stage, so its callers must not hold updateTimerMutex,
// which cannot be locked twice by one thread.
Float LiveStatus::updateMilliseconds()
{
    std::lock_guard<std::mutex> lock(updateTimerMutex);
    return updateTimer.getTimer();
}
