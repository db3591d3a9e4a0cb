#pragma once
// Saving images in the background. Until the queue is started (nothing in the engine's start-up
// does) every request is saved at once in the requesting thread. Once started, requests made on
// the GUI message thread are saved on a pool of threads; completion comes back to the message
// thread, which reports it in the main window's status bar, and a quit waits in a small window
// until every queued file is written.

#include <juce_core/juce_core.h>

#include "nodes/RefCounter.h"

class ImageSaveJob;

// Also sets OpenEXR's global thread count, so one EXR save may use as many threads.
void startImageSaveQueue(int threadCount);
// Saves that were queued and never started are dropped (with the empty files made for them).
void stopImageSaveQueue();
bool imageSaveQueueRunning();
// Saved at once (and its result returned) without a queue or off the message thread; otherwise
// the target file is created empty, the save is queued, and true means it was queued.
bool queueImageSave(const RefPtr<ImageSaveJob>& job);
int pendingImageSaveCount();
// Called by the application's quit request: runs the "Saving images" window modally until the
// last pending save has ended. Returns at once when nothing is pending.
void waitForPendingImageSaves();
// The waiting window's text, empty while it is not open.
juce::String imageSaveWaitText();
