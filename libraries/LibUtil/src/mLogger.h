#pragma once
// The base library's logger: any number of threads queue time-stamped lines into a lock-free
// ring; draining hands them, in order, to the sinks. It is separate from the engine's log.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>

#include "LibUtil/src/mMutex.h"
#include "LibUtil/src/mPtrArray.h"
#include "LibUtil/src/mString.h"

class mLogSink
{
public:
    virtual ~mLogSink() = default;
    // One line: NUL-terminated, ending with CR LF.
    virtual void write(const char* line) = 0;
    virtual void flush() {}
};

class mLogger
{
public:
    static constexpr int kSlotCountLog2 = 20;
    static constexpr int32_t kMaxMessage = 4091;

    static mLogger* instance();

    // Tests build small loggers of their own; the process-wide one has 2^20 slots.
    explicit mLogger(int slotCountLog2 = kSlotCountLog2);
    ~mLogger();
    mLogger(const mLogger&) = delete;
    mLogger& operator=(const mLogger&) = delete;

    void log(const char* level, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void logv(const char* level, const char* file, int line, const char* format, va_list args);
    // Takes a line block made with std::malloc; the logger frees it after delivery.
    void enqueue(char* line);
    void drain();
    void addSink(std::unique_ptr<mLogSink> sink);
    void removeAllSinks();
    void startDrainThread(int32_t milliseconds);

    // The line for a message at the given wall-clock time, without the CR LF.
    static mString composeLine(const char* level, const char* file, int line, double wallTime, const char* message);

private:
    struct Slot
    {
        std::atomic<int64_t> sequence;
        char* line;
    };

    std::unique_ptr<Slot[]> ring_;
    const int64_t mask_;
    alignas(64) std::atomic<int64_t> enqueuePosition_{0};
    alignas(64) std::atomic<int64_t> dequeuePosition_{0};
    alignas(64) mMutex drainLock_;
    mPtrArray<mLogSink> sinks_{8, true};
};
