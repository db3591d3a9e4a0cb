// Buffers of the geometry export, sized from host counts. Counts are multiplied with overflow
// checks, and no buffer holds more than kMaxExportElements elements: the engine indexes
// vertices, corners and polygons with 32-bit integers.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "HostTypes.h"

constexpr Int64 kMaxExportElements = std::numeric_limits<Int32>::max();

// a x b when both are not negative and the product fits the export's limit.
inline bool exportCount(Int64 a, Int64 b, Int64& out)
{
    Int64 product = 0;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &product) || product > kMaxExportElements)
        return false;
    out = product;
    return true;
}

// An array of plain elements, uninitialised unless asked; empty after a failed allocation.
template <typename T>
class ExportBuffer
{
public:
    bool allocate(Int64 count, bool zeroed = false)
    {
        release();
        if (count < 0 || count > kMaxExportElements)
            return false;
        if (count == 0)
            return true;
        data_.reset(zeroed ? new (std::nothrow) T[size_t(count)]() : new (std::nothrow) T[size_t(count)]);
        size_ = data_ ? count : 0;
        return data_ != nullptr;
    }
    void release()
    {
        data_.reset();
        size_ = 0;
    }
    T* get() const { return data_.get(); }
    Int64 size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    T& operator[](Int64 i) const { return data_[size_t(i)]; }

private:
    std::unique_ptr<T[]> data_;
    Int64 size_ = 0;
};

// The texts as the C strings of an engine text array; valid while texts lives unchanged.
inline std::vector<const char*> textPointers(const std::vector<std::string>& texts)
{
    std::vector<const char*> out;
    out.reserve(texts.size());
    for (const std::string& t : texts)
        out.push_back(t.c_str());
    return out;
}
