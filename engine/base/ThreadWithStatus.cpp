/*
 * Runs a job as a plain run() call in the caller's thread, and discards status updates.
 */
#include "base/ThreadWithStatus.h"

ThreadWithStatus::ThreadWithStatus(const juce::String& name) : juce::Thread(name) {}

ThreadWithStatus::~ThreadWithStatus() = default;

bool ThreadWithStatus::runInCurrentThread()
{
    run();
    return true;
}

void ThreadWithStatus::setStatus(const juce::String&, int) {}

void ThreadWithStatus::clearStatus() {}
