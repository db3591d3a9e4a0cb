// The change flush: hands the plug-in's changes of the engine's node graphs to the renderer,
// synchronously or (from the send thread) asynchronously; and the material link id counter.
#pragma once

#include <atomic>
#include <cstdint>

#include "c4d.h"

// 1 when the engine has taken over the last flush (a new one may start), else 0.
int updateCompleted();
// 1 when flushed; 0 when nothing was flushed this time (the caller tries again later). The
// arguments name the caller and change nothing.
int ApiUpdate(bool flag, const String& caller);
// 1 when an asynchronous flush started; 0 when nothing was flushed.
int ApiAsyncUpdate(bool flag, const String& caller);
// A synchronous flush that flushed nothing leaves a flush owed, which the send thread makes as
// soon as the engine takes one: most callers make no second attempt, and their change would
// wait for the next edit. takeOwedFlush clears what it returns.
bool flushIsOwed();
bool takeOwedFlush();
void oweFlush();
// The engine's notice that it took an asynchronous flush over.
void asyncCallback(uint64_t changeLevel, void* userData);

// The next material link id.
extern std::atomic<Int32> IP;
void resetID();
Int32 getNewID();
