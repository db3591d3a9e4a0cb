#pragma once
// A function that a higher layer (or a test) registers for a lower one to call: set and read
// under a lock, called by the reader outside it, so the function may run a message loop or set
// the hook again.

#include <mutex>
#include <utility>

template <typename Function>
class ProcessHook
{
public:
    // An empty function removes the registered one.
    void set(Function function)
    {
        std::lock_guard<std::mutex> guard(mutex);
        registered = std::move(function);
    }
    Function get() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return registered;
    }

private:
    mutable std::mutex mutex;
    Function registered;
};
