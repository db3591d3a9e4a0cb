// Collects the nodes cloned through it so that Translate can point links among the clones at
// the clones.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "BaseLink.h"

class BaseDocument;
class C4DAtom;

class AliasTrans
{
public:
    static AliasTrans* Alloc() { return new AliasTrans(); }
    static void Free(AliasTrans*& t)
    {
        delete t;
        t = nullptr;
    }
    // False without a document.
    Bool Init(const BaseDocument* doc);
    // Links in the clones made through this translator that point at a node cloned through it
    // point at that clone afterwards.
    void Translate(Bool connectOldGoals);

    // Host internal.
    void Remember(const LinkTarget& original, const LinkTarget& clone);
    void RememberRoot(const LinkTarget& clone) { roots_.push_back(clone); }

private:
    bool ready_ = false;
    std::map<std::pair<UInt32, UInt32>, LinkTarget> map_;
    std::vector<LinkTarget> roots_;
};

// A node the caller owns, freed with the holder; T is a host class with Alloc and Free.
template <typename T>
class AutoAlloc
{
public:
    AutoAlloc() : p_(T::Alloc()) {}
    explicit AutoAlloc(Int32 type) : p_(static_cast<T*>(T::Alloc(type))) {}
    ~AutoAlloc() { Free(); }
    AutoAlloc(const AutoAlloc&) = delete;
    AutoAlloc& operator=(const AutoAlloc&) = delete;
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }
    T* Get() const { return p_; }
    // The caller takes the node over.
    T* Release()
    {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    void Free()
    {
        if (p_)
            T::Free(p_);
        p_ = nullptr;
    }

private:
    T* p_;
};
