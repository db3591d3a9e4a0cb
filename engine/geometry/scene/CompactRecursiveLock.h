#pragma once
// A recursive lock of eight bytes, for objects a scene holds by the hundred thousand (every
// compiled mesh has one): std::recursive_mutex takes 40. The owner's thread tag is the lock word;
// a thread that finds it taken sleeps on one of a few shared condition variables picked by the
// lock's address, so locks that share one only wake each other's sleepers, which look again and
// sleep on. Meets BasicLockable (std::lock_guard).

#include <atomic>
#include <cstdint>

class CompactRecursiveLock
{
public:
    CompactRecursiveLock() = default;
    CompactRecursiveLock(const CompactRecursiveLock&) = delete;
    CompactRecursiveLock& operator=(const CompactRecursiveLock&) = delete;

    void lock();
    void unlock();

private:
    void waitForTurn(uint32_t tag);

    // The owner's thread tag; 0 while free.
    std::atomic<uint32_t> owner{0};
    // Locks the owner took and has not given back; only the owner reads or writes it.
    uint16_t depth = 0;
    // Set by a thread about to sleep on this lock; the unlock that clears it wakes the sleepers.
    std::atomic<bool> sleepers{false};
};
