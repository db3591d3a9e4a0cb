/*
 * Holds the size and name table of the data types, the text form of metadata, point counts and
 * sample key comparison. Metadata text passes through parse into an ordered list of pairs, which
 * get and set search from the front and serialize writes back in the same order. The table's sizes
 * feed DataType::numBytes, on which array samples base their allocations.
 */
#include "AbcTypes.h"

#include <cstring>

namespace AbcReader {

namespace abcTypesDetail {

struct PodInfo
{
    size_t numBytes;
    const char* name;
};

// Indexed by the enum value, so the rows must stay in the order of PlainOldDataType.
constexpr PodInfo kPods[kNumPlainOldDataTypes] = {
    {1, "bool_t"},    {1, "uint8_t"},   {1, "int8_t"},    {2, "uint16_t"},  {2, "int16_t"},
    {4, "uint32_t"},  {4, "int32_t"},   {8, "uint64_t"},  {8, "int64_t"},   {2, "float16_t"},
    {4, "float32_t"}, {8, "float64_t"}, {0, "string"},    {0, "wstring"},
};

} // namespace abcTypesDetail

size_t podNumBytes(PlainOldDataType pod)
{
    // kUnknownPOD is 127, far past the table's end, and gets 0 here.
    return pod < kNumPlainOldDataTypes ? abcTypesDetail::kPods[pod].numBytes : 0;
}

const char* podName(PlainOldDataType pod)
{
    return pod < kNumPlainOldDataTypes ? abcTypesDetail::kPods[pod].name : "unknown";
}

MetaData::MetaData(std::initializer_list<std::pair<std::string, std::string>> pairs)
{
    for (const auto& pair : pairs)
        set(pair.first, pair.second);
}

MetaData MetaData::parse(const std::string& text)
{
    MetaData result;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t equals = text.find('=', start);
        // The '=' found may belong to a later piece, hence equals < end. From "a=1;junk;b=2=3"
        // this keeps a as "1" and b as "2=3"; junk is dropped, as is a piece with an empty key.
        if (equals != std::string::npos && equals < end && equals > start)
            result.set(text.substr(start, equals - start), text.substr(equals + 1, end - equals - 1));
        start = end + 1;
    }
    return result;
}

std::string MetaData::get(const std::string& key) const
{
    for (const auto& pair : mPairs)
        if (pair.first == key)
            return pair.second;
    return {};
}

void MetaData::set(const std::string& key, const std::string& value)
{
    for (auto& pair : mPairs)
        if (pair.first == key)
        {
            // Replacing in place keeps the pair's position, which operator== and serialize depend
            // on; a repeated key in parsed text ends with its last value.
            pair.second = value;
            return;
        }
    mPairs.emplace_back(key, value);
}

std::string MetaData::serialize() const
{
    std::string text;
    for (const auto& pair : mPairs)
    {
        if (!text.empty())
            text += ';';
        text += pair.first + '=' + pair.second;
    }
    return text;
}

const MetaDataPtr& emptyMetaData()
{
    static const MetaDataPtr empty = std::make_shared<const MetaData>();
    return empty;
}

uint64_t Dimensions::numPoints() const
{
    if (mExtents.empty())
        return 0;
    uint64_t product = 1;
    for (uint64_t extent : mExtents)
    {
        // Dividing first detects the overflow before it happens: for extents 2^32 and 2^32,
        // product 2^32 exceeds UINT64_MAX / 2^32 = 2^32 - 1. The zero test avoids dividing by
        // zero.
        if (extent != 0 && product > UINT64_MAX / extent)
            return UINT64_MAX;
        product *= extent;
    }
    return product;
}

bool ArraySampleKey::operator==(const ArraySampleKey& other) const
{
    return numBytes == other.numBytes && origPOD == other.origPOD && readPOD == other.readPOD
           && std::memcmp(digest, other.digest, sizeof digest) == 0;
}

bool ArraySampleKey::operator<(const ArraySampleKey& other) const
{
    if (numBytes != other.numBytes)
        return numBytes < other.numBytes;
    if (origPOD != other.origPOD)
        return origPOD < other.origPOD;
    if (readPOD != other.readPOD)
        return readPOD < other.readPOD;
    return std::memcmp(digest, other.digest, sizeof digest) < 0;
}

} // namespace AbcReader
