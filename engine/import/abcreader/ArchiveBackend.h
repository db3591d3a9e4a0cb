#pragma once
// What a back end offers the archive handles (IArchive, IObject and the properties): a tree of
// object and property readers over one archive. Two back ends exist: Ogawa files, streams and
// memory images (OgawaArchive), and archives built in memory (MemoryArchive).
//
// Every operation that reaches the archive's data takes the archive's read lock first and fails
// once the archive is closed; closing waits for running reads and then frees the data source,
// so no read ever touches freed memory. What a reader decoded before (headers, counts) stays
// readable after the close.

#include "AbcTypes.h"
#include "ArraySample.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace AbcReader {

class ObjectReader;
class CompoundReader;
class ScalarReader;
class ArrayReader;

class ArchiveReader
{
public:
    explicit ArchiveReader(std::string name) : mName(std::move(name)) {}
    virtual ~ArchiveReader() = default;
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const std::string& name() const { return mName; }
    virtual std::shared_ptr<ObjectReader> top() const = 0;
    virtual const MetaDataPtr& metaData() const = 0;
    virtual const std::vector<TimeSamplingPtr>& timeSamplings() const = 0;
    // The most samples any property of that time sampling has, as the archive records it.
    virtual uint64_t maxSamples(size_t timeSamplingIndex) const = 0;

    // Held for the whole of an operation that reaches the data; throws once the archive is closed.
    std::shared_lock<std::shared_mutex> readLock() const;
    bool isOpen() const;
    void close();

    // "<archive name>: <where>: <what>", the form of every error text.
    [[noreturn]] void fail(const std::string& where, const std::string& what) const;

protected:
    // Frees the data source; called once, under the exclusive lock.
    virtual void releaseData() {}

private:
    std::string mName;
    mutable std::shared_mutex mMutex;
    bool mOpen = true;
};

class ObjectReader
{
public:
    virtual ~ObjectReader() = default;

    virtual const ObjectHeader& header() const = 0;
    virtual size_t numChildren() const = 0;
    virtual const std::string& childName(size_t index) const = 0;
    virtual const MetaDataPtr& childMetaData(size_t index) const = 0;
    // Built when asked for: a stored path per child would let a deep archive with many
    // children allocate far more than its size.
    ObjectHeader childHeader(size_t index) const;
    virtual std::shared_ptr<ObjectReader> child(size_t index) const = 0;
    virtual std::shared_ptr<CompoundReader> properties() const = 0;
    // Equal for two readers of the same stored object, different otherwise.
    virtual uint64_t identity() const = 0;
    virtual const ArchiveReader& archive() const = 0;
};

class CompoundReader
{
public:
    virtual ~CompoundReader() = default;

    virtual const PropertyHeader& header() const = 0;
    virtual size_t numProperties() const = 0;
    virtual const PropertyHeader& propertyHeader(size_t index) const = 0;
    // Null when there is no property of that name; the first one wins when names repeat.
    const PropertyHeader* findProperty(const std::string& name, size_t* index = nullptr) const;
    virtual std::shared_ptr<CompoundReader> compound(size_t index) const = 0;
    virtual std::shared_ptr<ScalarReader> scalar(size_t index) const = 0;
    virtual std::shared_ptr<ArrayReader> array(size_t index) const = 0;
};

class ScalarReader
{
public:
    virtual ~ScalarReader() = default;

    virtual const PropertyHeader& header() const = 0;
    virtual uint64_t numSamples() const = 0;
    virtual bool isConstant() const = 0;
    // The first sample index after index that shows another stored sample; numSamples when
    // none does. Lets a copy take each stored sample once.
    virtual uint64_t nextChange(uint64_t index) const = 0;
    // The sample at index (below numSamples) into out: extent values of the numeric kinds,
    // extent std::string or std::wstring objects for the string kinds.
    virtual void getSample(uint64_t index, void* out) const = 0;
};

class ArrayReader
{
public:
    virtual ~ArrayReader() = default;

    virtual const PropertyHeader& header() const = 0;
    virtual uint64_t numSamples() const = 0;
    virtual bool isConstant() const = 0;
    virtual uint64_t nextChange(uint64_t index) const = 0;
    virtual ArraySamplePtr getSample(uint64_t index) const = 0;
    virtual ArraySampleKey getKey(uint64_t index) const = 0;
    virtual Dimensions getDimensions(uint64_t index) const = 0;
};

} // namespace AbcReader
