#pragma once
// A transform's matrix samples: an instance's world samples, or a transform node's own. Nearly
// every one holds a single static matrix, which is held in place: a scene of many objects would
// otherwise take a heap chunk an object for it. Two or more (motion samples) go to one heap block,
// contiguous, with room for the next power of two of them.

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/ApiRecords.h"

class MatrixSamples
{
public:
    using Matrix = Zizuza::Matrix<float>;
    static_assert(std::is_trivially_copyable_v<Matrix> && std::is_trivially_destructible_v<Matrix>);

    MatrixSamples() : one{} {}
    explicit MatrixSamples(const std::vector<Matrix>& samples) : MatrixSamples() { assign(samples); }
    MatrixSamples(const MatrixSamples& other) : MatrixSamples() { assign(other.begin(), other.end()); }
    MatrixSamples(MatrixSamples&& other) noexcept : MatrixSamples() { take(other); }
    MatrixSamples& operator=(const MatrixSamples& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    MatrixSamples& operator=(MatrixSamples&& other) noexcept
    {
        if (this != &other)
        {
            release();
            take(other);
        }
        return *this;
    }
    ~MatrixSamples() { release(); }

    void assign(const std::vector<Matrix>& samples) { assign(samples.data(), samples.data() + samples.size()); }
    void assign(const Matrix* first, const Matrix* last)
    {
        release();
        const size_t n = size_t(last - first);
        if (n > 1)
        {
            many = new Matrix[roomFor(n)];
            std::copy(first, last, many);
        }
        else if (n == 1)
            one = *first;
        count = uint32_t(n);
    }
    void push_back(const Matrix& matrix)
    {
        if (count == 0)
        {
            one = matrix;
            count = 1;
            return;
        }
        if (count == 1 || blockIsFull(count))
        {
            // From the single matrix to a block of two, or from a full block to one of twice its size.
            Matrix* grown = new Matrix[count == 1 ? 2 : size_t(count) * 2];
            std::copy(begin(), end(), grown);
            if (count > 1)
                delete[] many;
            many = grown;
        }
        many[count++] = matrix;
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Matrix* data() const { return count > 1 ? many : &one; }
    const Matrix* begin() const { return data(); }
    const Matrix* end() const { return data() + count; }
    const Matrix& operator[](size_t i) const { return data()[i]; }
    const Matrix& front() const { return *data(); }
    const Matrix& back() const { return data()[count - 1]; }
    std::vector<Matrix> toVector() const { return std::vector<Matrix>(begin(), end()); }

private:
    union
    {
        Matrix one;   // count <= 1
        Matrix* many; // count > 1
    };
    uint32_t count = 0;

    // A block of k > 1 samples holds room for the next power of two of them: it is full when k
    // is one.
    static bool blockIsFull(uint32_t k) { return (k & (k - 1)) == 0; }
    static size_t roomFor(size_t k)
    {
        size_t room = 2;
        while (room < k)
            room *= 2;
        return room;
    }

    void release()
    {
        if (count > 1)
            delete[] many;
        count = 0;
        one = Matrix{};
    }
    void take(MatrixSamples& other)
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
