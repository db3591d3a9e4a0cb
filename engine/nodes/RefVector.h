#pragma once
// A growable array that snapshots share by reference count. Holders that publish one never write
// it again while someone else holds it (see TrackedArray): readers on other threads rely on that
// instead of a lock.

#include <vector>

#include "nodes/RefCounter.h"

template <typename T>
class RefVector : public RefCounter, public std::vector<T>
{
public:
    RefVector() = default;
    explicit RefVector(const std::vector<T>& elements) : std::vector<T>(elements) {}
    explicit RefVector(std::vector<T>&& elements) : std::vector<T>(std::move(elements)) {}
};
