#pragma once
// The base of the engine's long jobs (file data with progress, scene loaders, pass export,
// the login server): a named toolkit thread that can be cancelled and reports its status.
// Jobs run in the calling thread through runInCurrentThread; a front end may instead start
// the thread and show the status.

#include <juce_core/juce_core.h>

class CancelableTask
{
public:
    // Asks the task to stop; the task decides when it does.
    virtual void cancel() = 0;
    virtual bool isCancelable() = 0;
    // Asks the task to stop and waits up to the time for it; true when it no longer runs.
    // Tasks that run in their caller's thread answer at once.
    virtual bool cancelAndWait(int /*milliseconds*/)
    {
        cancel();
        return true;
    }
    virtual ~CancelableTask() = default;
};

class ThreadWithStatus : public juce::Thread, public CancelableTask
{
public:
    explicit ThreadWithStatus(const juce::String& name);
    ~ThreadWithStatus() override;

    void run() override = 0;
    void cancel() override {}
    bool isCancelable() override { return true; }

    // Runs the job's work in the calling thread; true once it comes back, whatever the job's
    // own result (the job reports that itself).
    bool runInCurrentThread();

    // progress is -1 when no figure is known. Nothing displays the status yet.
    void setStatus(const juce::String& status, int progress);
    void clearStatus();
};
