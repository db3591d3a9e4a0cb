/*
 * Forwards the plain lock functions to the JUCE locks and builds the guards on them, so a guard
 * and a hand-written lock span behave alike. The guards keep only a reference, so the lock must
 * outlive them.
 */
#include "base/ScopedLocks.h"

#include <juce_core/juce_core.h>

void lockMutex(const juce::CriticalSection& mutex) { mutex.enter(); }
void unlockMutex(const juce::CriticalSection& mutex) { mutex.exit(); }
// Several threads may hold the read side together; the write side shuts other threads out.
void lockRead(const juce::ReadWriteLock& lock) { lock.enterRead(); }
void unlockRead(const juce::ReadWriteLock& lock) { lock.exitRead(); }
void lockWrite(const juce::ReadWriteLock& lock) { lock.enterWrite(); }
void unlockWrite(const juce::ReadWriteLock& lock) { lock.exitWrite(); }

ScopedMutexLock::ScopedMutexLock(const juce::CriticalSection& mutex) : mutex(mutex) { lockMutex(mutex); }
ScopedMutexLock::~ScopedMutexLock() { unlockMutex(mutex); }

ScopedReadLock::ScopedReadLock(const juce::ReadWriteLock& lock) : lock(lock) { lockRead(lock); }
ScopedReadLock::~ScopedReadLock() { unlockRead(lock); }

ScopedWriteLock::ScopedWriteLock(const juce::ReadWriteLock& lock) : lock(lock) { lockWrite(lock); }
ScopedWriteLock::~ScopedWriteLock() { unlockWrite(lock); }
