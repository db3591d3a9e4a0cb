#pragma once
// A growable list of values, and the sorted pair lists built on it (properties, entries). An
// index at or past the count reads a shared default element instead of failing.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

template <typename A, typename B>
struct mPair
{
    A first{};
    B second{};
};

template <typename T>
class mList
{
public:
    uint64_t count() const { return count_; }
    uint64_t capacity() const { return capacity_; }

    void reserve(uint64_t n)
    {
        if (n < capacity_)
            return;
        const uint64_t grown = n < 2 * capacity_ ? 2 * capacity_ : n + 1;
        std::unique_ptr<T[]> items(new T[grown]());
        for (uint64_t i = 0; i < count_; ++i)
            items[i] = std::move(items_[i]);
        items_ = std::move(items);
        capacity_ = grown;
    }

    const T& at(uint64_t index) const { return index < count_ ? items_[index] : defaultElement(); }
    T& at(uint64_t index)
    {
        if (index < count_)
            return items_[index];
        thread_local T scratch{};
        scratch = defaultElement();
        return scratch;
    }

    void append(T value) { insertAt(count_, std::move(value)); }

    void insertAt(uint64_t index, T value)
    {
        if (count_ + 1 >= capacity_)
            reserve(count_ + 1);
        if (index > count_)
            index = count_;
        for (uint64_t i = count_; i > index; --i)
            items_[i] = std::move(items_[i - 1]);
        items_[index] = std::move(value);
        ++count_;
    }

    void removeAt(uint64_t index)
    {
        if (index >= count_)
            return;
        for (uint64_t i = index; i + 1 < count_; ++i)
            items_[i] = std::move(items_[i + 1]);
        items_[--count_] = T{};
    }

    void clear() { truncate(0); }

    // Drops the items from n on.
    void truncate(uint64_t n)
    {
        for (uint64_t i = n; i < count_; ++i)
            items_[i] = T{};
        count_ = std::min(count_, n);
    }

    T* begin() { return items_.get(); }
    T* end() { return items_.get() + count_; }
    const T* begin() const { return items_.get(); }
    const T* end() const { return items_.get() + count_; }

    static const T& defaultElement()
    {
        static const T element{};
        return element;
    }

private:
    std::unique_ptr<T[]> items_;
    uint64_t count_ = 0;
    uint64_t capacity_ = 0;
};

// Sorted pair lists: keys are kept in ascending order (by the key's operator<) and unique.
template <typename K, typename V>
uint64_t mPairLowerBound(const mList<mPair<K, V>>& list, const K& key)
{
    uint64_t low = 0;
    uint64_t high = list.count();
    while (low < high)
    {
        const uint64_t mid = low + (high - low) / 2;
        if (list.at(mid).first < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

template <typename K, typename V>
const V* mPairFind(const mList<mPair<K, V>>& list, const K& key)
{
    const uint64_t at = mPairLowerBound(list, key);
    if (at < list.count() && !(key < list.at(at).first))
        return &list.at(at).second;
    return nullptr;
}

// Inserts the pair, or replaces the value of an equal key; returns the pair's index.
template <typename K, typename V>
uint64_t mPairSet(mList<mPair<K, V>>& list, const K& key, V value)
{
    const uint64_t at = mPairLowerBound(list, key);
    if (at < list.count() && !(key < list.at(at).first))
        list.at(at).second = std::move(value);
    else
        list.insertAt(at, mPair<K, V>{key, std::move(value)});
    return at;
}

// Brings pairs appended in any order into the sorted form, in n log n steps where inserting each
// with mPairSet would shift n^2/2 items: readers append what a file lists and sort once. Of equal
// keys the one appended last stays, as if each had been set with mPairSet in order.
template <typename K, typename V>
void mPairSortUnique(mList<mPair<K, V>>& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const mPair<K, V>& a, const mPair<K, V>& b) { return a.first < b.first; });
    uint64_t kept = 0;
    for (mPair<K, V>& pair : list)
    {
        if (kept > 0 && !(list.at(kept - 1).first < pair.first))
            list.at(kept - 1) = std::move(pair);
        else if (&list.at(kept) != &pair)
            list.at(kept++) = std::move(pair);
        else
            ++kept;
    }
    list.truncate(kept);
}
