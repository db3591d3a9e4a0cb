#pragma once
// Archives built in memory: tests craft the objects, properties and samples they need without
// writing a file, and the handles and schemas read them as they read Ogawa archives. A copy of
// any archive (copyOf) answers every question the same way, sample keys included.
//
// Build first, then call archive(): from then on the builder refuses changes, so that readers
// on several threads never see the tree change.

#include "AbcTypes.h"
#include "ArraySample.h"
#include "IArchive.h"
#include "SchemaInfo.h"
#include "TimeSampling.h"

#include <memory>
#include <string>
#include <vector>

namespace AbcReader {

namespace memoryArchiveDetail {
struct BuildState;
} // namespace memoryArchiveDetail

// One stored sample and the sample indices from start on that show it (until the next run).
struct MemorySampleRun
{
    uint64_t start = 0;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::shared_ptr<const std::vector<std::string>> texts;
    std::shared_ptr<const std::vector<std::wstring>> wideTexts;
    ArraySamplePtr array;
    ArraySampleKey key;
};

class MemoryProperty
{
public:
    const PropertyHeader& header() const { return mHeader; }
    uint64_t numSamples() const { return mNumSamples; }
    bool isConstant() const { return mConstant; }
    const MemorySampleRun& run(uint64_t index) const;
    // The first sample index after index that shows another stored sample; numSamples at the end.
    uint64_t nextChange(uint64_t index) const;

    // Scalars. Numeric: extent values. String kinds: extent std::string (std::wstring) objects.
    void addScalarSample(const void* values, uint64_t count = 1);
    template <class T>
    void addScalarValue(const T& value)
    {
        addScalarSample(&value);
    }

    // Arrays; the sample shows for count sample indices. The key is a digest of the values.
    void addArraySample(ArraySamplePtr sample, uint64_t count = 1);
    // Numeric values of the property's type, extent components per point, rank 1.
    template <class T>
    void addArrayValues(const std::vector<T>& values)
    {
        addArrayBytes(values.data(), values.size() * sizeof(T));
    }
    void addArrayTexts(const std::vector<std::string>& texts);

    // For copies: the sample with its key as the source archive gives it, and the constancy.
    void addArraySample(ArraySamplePtr sample, const ArraySampleKey& key, uint64_t count);
    void addScalarRun(MemorySampleRun run, uint64_t count);
    void setConstant(bool constant) { mConstant = constant; }

private:
    friend class MemoryCompound;
    MemoryProperty(std::shared_ptr<memoryArchiveDetail::BuildState> state, PropertyHeader header);
    void addArrayBytes(const void* data, size_t size);
    void addRun(MemorySampleRun run, uint64_t count, bool sameAsFirst);

    std::shared_ptr<memoryArchiveDetail::BuildState> mState;
    PropertyHeader mHeader;
    std::vector<MemorySampleRun> mRuns;
    uint64_t mNumSamples = 0;
    bool mConstant = true;
};

class MemoryCompound
{
public:
    const PropertyHeader& header() const { return mHeader; }
    size_t numProperties() const { return mEntries.size(); }
    const PropertyHeader& propertyHeader(size_t index) const;
    // Null when the property at index is not of that kind.
    const std::shared_ptr<MemoryCompound>& compound(size_t index) const { return mEntries[index].compound; }
    const std::shared_ptr<MemoryProperty>& property(size_t index) const { return mEntries[index].property; }

    MemoryCompound& addCompound(const std::string& name, const MetaData& metaData = MetaData());
    // Each throws Exception for an unknown time sampling index.
    MemoryProperty& addScalar(const std::string& name, const DataType& type, const MetaData& metaData = MetaData(),
                              uint32_t timeSamplingIndex = 0);
    MemoryProperty& addArray(const std::string& name, const DataType& type, const MetaData& metaData = MetaData(),
                             uint32_t timeSamplingIndex = 0);

private:
    friend class MemoryObject;
    friend class MemoryArchive;
    struct Entry
    {
        std::shared_ptr<MemoryCompound> compound;
        std::shared_ptr<MemoryProperty> property;
    };

    MemoryCompound(std::shared_ptr<memoryArchiveDetail::BuildState> state, PropertyHeader header);
    MemoryProperty& addProperty(const std::string& name, PropertyType kind, const DataType& type,
                                const MetaData& metaData, uint32_t timeSamplingIndex);

    std::shared_ptr<memoryArchiveDetail::BuildState> mState;
    PropertyHeader mHeader;
    std::vector<Entry> mEntries;
};

class MemoryObject
{
public:
    const ObjectHeader& header() const { return mHeader; }
    size_t numChildren() const { return mChildren.size(); }
    const std::shared_ptr<MemoryObject>& child(size_t index) const { return mChildren[index]; }
    const std::shared_ptr<MemoryCompound>& propertiesNode() const { return mProperties; }

    MemoryObject& addChild(const std::string& name, const MetaData& metaData = MetaData());
    // A child of that schema, with the schema's metadata and its empty compound.
    MemoryObject& addChild(const std::string& name, const SchemaInfo& schema);
    MemoryCompound& properties() { return *mProperties; }
    // The compound of the schema the object was made with; throws Exception for a plain object.
    MemoryCompound& schema();

private:
    friend class MemoryArchive;
    MemoryObject(std::shared_ptr<memoryArchiveDetail::BuildState> state, ObjectHeader header);

    std::shared_ptr<memoryArchiveDetail::BuildState> mState;
    ObjectHeader mHeader;
    std::vector<std::shared_ptr<MemoryObject>> mChildren;
    std::shared_ptr<MemoryCompound> mProperties;
    MemoryCompound* mSchema = nullptr;
};

class MemoryArchive
{
public:
    MemoryArchive();

    MemoryObject& top() { return *mTop; }
    void setMetaData(const MetaData& metaData);
    // The index of the added sampling; index 0 is the identity sampling every archive has.
    uint32_t addTimeSampling(const TimeSampling& sampling);

    // The archive as built; the builder refuses changes from now on.
    IArchive archive(const std::string& name = "memory archive");
    // Every object, property and sample of source, read through its back end; instances stay
    // instances. Throws Exception when source cannot be read.
    static IArchive copyOf(const IArchive& source);

private:
    std::shared_ptr<memoryArchiveDetail::BuildState> mState;
    std::shared_ptr<MemoryObject> mTop;
};

// A 128-bit digest of bytes, for the keys of samples built in memory.
void digestBytes(const void* data, size_t size, uint8_t digest[16]);

} // namespace AbcReader
