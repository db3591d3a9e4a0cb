/*
 * Builds array samples from copied bytes, an adopted block or lists of strings, and gives them one
 * way to be read and compared. The data type's pod decides which storage getData and operator==
 * use, so it must match the constructor that was called.
 */
#include "ArraySample.h"

#include "AbcException.h"

#include <cstring>

namespace AbcReader {

namespace arraySampleDetail {

size_t checkedPoints(const DataType& dataType, const Dimensions& dimensions, size_t values)
{
    const uint64_t points = dimensions.numPoints();
    // The size must match exactly: 4 points of extent 3 need 12 values. Testing extent 0 first
    // prevents a division by zero, and the division keeps the product from wrapping.
    if (dataType.extent == 0 || points > SIZE_MAX / dataType.extent || points * dataType.extent != values)
        throw Exception("array sample of " + std::to_string(values) + " values does not fill its dimensions");
    return size_t(points);
}

} // namespace arraySampleDetail

ArraySample::ArraySample(const DataType& dataType, const Dimensions& dimensions, const void* data)
    : mDataType(dataType), mDimensions(dimensions)
{
    const uint64_t points = dimensions.numPoints();
    const size_t valueBytes = dataType.numBytes();
    // valueBytes is also 0 for an unknown pod or an extent of 0, so this test must precede the
    // division.
    if (isStringPod(dataType.pod) || valueBytes == 0 || points > SIZE_MAX / valueBytes)
        throw Exception("array sample too large or of no numeric type");
    mPoints = size_t(points);
    const size_t bytes = mPoints * valueBytes;
    // An empty sample allocates nothing and never reads data, leaving getData to return null.
    if (bytes > 0)
    {
        mBytes.reset(new uint8_t[bytes]);
        std::memcpy(mBytes.get(), data, bytes);
    }
}

// Checks nothing: the caller must supply a block that holds byteOffset bytes followed by all the
// values.
ArraySample::ArraySample(const DataType& dataType, const Dimensions& dimensions, std::unique_ptr<uint8_t[]> bytes,
                         size_t byteOffset)
    : mDataType(dataType), mDimensions(dimensions), mPoints(size_t(dimensions.numPoints())),
      mBytes(std::move(bytes)), mByteOffset(byteOffset)
{
}

ArraySample::ArraySample(const DataType& dataType, const Dimensions& dimensions, std::vector<std::string> strings)
    : mDataType(dataType), mDimensions(dimensions), mStrings(std::move(strings))
{
    // Counts the member, since the parameter has already been moved from.
    mPoints = arraySampleDetail::checkedPoints(dataType, dimensions, mStrings.size());
}

ArraySample::ArraySample(const DataType& dataType, const Dimensions& dimensions, std::vector<std::wstring> strings)
    : mDataType(dataType), mDimensions(dimensions), mWstrings(std::move(strings))
{
    mPoints = arraySampleDetail::checkedPoints(dataType, dimensions, mWstrings.size());
}

const void* ArraySample::getData() const
{
    if (mDataType.pod == kStringPOD)
        return mStrings.data();
    if (mDataType.pod == kWstringPOD)
        return mWstrings.data();
    return mBytes ? mBytes.get() + mByteOffset : nullptr;
}

size_t ArraySample::numBytes() const
{
    return isStringPod(mDataType.pod) ? 0 : mPoints * mDataType.numBytes();
}

bool ArraySample::operator==(const ArraySample& other) const
{
    // Shapes must agree too, so extents {6} and {2, 3} differ even with the same values.
    if (mDataType != other.mDataType || !(mDimensions == other.mDimensions))
        return false;
    if (mDataType.pod == kStringPOD)
        return mStrings == other.mStrings;
    if (mDataType.pod == kWstringPOD)
        return mWstrings == other.mWstrings;
    // Compares bits, not numbers: 0.0 and -0.0 differ, while identical NaNs match. Empty samples
    // skip memcmp, as their pointers may be null.
    return numBytes() == 0 || std::memcmp(getData(), other.getData(), numBytes()) == 0;
}

} // namespace AbcReader
