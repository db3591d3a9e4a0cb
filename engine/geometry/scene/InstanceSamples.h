/*
 * Stores a run of matrices in a union of one inline matrix and a heap pointer, with count telling
 * which of the two is live. Assignments first release what is held, which returns the object to
 * its empty, inline state, and then copy the new samples in or take over another object's array.
 */
#pragma once
// An instance's world transform samples. Nearly every instance has one, which is held in place:
// a scene of many objects would otherwise take a heap chunk an instance for it. Two or more
// (motion samples) go to one heap array.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/ApiRecords.h"

class InstanceSamples
{
public:
    using Matrix = Zizuza::Matrix<float>;

    // Makes the inline matrix live, so the constructors that delegate here start with count 0 and
    // nothing to free.
    InstanceSamples() : one{} {}
    explicit InstanceSamples(const std::vector<Matrix>& samples) : InstanceSamples() { assign(samples); }
    InstanceSamples(const InstanceSamples& other) : InstanceSamples() { assign(other.begin(), other.end()); }
    InstanceSamples(InstanceSamples&& other) noexcept : InstanceSamples() { take(other); }
    InstanceSamples& operator=(const InstanceSamples& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    InstanceSamples& operator=(InstanceSamples&& other) noexcept
    {
        if (this != &other)
        {
            release();
            take(other);
        }
        return *this;
    }
    ~InstanceSamples() { release(); }

    void assign(const std::vector<Matrix>& samples) { assign(samples.data(), samples.data() + samples.size()); }
    // The range must lie outside this object, as release runs before the copy. count is set last:
    // if new throws, the object stays empty with no array to free.
    void assign(const Matrix* first, const Matrix* last)
    {
        release();
        const size_t n = size_t(last - first);
        if (n > 1)
        {
            many = new Matrix[n];
            std::copy(first, last, many);
        }
        else if (n == 1)
            one = *first;
        count = uint32_t(n);
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Matrix* data() const { return count > 1 ? many : &one; }
    const Matrix* begin() const { return data(); }
    const Matrix* end() const { return data() + count; }
    const Matrix& operator[](size_t i) const { return data()[i]; }
    const Matrix& front() const { return *data(); }
    std::vector<Matrix> toVector() const { return std::vector<Matrix>(begin(), end()); }

private:
    union
    {
        Matrix one;
        Matrix* many;
    };
    uint32_t count = 0;

    void release()
    {
        if (count > 1)
            delete[] many;
        count = 0;
        one = Matrix{};
    }
    // Expects this object to hold no heap array. The source is emptied, so one owner is left to
    // delete the array.
    void take(InstanceSamples& other)
    {
        if (other.count > 1)
            many = other.many;
        else
            one = other.one;
        count = other.count;
        other.count = 0;
        other.one = Matrix{};
    }
};
