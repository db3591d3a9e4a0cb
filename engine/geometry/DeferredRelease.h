#pragma once
// What a cancelled compile built, dropped on a thread of its own. Giving hundreds of megabytes of
// touched pages back to the system takes a loaded machine from tens to hundreds of milliseconds,
// which the cancelled compile would otherwise spend before it returns. One helper thread drops
// what it is handed, in order; it starts with the first hand-over, and at exit it drops what is
// still queued and is joined.

#include <memory>
#include <new>
#include <utility>

class DeferredRelease
{
public:
    // The object must own all it holds: nothing it refers to may end before the helper drops it.
    // Without the memory or the thread to hand it over, it is dropped here.
    template <typename T>
    static void hand(T owned)
    {
        try
        {
            push(std::make_unique<Held<T>>(std::move(owned)));
        }
        catch (const std::bad_alloc&)
        {
        }
    }

    // Returns once everything handed before the call has been dropped.
    static void waitUntilDropped();

    // Gives the heap's free pages back to the system on the helper thread, after what was handed
    // before. A compile frees hundreds of bytes a triangle of working memory (primitives, split
    // references, bins) in pieces the allocator keeps for reuse, which a render would otherwise
    // keep resident for as long as the process lives.
    static void returnFreedMemory();
    // The same on the calling thread, at once: for a stage that frees large pieces of working
    // memory while it makes what replaces them.
    static void returnFreedMemoryNow();

    struct Item
    {
        virtual ~Item() = default;
    };

private:
    template <typename T>
    struct Held : Item
    {
        explicit Held(T value) : value(std::move(value)) {}
        T value;
    };

    static void push(std::unique_ptr<Item> item);
};
