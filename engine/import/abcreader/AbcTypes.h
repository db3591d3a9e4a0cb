#pragma once
// Plain records of the archive model: data types, metadata, dimensions, sample keys and the
// headers of objects and properties.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace AbcReader {

class TimeSampling;
using TimeSamplingPtr = std::shared_ptr<const TimeSampling>;
using index_t = int64_t;
using chrono_t = double;

// Nesting the reader refuses as malformed, so that no walk over an archive recurses without
// bound: objects below the top object (also through instances), compound properties inside
// one object, and instances whose source paths lead through further instances. Paths of
// objects and of compound properties are bounded too: each open object keeps its path, so
// long names on a deep chain would otherwise cost memory that grows with the square of the
// depth.
constexpr int kMaxObjectDepth = 256;
constexpr int kMaxCompoundDepth = 64;
constexpr int kMaxInstanceChain = 32;
constexpr size_t kMaxPathLength = 64 * 1024;

// Numbered as the archive stores them.
enum PlainOldDataType : uint8_t
{
    kBooleanPOD,
    kUint8POD,
    kInt8POD,
    kUint16POD,
    kInt16POD,
    kUint32POD,
    kInt32POD,
    kUint64POD,
    kInt64POD,
    kFloat16POD,
    kFloat32POD,
    kFloat64POD,
    kStringPOD,
    kWstringPOD,
    kNumPlainOldDataTypes,
    kUnknownPOD = 127
};

// Bytes of one value; 0 for the two string kinds, whose values have no fixed size.
size_t podNumBytes(PlainOldDataType pod);
// The names the archive's metadata uses ("float32_t", "string", ...).
const char* podName(PlainOldDataType pod);
inline bool isStringPod(PlainOldDataType pod) { return pod == kStringPOD || pod == kWstringPOD; }

struct DataType
{
    PlainOldDataType pod = kUnknownPOD;
    uint8_t extent = 1;

    size_t numBytes() const { return podNumBytes(pod) * extent; }
    bool operator==(const DataType& other) const { return pod == other.pod && extent == other.extent; }
    bool operator!=(const DataType& other) const { return !(*this == other); }
};

// Text pairs "key=value" joined by ';', as the archive stores them; a missing key reads as "".
class MetaData
{
public:
    MetaData() = default;
    MetaData(std::initializer_list<std::pair<std::string, std::string>> pairs);
    static MetaData parse(const std::string& text);

    std::string get(const std::string& key) const;
    void set(const std::string& key, const std::string& value);
    std::string serialize() const;
    size_t size() const { return mPairs.size(); }
    bool operator==(const MetaData& other) const { return mPairs == other.mPairs; }

private:
    std::vector<std::pair<std::string, std::string>> mPairs;
};
using MetaDataPtr = std::shared_ptr<const MetaData>;
const MetaDataPtr& emptyMetaData();

// The shape of an array sample; its point count is the product of its extents.
class Dimensions
{
public:
    Dimensions() = default;
    explicit Dimensions(uint64_t points) : mExtents{points} {}
    explicit Dimensions(std::vector<uint64_t> extents) : mExtents(std::move(extents)) {}

    size_t rank() const { return mExtents.size(); }
    uint64_t operator[](size_t i) const { return mExtents[i]; }
    // The product of the extents; 0 for rank 0. Saturates at UINT64_MAX instead of wrapping.
    uint64_t numPoints() const;
    const std::vector<uint64_t>& extents() const { return mExtents; }
    bool operator==(const Dimensions& other) const { return mExtents == other.mExtents; }

private:
    std::vector<uint64_t> mExtents;
};

// Identifies the bytes of a stored array sample without reading them: equal keys mean equal
// samples. An empty sample has an all-zero key.
struct ArraySampleKey
{
    uint64_t numBytes = 0;
    PlainOldDataType origPOD = kUnknownPOD;
    PlainOldDataType readPOD = kUnknownPOD;
    uint8_t digest[16] = {};

    bool operator==(const ArraySampleKey& other) const;
    bool operator!=(const ArraySampleKey& other) const { return !(*this == other); }
    bool operator<(const ArraySampleKey& other) const;
};

enum PropertyType : uint8_t
{
    kCompoundProperty,
    kScalarProperty,
    kArrayProperty
};

struct PropertyHeader
{
    std::string name;
    PropertyType propertyType = kCompoundProperty;
    DataType dataType;
    MetaDataPtr metaData = emptyMetaData();
    uint32_t timeSamplingIndex = 0;
    TimeSamplingPtr timeSampling;

    const std::string& getName() const { return name; }
    const MetaData& getMetaData() const { return *metaData; }
    const DataType& getDataType() const { return dataType; }
    PropertyType getPropertyType() const { return propertyType; }
    bool isCompound() const { return propertyType == kCompoundProperty; }
    bool isScalar() const { return propertyType == kScalarProperty; }
    bool isArray() const { return propertyType == kArrayProperty; }
    const TimeSamplingPtr& getTimeSampling() const { return timeSampling; }
};

struct ObjectHeader
{
    std::string name;
    std::string fullName;
    MetaDataPtr metaData = emptyMetaData();

    const std::string& getName() const { return name; }
    const std::string& getFullName() const { return fullName; }
    const MetaData& getMetaData() const { return *metaData; }
};

} // namespace AbcReader
