/*
 * Turns log calls into time-stamped lines and passes them through a ring of slots to the sinks.
 * logv formats a line and enqueue claims a slot for it with atomics, while drain, under
 * drainLock_, takes lines out in queue order, writes them to the sinks and frees them. A slot's
 * sequence tells whose turn it is: equal to a position, it is free for that position's line; one
 * more, it holds that line. Draining happens on the background thread, at exit, in the destructor
 * and in a producer that finds the ring full.
 */
#include "LibUtil/src/mLogger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LibUtil/src/mThread.h"
#include "LibUtil/src/mTime.h"

namespace mLoggerDetail {

std::atomic<mLogger*> gInstance{nullptr};
std::atomic<bool> gDrainRunning{true};

void drainAtExit()
{
    if (mLogger* logger = gInstance.load())
        logger->drain();
}

// The interval travels in the pointer's own bits, so nothing has to be allocated or freed for it.
// The loop looks up the process-wide logger anew each round and just sleeps while there is none.
intptr_t drainLoop(void* milliseconds)
{
    const auto wait = static_cast<int32_t>(reinterpret_cast<intptr_t>(milliseconds));
    while (gDrainRunning.load())
    {
        if (mLogger* logger = gInstance.load())
            logger->drain();
        mThread::sleepMs(wait);
    }
    return 0;
}

char* copyToBlock(const std::string& text)
{
    auto* block = static_cast<char*>(std::malloc(text.size() + 3));
    if (block)
        std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

} // namespace mLoggerDetail

// Threads may race here: each builds a logger, one exchange succeeds, and a loser deletes its own
// and returns the winner, which the failed exchange left in expected. Only the winner registers
// the exit handler.
mLogger* mLogger::instance()
{
    mLogger* current = mLoggerDetail::gInstance.load();
    if (current)
        return current;
    auto* created = new mLogger();
    mLogger* expected = nullptr;
    if (!mLoggerDetail::gInstance.compare_exchange_strong(expected, created))
    {
        delete created;
        return expected;
    }
    std::atexit(mLoggerDetail::drainAtExit);
    return created;
}

// slotCountLog2 = 4 gives 16 slots and mask 15, so pos & mask_ is the slot of a position. Slot k
// starts with sequence k, free for the first lap.
mLogger::mLogger(int slotCountLog2)
    : ring_(new Slot[size_t(1) << slotCountLog2]), mask_((int64_t(1) << slotCountLog2) - 1)
{
    for (int64_t k = 0; k <= mask_; ++k)
    {
        ring_[k].sequence.store(k, std::memory_order_relaxed);
        ring_[k].line = nullptr;
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    mTimeBase();
}

mLogger::~mLogger()
{
    {
        mMutexLock lock(drainLock_);
        // A logger that lost the race in instance(), or a test's own, must not stop the drain
        // thread of the process-wide one.
        if (mLoggerDetail::gInstance.load() == this)
            mLoggerDetail::gDrainRunning.store(false);
        // drain takes drainLock_ again, which works because mMutex is recursive.
        drain();
    }
    sinks_.clear();
}

mString mLogger::composeLine(const char* level, const char* file, int line, double wallTime, const char* message)
{
    const mDateTime when = mToDateTime(wallTime);
    mStringBuilder text(512);
    text.appendChars(level ? level : "", -1);
    text.appendChar(':');
    text.appendInt32(when.year, 4);
    text.appendChar('-');
    text.appendInt32(when.month, 2);
    text.appendChar('-');
    text.appendInt32(when.day, 2);
    text.appendChar(' ');
    text.appendInt32(when.hour, 2);
    text.appendChar(':');
    text.appendInt32(when.minute, 2);
    text.appendChar(':');
    text.appendInt32(when.second, 2);
    text.appendChar('.');
    // Nanoseconds become six digits of microseconds: 250000000 is written as 250000.
    text.appendInt32(when.nanosecond / 1000, 6);
    if (file)
    {
        text.appendChar(':');
        text.appendChars(file, -1);
        text.appendChar(':');
        text.appendInt32(line);
        text.appendChar(':');
    }
    else
        text.appendChars(":::", 3);
    text.appendChars(message, -1);
    return text.toString();
}

void mLogger::log(const char* level, const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logv(level, file, line, format, args);
    va_end(args);
}

void mLogger::logv(const char* level, const char* file, int line, const char* format, va_list args)
{
    if (!format)
        return;
    // One newline at the end of the format is dropped, since CR LF is added below; newlines from
    // the arguments stay.
    std::string trimmedFormat(format);
    if (!trimmedFormat.empty() && trimmedFormat.back() == '\n')
        trimmedFormat.pop_back();
    char message[kMaxMessage + 1];
    // Longer messages are cut to kMaxMessage characters.
    std::vsnprintf(message, sizeof message, trimmedFormat.c_str(), args);
    std::string text = composeLine(level, file, line, mWallClock(), message).c_str();
    text += "\r\n";
    if (char* block = mLoggerDetail::copyToBlock(text))
        enqueue(block);
}

void mLogger::enqueue(char* line)
{
    for (;;)
    {
        int64_t pos = enqueuePosition_.load(std::memory_order_relaxed);
        Slot& slot = ring_[pos & mask_];
        const int64_t seq = slot.sequence.load(std::memory_order_acquire);
        if (seq == pos)
        {
            // Relaxed order is enough for the claim; the release store of the sequence below is
            // what publishes the line to drain.
            if (enqueuePosition_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
            {
                slot.line = line;
                slot.sequence.store(pos + 1, std::memory_order_release);
                return;
            }
        }
        else if (seq - pos < 0)
            drain();
    }
}

// With 16 slots, position 16 maps to slot 0. Until its first line is taken, that slot's sequence
// is 1, so enqueue sees the ring as full; taking the line sets it to 0 + 15 + 1 = 16, free for
// position 16.
void mLogger::drain()
{
    mMutexLock lock(drainLock_);
    const uint64_t sinkCount = sinks_.count();
    for (;;)
    {
        int64_t pos = dequeuePosition_.load(std::memory_order_relaxed);
        Slot& slot = ring_[pos & mask_];
        const int64_t seq = slot.sequence.load(std::memory_order_acquire);
        if (seq == pos + 1)
        {
            if (!dequeuePosition_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                continue;
            char* line = slot.line;
            slot.line = nullptr;
            // The slot is given back before the sinks run, so producers can refill it during slow
            // writes; the line pointer must be read out first.
            slot.sequence.store(pos + mask_ + 1, std::memory_order_release);
            for (uint64_t k = 0; k < sinkCount; ++k)
                sinks_.at(k)->write(line);
            std::free(line);
        }
        else if (seq - (pos + 1) < 0)
            break;
    }
    // Sinks are flushed once per drain, even when no line was waiting.
    for (uint64_t k = 0; k < sinkCount; ++k)
        sinks_.at(k)->flush();
}

void mLogger::addSink(std::unique_ptr<mLogSink> sink)
{
    if (!sink)
        return;
    mMutexLock lock(drainLock_);
    sinks_.append(sink.release());
}

// Lines still queued are not delivered first; drained while there is no sink, they are freed
// unseen.
void mLogger::removeAllSinks()
{
    mMutexLock lock(drainLock_);
    sinks_.clear();
}

void mLogger::startDrainThread(int32_t milliseconds)
{
    // Lives to the end of the process, like the logger it drains.
    static mThread* thread = nullptr;
    // Later calls change nothing, not even the interval.
    if (thread)
        return;
    thread = new mThread(mLoggerDetail::drainLoop, reinterpret_cast<void*>(intptr_t(milliseconds)));
    thread->start();
}
