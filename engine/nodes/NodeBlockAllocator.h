#pragma once
// An allocator for the nodes of the node system's large node-based containers (a graph's map of
// its items, the change manager's observations): a large scene holds a few such nodes an object,
// and the heap's own header and size rounding cost each of them 16 bytes beside its 48 or 64.
// Nodes of one size come from blocks of a pool shared by every container of it, each node kept
// at its own size; a freed node is reused by the next. The pool keeps its blocks for the process
// (a scene closed leaves them to the next one). Requests of more than one element (bucket
// arrays) go to the heap. Thread safe: containers of different graphs are edited on any thread.
// Under the address sanitizer every node comes from the heap, so that its checks of freed
// memory still cover these containers.

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace nodeBlockPoolDetail
{
// The free nodes of one size and alignment, and the blocks they were cut from.
template <size_t Size, size_t Align>
class SizePool
{
public:
    static SizePool& instance()
    {
        // Never destroyed: containers of static objects may give their nodes back at exit.
        static SizePool* const pool = new SizePool;
        return *pool;
    }

    void* take()
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (freeNodes == nullptr)
            addBlock();
        FreeNode* node = freeNodes;
        freeNodes = node->next;
        return node;
    }

    void give(void* memory)
    {
        const std::lock_guard<std::mutex> hold(lock);
        auto* node = static_cast<FreeNode*>(memory);
        node->next = freeNodes;
        freeNodes = node;
    }

private:
    struct FreeNode
    {
        FreeNode* next;
    };
    static constexpr size_t nodeBytes = (Size + Align - 1) / Align * Align;
    static_assert(nodeBytes >= sizeof(FreeNode) && Align >= alignof(FreeNode));
    static constexpr size_t nodesPerBlock = nodeBytes <= 1024 ? 65536 / nodeBytes : 64;

    void addBlock()
    {
        char* block = static_cast<char*>(::operator new(nodeBytes * nodesPerBlock, std::align_val_t(Align)));
        blocks.push_back(block);
        for (size_t i = nodesPerBlock; i-- > 0;)
        {
            auto* node = reinterpret_cast<FreeNode*>(block + i * nodeBytes);
            node->next = freeNodes;
            freeNodes = node;
        }
    }

    std::mutex lock;
    FreeNode* freeNodes = nullptr;
    std::vector<char*> blocks;
};
} // namespace nodeBlockPoolDetail

template <typename T>
class NodeBlockAllocator
{
#if defined(__SANITIZE_ADDRESS__) || defined(ZIZUZA_UNDER_ADDRESS_SANITIZER)
    static constexpr bool pooled = false;
#else
    static constexpr bool pooled = alignof(T) >= alignof(void*);
#endif

public:
    using value_type = T;

    NodeBlockAllocator() noexcept = default;
    template <typename U>
    NodeBlockAllocator(const NodeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (pooled && count == 1)
            return static_cast<T*>(nodeBlockPoolDetail::SizePool<sizeof(T), alignof(T)>::instance().take());
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }

    void deallocate(T* memory, size_t count) noexcept
    {
        if (pooled && count == 1)
            nodeBlockPoolDetail::SizePool<sizeof(T), alignof(T)>::instance().give(memory);
        else
            ::operator delete(memory);
    }

    template <typename U>
    bool operator==(const NodeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const NodeBlockAllocator<U>&) const noexcept
    {
        return false;
    }
};
