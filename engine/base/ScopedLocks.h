#pragma once
// Lock guards over the toolkit's locks: each takes its lock when constructed and releases it
// when destroyed. The plain functions serve code whose lock spans do not follow a scope.

namespace juce { class CriticalSection; class ReadWriteLock; }

class ScopedMutexLock
{
public:
    explicit ScopedMutexLock(const juce::CriticalSection& mutex);
    ~ScopedMutexLock();
    ScopedMutexLock(const ScopedMutexLock&) = delete;
    ScopedMutexLock& operator=(const ScopedMutexLock&) = delete;

private:
    const juce::CriticalSection& mutex;
};

class ScopedReadLock
{
public:
    explicit ScopedReadLock(const juce::ReadWriteLock& lock);
    ~ScopedReadLock();
    ScopedReadLock(const ScopedReadLock&) = delete;
    ScopedReadLock& operator=(const ScopedReadLock&) = delete;

private:
    const juce::ReadWriteLock& lock;
};

class ScopedWriteLock
{
public:
    explicit ScopedWriteLock(const juce::ReadWriteLock& lock);
    ~ScopedWriteLock();
    ScopedWriteLock(const ScopedWriteLock&) = delete;
    ScopedWriteLock& operator=(const ScopedWriteLock&) = delete;

private:
    const juce::ReadWriteLock& lock;
};

void lockMutex(const juce::CriticalSection& mutex);
void unlockMutex(const juce::CriticalSection& mutex);
void lockRead(const juce::ReadWriteLock& lock);
void unlockRead(const juce::ReadWriteLock& lock);
void lockWrite(const juce::ReadWriteLock& lock);
void unlockWrite(const juce::ReadWriteLock& lock);
