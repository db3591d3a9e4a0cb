// The host's growable sequence and atom list.
#pragma once

#include <algorithm>
#include <vector>

#include "HostTypes.h"

// Wraps a std::vector behind signed indices and Bool results. Insert, Remove and Find cope with a
// bad index or a missing value themselves; Pop and operator[] check nothing, so the caller tests
// the count first.
template <typename T>
class GeDynamicArray
{
public:
    Int GetCount() const { return Int(items_.size()); }
    Bool Content() const { return !items_.empty(); }
    Bool Push(const T& v)
    {
        items_.push_back(v);
        return true;
    }
    // Inserts at index (appends past the end); false for a negative index.
    Bool Insert(const T& v, Int index)
    {
        if (index < 0)
            return false;
        // The index is capped at the size before it becomes an iterator: with three items, index
        // 10 turns into begin() + 3, which is the end.
        items_.insert(items_.begin() + std::ptrdiff_t(std::min<size_t>(size_t(index), items_.size())), v);
        return true;
    }
    Bool Remove(Int index)
    {
        if (index < 0 || index >= GetCount())
            return false;
        items_.erase(items_.begin() + std::ptrdiff_t(index));
        return true;
    }
    // The array must not be empty, as back() on an empty vector is undefined.
    T Pop()
    {
        T v = items_.back();
        items_.pop_back();
        return v;
    }
    // The first index holding the value, -1 when none does.
    Int Find(const T& v) const
    {
        const auto it = std::find(items_.begin(), items_.end(), v);
        return it == items_.end() ? -1 : Int(it - items_.begin());
    }
    void FreeArray() { items_.clear(); }
    T& operator[](Int i) { return items_[size_t(i)]; }
    const T& operator[](Int i) const { return items_[size_t(i)]; }
    // The pointer goes stale as soon as a Push or Insert makes the vector reallocate.
    T* GetArray() { return items_.data(); }
    typename std::vector<T>::iterator begin() { return items_.begin(); }
    typename std::vector<T>::iterator end() { return items_.end(); }
    typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T>::const_iterator end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

class C4DAtom;

// Holds plain pointers and owns none of the atoms: Flush and the destructor leave them alive.
class AtomArray
{
public:
    static AtomArray* Alloc() { return new AtomArray(); }
    // Takes the pointer by reference so the caller's variable ends up null; freeing it again then
    // does nothing.
    static void Free(AtomArray*& a)
    {
        delete a;
        a = nullptr;
    }
    Int32 GetCount() const { return Int32(items_.size()); }
    C4DAtom* GetIndex(Int32 i) const { return i >= 0 && i < GetCount() ? items_[size_t(i)] : nullptr; }
    void Append(C4DAtom* a) { items_.push_back(a); }
    void Flush() { items_.clear(); }
    Int32 Find(C4DAtom* a) const
    {
        const auto it = std::find(items_.begin(), items_.end(), a);
        return it == items_.end() ? -1 : Int32(it - items_.begin());
    }

private:
    std::vector<C4DAtom*> items_;
};
