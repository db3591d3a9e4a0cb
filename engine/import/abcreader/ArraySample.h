#pragma once
// One read array sample: its data type, dimensions and values, owned by the sample so that it
// outlives the archive it came from. Numeric values lie in one block of points * extent
// values; string kinds are held as one text per value.

#include "AbcTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace AbcReader {

class ArraySample
{
public:
    // Numeric data of dimensions.numPoints() * dataType.extent values, copied from data.
    ArraySample(const DataType& dataType, const Dimensions& dimensions, const void* data);
    // Numeric data taken over as it is; bytes must hold the values of dimensions.
    ArraySample(const DataType& dataType, const Dimensions& dimensions, std::unique_ptr<uint8_t[]> bytes,
                size_t byteOffset);
    ArraySample(const DataType& dataType, const Dimensions& dimensions, std::vector<std::string> strings);
    ArraySample(const DataType& dataType, const Dimensions& dimensions, std::vector<std::wstring> strings);

    const DataType& getDataType() const { return mDataType; }
    const Dimensions& getDimensions() const { return mDimensions; }
    // Points: the product of the dimensions.
    size_t size() const { return mPoints; }
    // Numeric kinds: the first value. String kinds: the first std::string or std::wstring.
    const void* getData() const;
    size_t numBytes() const;
    bool operator==(const ArraySample& other) const;

private:
    DataType mDataType;
    Dimensions mDimensions;
    size_t mPoints = 0;
    std::unique_ptr<uint8_t[]> mBytes;
    size_t mByteOffset = 0;
    std::vector<std::string> mStrings;
    std::vector<std::wstring> mWstrings;
};
using ArraySamplePtr = std::shared_ptr<const ArraySample>;

// A view of an array sample as values of one type; the traits name the data type it must have.
template <class Traits>
class TypedArraySample
{
public:
    using value_type = typename Traits::value_type;

    explicit TypedArraySample(ArraySamplePtr sample) : mSample(std::move(sample)) {}

    const value_type* get() const { return static_cast<const value_type*>(mSample->getData()); }
    size_t size() const { return mSample->size(); }
    const value_type& operator[](size_t i) const { return get()[i]; }
    const Dimensions& getDimensions() const { return mSample->getDimensions(); }
    const ArraySamplePtr& untyped() const { return mSample; }

private:
    ArraySamplePtr mSample;
};

} // namespace AbcReader
