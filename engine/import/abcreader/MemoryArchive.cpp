/*
 * Holds a whole archive as a tree of nodes in memory and serves it through the reader interfaces.
 * Callers add objects, compounds, properties and samples, and all nodes share one BuildState;
 * archive() marks that state as built, after which adding throws, and returns readers that share
 * the state and the tree. Samples are kept as runs: a repeated value is stored once with the index
 * where it starts, and lookups search those starts. copyOf walks the readers of another archive
 * and fills such a tree from them run by run.
 */
#include "MemoryArchive.h"

#include "AbcException.h"
#include "ArchiveBackend.h"

#include <algorithm>
#include <cstring>

namespace AbcReader {

namespace memoryArchiveDetail {

// One per archive, shared by its nodes and readers. The two vectors run in parallel, and entry 0
// exists from the start, so a property can use time sampling 0 without registering one.
struct BuildState
{
    bool built = false;
    MetaDataPtr metaData = emptyMetaData();
    std::vector<TimeSamplingPtr> timeSamplings{std::make_shared<const TimeSampling>()};
    // Entry i is the largest sample count among the properties on time sampling i; addRun raises
    // it.
    std::vector<uint64_t> maxSamples{0};

    void checkUnbuilt() const
    {
        if (built)
            throw Exception("the memory archive is built and cannot change any more");
    }
};

// Each step can be undone (shifted xor, product with an odd number modulo 2^64), so different
// inputs give different results. Zero maps to zero, which is why digestBytes adds constants to its
// starting values.
uint64_t mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The zero byte after each text keeps the boundaries visible: {"ab", "c"} and {"a", "bc"} would
// otherwise give the same bytes and the same digest.
std::vector<uint8_t> textBytes(const std::vector<std::string>& texts)
{
    std::vector<uint8_t> bytes;
    for (const std::string& text : texts)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    return bytes;
}

// Texts are digested by their characters, since the memory of std::string objects holds pointers
// that differ between equal texts. Their numBytes therefore counts the characters and one zero
// byte per text.
ArraySampleKey keyOf(const ArraySample& sample)
{
    ArraySampleKey key;
    key.origPOD = key.readPOD = sample.getDataType().pod;
    std::vector<uint8_t> texts;
    const void* data = sample.getData();
    size_t size = sample.numBytes();
    if (sample.getDataType().pod == kStringPOD)
    {
        const auto* first = static_cast<const std::string*>(data);
        // size() counts points, so 3 points of extent 2 are 6 strings.
        texts = textBytes(std::vector<std::string>(first, first + sample.size() * sample.getDataType().extent));
        data = texts.data();
        size = texts.size();
    }
    // An empty sample keeps the default size and digest and sets only the types. A single empty
    // text is not empty here: it has its zero byte.
    if (size == 0)
        return key;
    key.numBytes = size;
    digestBytes(data, size, key.digest);
    return key;
}

class MemoryArchiveReader;

class MemoryObjectReader final : public ObjectReader
{
public:
    MemoryObjectReader(std::shared_ptr<const MemoryArchiveReader> archive, std::shared_ptr<const MemoryObject> node)
        : mArchive(std::move(archive)), mNode(std::move(node))
    {
    }

    const ObjectHeader& header() const override { return mNode->header(); }
    size_t numChildren() const override { return mNode->numChildren(); }
    const std::string& childName(size_t index) const override { return mNode->child(index)->header().name; }
    const MetaDataPtr& childMetaData(size_t index) const override { return mNode->child(index)->header().metaData; }
    std::shared_ptr<ObjectReader> child(size_t index) const override;
    std::shared_ptr<CompoundReader> properties() const override;
    // Two readers of the same node give the same value. It stays unique while the node lives,
    // which mNode ensures, but it means nothing in another run of the program.
    uint64_t identity() const override { return uint64_t(reinterpret_cast<uintptr_t>(mNode.get())); }
    const ArchiveReader& archive() const override;

private:
    std::shared_ptr<const MemoryArchiveReader> mArchive;
    std::shared_ptr<const MemoryObject> mNode;
};

class MemoryCompoundReader final : public CompoundReader
{
public:
    MemoryCompoundReader(std::shared_ptr<const MemoryArchiveReader> archive, std::shared_ptr<const MemoryCompound> node,
                         int depth)
        : mArchive(std::move(archive)), mNode(std::move(node)), mDepth(depth)
    {
    }

    const PropertyHeader& header() const override { return mNode->header(); }
    size_t numProperties() const override { return mNode->numProperties(); }
    const PropertyHeader& propertyHeader(size_t index) const override { return mNode->propertyHeader(index); }
    std::shared_ptr<CompoundReader> compound(size_t index) const override;
    std::shared_ptr<ScalarReader> scalar(size_t index) const override;
    std::shared_ptr<ArrayReader> array(size_t index) const override;

private:
    // Returns the node at index after checking its kind; fails for a compound or for the other
    // kind of property.
    const MemoryProperty& property(size_t index, PropertyType type) const;

    std::shared_ptr<const MemoryArchiveReader> mArchive;
    std::shared_ptr<const MemoryCompound> mNode;
    // 0 for the property compound of an object, one more for each compound opened below it.
    int mDepth;
};

// The sample readers share the archive and the property node; every read takes the read lock.
template <class Interface>
class MemorySamples : public Interface
{
public:
    MemorySamples(std::shared_ptr<const MemoryArchiveReader> archive, std::shared_ptr<const MemoryProperty> node)
        : mArchive(std::move(archive)), mNode(std::move(node))
    {
    }

    const PropertyHeader& header() const override { return mNode->header(); }
    uint64_t numSamples() const override { return mNode->numSamples(); }
    bool isConstant() const override { return mNode->isConstant(); }
    uint64_t nextChange(uint64_t index) const override { return mNode->nextChange(index); }

protected:
    // The reference outlives the lock taken inside: readers exist only once the archive is built,
    // and from then on addRun refuses to add, so the runs do not move.
    const MemorySampleRun& run(uint64_t index) const;

    std::shared_ptr<const MemoryArchiveReader> mArchive;
    std::shared_ptr<const MemoryProperty> mNode;
};

class MemoryScalarReader final : public MemorySamples<ScalarReader>
{
public:
    using MemorySamples::MemorySamples;

    void getSample(uint64_t index, void* out) const override;
};

class MemoryArrayReader final : public MemorySamples<ArrayReader>
{
public:
    using MemorySamples::MemorySamples;

    // Hands out the stored sample pointer itself, so the array data is not copied. The range check
    // and the lock are in run().
    ArraySamplePtr getSample(uint64_t index) const override { return run(index).array; }
    ArraySampleKey getKey(uint64_t index) const override { return run(index).key; }
    Dimensions getDimensions(uint64_t index) const override { return run(index).array->getDimensions(); }
};

// Must be owned by a shared_ptr, as archive() arranges, because top() passes shared_from_this()
// on. Each object, compound and sample reader then keeps the archive reader alive.
class MemoryArchiveReader final : public ArchiveReader, public std::enable_shared_from_this<MemoryArchiveReader>
{
public:
    MemoryArchiveReader(std::shared_ptr<const BuildState> state, std::shared_ptr<const MemoryObject> top,
                        std::string name)
        : ArchiveReader(std::move(name)), mState(std::move(state)), mTop(std::move(top))
    {
    }

    std::shared_ptr<ObjectReader> top() const override
    {
        const auto lock = readLock();
        return std::make_shared<MemoryObjectReader>(shared_from_this(), mTop);
    }
    const MetaDataPtr& metaData() const override { return mState->metaData; }
    const std::vector<TimeSamplingPtr>& timeSamplings() const override { return mState->timeSamplings; }
    uint64_t maxSamples(size_t index) const override
    {
        // An unknown time sampling reports 0 samples instead of failing.
        return index < mState->maxSamples.size() ? mState->maxSamples[index] : 0;
    }

private:
    std::shared_ptr<const BuildState> mState;
    std::shared_ptr<const MemoryObject> mTop;
};

std::shared_ptr<ObjectReader> MemoryObjectReader::child(size_t index) const
{
    const auto lock = mArchive->readLock();
    return std::make_shared<MemoryObjectReader>(mArchive, mNode->child(index));
}

std::shared_ptr<CompoundReader> MemoryObjectReader::properties() const
{
    const auto lock = mArchive->readLock();
    return std::make_shared<MemoryCompoundReader>(mArchive, mNode->propertiesNode(), 0);
}

const ArchiveReader& MemoryObjectReader::archive() const
{
    return *mArchive;
}

const MemoryProperty& MemoryCompoundReader::property(size_t index, PropertyType type) const
{
    const std::shared_ptr<MemoryProperty>& found = mNode->property(index);
    // An entry that is a compound has no property node, so null is tested before the header is
    // read. The return below relies on fail() not coming back.
    if (!found || found->header().propertyType != type)
        mArchive->fail("property " + mNode->propertyHeader(index).name, "is not of the kind asked for");
    return *found;
}

std::shared_ptr<CompoundReader> MemoryCompoundReader::compound(size_t index) const
{
    const auto lock = mArchive->readLock();
    if (!mNode->compound(index))
        mArchive->fail("property " + mNode->propertyHeader(index).name, "is not a compound");
    // The reader at depth kMaxCompoundDepth can still be used, but none of its compounds can be
    // opened. This bounds callers that descend recursively.
    if (mDepth + 1 > kMaxCompoundDepth)
        mArchive->fail("compound " + mNode->propertyHeader(index).name,
                       "lies deeper than the " + std::to_string(kMaxCompoundDepth)
                           + " levels of compound properties that are read");
    return std::make_shared<MemoryCompoundReader>(mArchive, mNode->compound(index), mDepth + 1);
}

std::shared_ptr<ScalarReader> MemoryCompoundReader::scalar(size_t index) const
{
    const auto lock = mArchive->readLock();
    // Called for its check alone; the reader needs the shared pointer, not the reference this
    // returns.
    property(index, kScalarProperty);
    return std::make_shared<MemoryScalarReader>(mArchive, mNode->property(index));
}

std::shared_ptr<ArrayReader> MemoryCompoundReader::array(size_t index) const
{
    const auto lock = mArchive->readLock();
    property(index, kArrayProperty);
    return std::make_shared<MemoryArrayReader>(mArchive, mNode->property(index));
}

template <class Interface>
const MemorySampleRun& MemorySamples<Interface>::run(uint64_t index) const
{
    const auto lock = mArchive->readLock();
    // A property without samples refuses every index here. MemoryProperty::run depends on that, as
    // it steps back from the run it finds without checking.
    if (index >= mNode->numSamples())
        mArchive->fail("property " + mNode->header().name, "sample " + std::to_string(index) + " asked for, it has "
                                                               + std::to_string(mNode->numSamples()));
    return mNode->run(index);
}

// For text types out must point to as many constructed strings as the extent, because they are
// assigned to; otherwise it needs room for the bytes of one sample. A run has just one of the
// three stores set.
void MemoryScalarReader::getSample(uint64_t index, void* out) const
{
    const MemorySampleRun& stored = run(index);
    if (stored.texts)
        std::copy(stored.texts->begin(), stored.texts->end(), static_cast<std::string*>(out));
    else if (stored.wideTexts)
        std::copy(stored.wideTexts->begin(), stored.wideTexts->end(), static_cast<std::wstring*>(out));
    else
        std::memcpy(out, stored.bytes->data(), stored.bytes->size());
}

// Compares contents, so equal values in separate buffers are the same sample. Plain values are
// compared byte by byte: 0.0 and -0.0 differ, while a NaN equals one with the same bits. Runs of
// different kinds never match.
bool sameSample(const MemorySampleRun& a, const MemorySampleRun& b)
{
    if (a.array || b.array)
        return a.array && b.array && *a.array == *b.array;
    if (a.texts || b.texts)
        return a.texts && b.texts && *a.texts == *b.texts;
    if (a.wideTexts || b.wideTexts)
        return a.wideTexts && b.wideTexts && *a.wideTexts == *b.wideTexts;
    return a.bytes && b.bytes && *a.bytes == *b.bytes;
}

void copyCompound(const CompoundReader& source, MemoryCompound& target);

// Copies the object's own properties first, then its children depth first. Names and metadata of
// the children are read through the parent reader.
void copyObject(const ObjectReader& source, MemoryObject& target)
{
    copyCompound(*source.properties(), target.properties());
    for (size_t i = 0; i < source.numChildren(); ++i)
    {
        copyObject(*source.child(i), target.addChild(source.childName(i), *source.childMetaData(i)));
    }
}

void copyScalar(const ScalarReader& source, MemoryProperty& target)
{
    const DataType& type = source.header().dataType;
    for (uint64_t index = 0; index < source.numSamples();)
    {
        // Steps from change to change: 10 samples with one change at 4 become a run of 4 and a run
        // of 6. Taking at least index + 1 keeps the loop moving if nextChange does not advance.
        const uint64_t next = std::max(source.nextChange(index), index + 1);
        MemorySampleRun run;
        if (type.pod == kStringPOD)
        {
            std::vector<std::string> texts(type.extent);
            source.getSample(index, texts.data());
            run.texts = std::make_shared<const std::vector<std::string>>(std::move(texts));
        }
        else if (type.pod == kWstringPOD)
        {
            std::vector<std::wstring> texts(type.extent);
            source.getSample(index, texts.data());
            run.wideTexts = std::make_shared<const std::vector<std::wstring>>(std::move(texts));
        }
        else
        {
            std::vector<uint8_t> bytes(type.numBytes());
            source.getSample(index, bytes.data());
            run.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
        }
        target.addScalarRun(std::move(run), next - index);
        index = next;
    }
    // addScalarRun does not judge whether the values differ, so the source's own answer is taken
    // over once the runs are in.
    target.setConstant(source.isConstant());
}

void copyArray(const ArrayReader& source, MemoryProperty& target)
{
    for (uint64_t index = 0; index < source.numSamples();)
    {
        const uint64_t next = std::max(source.nextChange(index), index + 1);
        // The key comes from the source instead of being computed from the data, so the copy
        // reports the same digests as the archive it was made from.
        target.addArraySample(source.getSample(index), source.getKey(index), next - index);
        index = next;
    }
    target.setConstant(source.isConstant());
}

// The time sampling indices of the source hold in the target only because copyOf takes over the
// list of samplings before the tree is copied.
void copyCompound(const CompoundReader& source, MemoryCompound& target)
{
    for (size_t i = 0; i < source.numProperties(); ++i)
    {
        const PropertyHeader& header = source.propertyHeader(i);
        if (header.isCompound())
            copyCompound(*source.compound(i), target.addCompound(header.name, header.getMetaData()));
        else if (header.isScalar())
            copyScalar(*source.scalar(i),
                       target.addScalar(header.name, header.dataType, header.getMetaData(), header.timeSamplingIndex));
        else
            copyArray(*source.array(i),
                      target.addArray(header.name, header.dataType, header.getMetaData(), header.timeSamplingIndex));
    }
}

} // namespace memoryArchiveDetail

using memoryArchiveDetail::BuildState;

void digestBytes(const void* data, size_t size, uint8_t digest[16])
{
    using memoryArchiveDetail::mix;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The size goes into both starting values because the last word is padded with zeros: the
    // bytes {1} and {1, 0} fill the same word and differ only in size.
    uint64_t first = mix(size ^ 0x9e3779b97f4a7c15ULL);
    uint64_t second = mix(size + 0xc2b2ae3d27d4eb4fULL);
    for (size_t offset = 0; offset < size; offset += 8)
    {
        // With 10 bytes the second pass copies 2 and leaves the other 6 at zero. memcpy also
        // allows data at any alignment. For size 0 the loop is skipped and data is never read.
        uint64_t word = 0;
        std::memcpy(&word, bytes + offset, std::min<size_t>(8, size - offset));
        first = mix(first ^ word);
        second = mix(second + word * 0x9e3779b97f4a7c15ULL);
    }
    // The halves are crossed at the end, and second takes in the already changed first, so each
    // half of the digest depends on both.
    first = mix(first ^ second);
    second = mix(second ^ first);
    std::memcpy(digest, &first, 8);
    std::memcpy(digest + 8, &second, 8);
}

// ---------------------------------------------------------------------------------------------

MemoryProperty::MemoryProperty(std::shared_ptr<BuildState> state, PropertyHeader header)
    : mState(std::move(state)), mHeader(std::move(header))
{
}

// Needs index below the sample count. With runs starting at 0, 4 and 7, index 5 finds the run at 7
// and steps back to the one at 4. The first run starts at 0, so there is always one to step back
// to.
const MemorySampleRun& MemoryProperty::run(uint64_t index) const
{
    const auto after = std::upper_bound(mRuns.begin(), mRuns.end(), index,
                                        [](uint64_t value, const MemorySampleRun& run) { return value < run.start; });
    return *(after - 1);
}

// The first later index at which a new run starts, or the sample count when none follows. With
// runs at 0, 4 and 7 and 10 samples, 5 gives 7 and 8 gives 10.
uint64_t MemoryProperty::nextChange(uint64_t index) const
{
    const auto after = std::upper_bound(mRuns.begin(), mRuns.end(), index,
                                        [](uint64_t value, const MemorySampleRun& run) { return value < run.start; });
    return after == mRuns.end() ? mNumSamples : after->start;
}

// All samples enter through here, which keeps the starts ascending and without gaps. sameAsFirst
// is the caller's verdict on the new value.
void MemoryProperty::addRun(MemorySampleRun run, uint64_t count, bool sameAsFirst)
{
    mState->checkUnbuilt();
    // A run of no samples would be stored but never found by any index.
    if (count == 0)
        return;
    // Once false it stays false: for the values A, B, A the second makes the property not constant
    // and the third does not undo it.
    mConstant = mConstant && sameAsFirst;
    run.start = mNumSamples;
    mRuns.push_back(std::move(run));
    mNumSamples += count;
    // In range without a check, as addProperty accepts only known time samplings and both vectors
    // of the state have the same length.
    uint64_t& most = mState->maxSamples[mHeader.timeSamplingIndex];
    most = std::max(most, mNumSamples);
}

// values points to as many strings as the extent for text types, else to the bytes of one sample;
// they are copied. count is how many samples in a row have this value.
void MemoryProperty::addScalarSample(const void* values, uint64_t count)
{
    if (!mHeader.isScalar())
        throw Exception("property " + mHeader.name + " is not scalar");
    MemorySampleRun run;
    const DataType& type = mHeader.dataType;
    if (type.pod == kStringPOD)
    {
        const auto* texts = static_cast<const std::string*>(values);
        run.texts = std::make_shared<const std::vector<std::string>>(texts, texts + type.extent);
    }
    else if (type.pod == kWstringPOD)
    {
        const auto* texts = static_cast<const std::wstring*>(values);
        run.wideTexts = std::make_shared<const std::vector<std::wstring>>(texts, texts + type.extent);
    }
    else
    {
        const auto* bytes = static_cast<const uint8_t*>(values);
        run.bytes = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + type.numBytes());
    }
    // Must be decided before run is moved from in the next call. The first sample counts as the
    // same, having nothing to differ from.
    const bool same = mRuns.empty() || memoryArchiveDetail::sameSample(mRuns.front(), run);
    addRun(std::move(run), count, same);
}

// Passes true without comparing, so whoever adds runs this way must set the constant flag
// afterwards, as copyScalar does.
void MemoryProperty::addScalarRun(MemorySampleRun run, uint64_t count)
{
    addRun(std::move(run), count, true);
}

void MemoryProperty::addArraySample(ArraySamplePtr sample, uint64_t count)
{
    // Computed before the move below empties sample.
    const ArraySampleKey key = memoryArchiveDetail::keyOf(*sample);
    addArraySample(std::move(sample), key, count);
    // The overload with a key does not compare values, so it is done here, after the run has been
    // added and is the last one.
    if (mRuns.size() > 1 && !memoryArchiveDetail::sameSample(mRuns.front(), mRuns.back()))
        mConstant = false;
}

void MemoryProperty::addArraySample(ArraySamplePtr sample, const ArraySampleKey& key, uint64_t count)
{
    if (!mHeader.isArray() || !sample || sample->getDataType() != mHeader.dataType)
        throw Exception("property " + mHeader.name + " takes no such array sample");
    MemorySampleRun run;
    run.array = std::move(sample);
    run.key = key;
    addRun(std::move(run), count, true);
}

void MemoryProperty::addArrayBytes(const void* data, size_t size)
{
    // For points of 12 bytes, 36 bytes make 3 points and 40 are refused. The test for zero comes
    // first because the remainder would divide by it. Size 0 is valid and gives a sample without
    // points.
    const size_t pointBytes = mHeader.dataType.numBytes();
    if (pointBytes == 0 || size % pointBytes != 0)
        throw Exception("property " + mHeader.name + " takes no such array sample");
    addArraySample(std::make_shared<const ArraySample>(mHeader.dataType, Dimensions(size / pointBytes), data));
}

void MemoryProperty::addArrayTexts(const std::vector<std::string>& texts)
{
    if (mHeader.dataType.pod != kStringPOD)
        throw Exception("property " + mHeader.name + " holds no texts");
    // 6 texts of extent 2 make 3 points. The extent cannot be zero here, as addProperty refuses
    // such a type.
    addArraySample(std::make_shared<const ArraySample>(mHeader.dataType,
                                                       Dimensions(texts.size() / mHeader.dataType.extent), texts));
}

MemoryCompound::MemoryCompound(std::shared_ptr<BuildState> state, PropertyHeader header)
    : mState(std::move(state)), mHeader(std::move(header))
{
}

// An entry holds either a compound or a property, never both, and index must be below the number
// of entries.
const PropertyHeader& MemoryCompound::propertyHeader(size_t index) const
{
    const Entry& entry = mEntries[index];
    return entry.compound ? entry.compound->header() : entry.property->header();
}

MemoryCompound& MemoryCompound::addCompound(const std::string& name, const MetaData& metaData)
{
    mState->checkUnbuilt();
    PropertyHeader header;
    header.name = name;
    header.metaData = std::make_shared<const MetaData>(metaData);
    Entry entry;
    entry.compound.reset(new MemoryCompound(mState, std::move(header)));
    // The vector stores a copy of the entry that shares the node, so the returned reference stays
    // valid when later additions make the vector grow.
    mEntries.push_back(entry);
    return *entry.compound;
}

MemoryProperty& MemoryCompound::addScalar(const std::string& name, const DataType& type, const MetaData& metaData,
                                          uint32_t timeSamplingIndex)
{
    return addProperty(name, kScalarProperty, type, metaData, timeSamplingIndex);
}

MemoryProperty& MemoryCompound::addArray(const std::string& name, const DataType& type, const MetaData& metaData,
                                         uint32_t timeSamplingIndex)
{
    return addProperty(name, kArrayProperty, type, metaData, timeSamplingIndex);
}

MemoryProperty& MemoryCompound::addProperty(const std::string& name, PropertyType kind, const DataType& type,
                                            const MetaData& metaData, uint32_t timeSamplingIndex)
{
    mState->checkUnbuilt();
    // A time sampling has to be added before the properties that use it; only index 0 is there
    // from the start.
    if (timeSamplingIndex >= mState->timeSamplings.size())
        throw Exception("property " + name + ": unknown time sampling " + std::to_string(timeSamplingIndex));
    if (type.pod >= kNumPlainOldDataTypes || type.extent == 0)
        throw Exception("property " + name + ": no such data type");
    PropertyHeader header;
    header.name = name;
    header.propertyType = kind;
    header.dataType = type;
    header.metaData = std::make_shared<const MetaData>(metaData);
    header.timeSamplingIndex = timeSamplingIndex;
    // The header carries the sampling itself beside its index, so its readers need not look it up
    // in the archive.
    header.timeSampling = mState->timeSamplings[timeSamplingIndex];
    Entry entry;
    entry.property.reset(new MemoryProperty(mState, std::move(header)));
    mEntries.push_back(entry);
    return *entry.property;
}

MemoryObject::MemoryObject(std::shared_ptr<BuildState> state, ObjectHeader header)
    : mState(std::move(state)), mHeader(std::move(header))
{
    // The property compound of an object has no name and shares the object's metadata pointer.
    PropertyHeader properties;
    properties.metaData = mHeader.metaData;
    mProperties.reset(new MemoryCompound(mState, std::move(properties)));
}

MemoryObject& MemoryObject::addChild(const std::string& name, const MetaData& metaData)
{
    mState->checkUnbuilt();
    // The slash separates the parts of full names, so a name containing one could not be told from
    // a path.
    if (name.empty() || name.find('/') != std::string::npos)
        throw Exception("\"" + name + "\" cannot name an object");
    ObjectHeader header;
    header.name = name;
    // The top object's "/" counts as empty: its child "a" becomes "/a" instead of "//a", and a
    // child "b" of that "/a/b".
    header.fullName = (mHeader.fullName == "/" ? "" : mHeader.fullName) + "/" + name;
    header.metaData = std::make_shared<const MetaData>(metaData);
    mChildren.emplace_back(new MemoryObject(mState, std::move(header)));
    return *mChildren.back();
}

MemoryObject& MemoryObject::addChild(const std::string& name, const SchemaInfo& schema)
{
    MemoryObject& child = addChild(name, schemaObjectMetaData(schema));
    // mSchema points into the child's own property tree, which owns the compound and lives as long
    // as the child.
    child.mSchema = &child.properties().addCompound(schema.compoundName, schemaCompoundMetaData(schema));
    return child;
}

MemoryCompound& MemoryObject::schema()
{
    // Only the overload of addChild that takes a SchemaInfo sets this. Objects made by copyObject
    // use the other one, so they throw here even when their metadata names a schema.
    if (!mSchema)
        throw Exception("object " + mHeader.fullName + " was made without a schema");
    return *mSchema;
}

MemoryArchive::MemoryArchive() : mState(std::make_shared<BuildState>())
{
    ObjectHeader header;
    header.name = "ABC";
    header.fullName = "/";
    mTop.reset(new MemoryObject(mState, std::move(header)));
}

void MemoryArchive::setMetaData(const MetaData& metaData)
{
    mState->checkUnbuilt();
    mState->metaData = std::make_shared<const MetaData>(metaData);
    // The top object and its property compound hold their own pointers to the metadata, so all
    // three are replaced together.
    mTop->mHeader.metaData = mState->metaData;
    mTop->mProperties->mHeader.metaData = mState->metaData;
}

uint32_t MemoryArchive::addTimeSampling(const TimeSampling& sampling)
{
    mState->checkUnbuilt();
    mState->timeSamplings.push_back(std::make_shared<const TimeSampling>(sampling));
    mState->maxSamples.push_back(0);
    // The first call returns 1, since 0 is the default sampling. Both vectors must grow together,
    // because addRun uses this index on the second one.
    return uint32_t(mState->timeSamplings.size() - 1);
}

IArchive MemoryArchive::archive(const std::string& name)
{
    // Set before the first reader exists, and for all nodes at once as they share the state.
    // Further calls are allowed and give more readers of the same tree.
    mState->built = true;
    return IArchive(std::make_shared<memoryArchiveDetail::MemoryArchiveReader>(mState, mTop, name));
}

IArchive MemoryArchive::copyOf(const IArchive& source)
{
    if (!source.valid())
        throw Exception("an invalid archive cannot be copied");
    const ArchiveReader& reader = *source.reader();
    MemoryArchive copy;
    copy.setMetaData(*reader.metaData());
    // Replaces the whole list, entry 0 included, so that the indices in the source's property
    // headers mean the same samplings here.
    copy.mState->timeSamplings = reader.timeSamplings();
    copy.mState->maxSamples.assign(reader.timeSamplings().size(), 0);
    for (size_t i = 0; i < reader.timeSamplings().size(); ++i)
        copy.mState->maxSamples[i] = reader.maxSamples(i);
    memoryArchiveDetail::copyObject(*reader.top(), *copy.mTop);
    // Adding the runs may have raised these counts, so the source's own figures are set once more
    // after the tree is copied.
    for (size_t i = 0; i < reader.timeSamplings().size(); ++i)
        copy.mState->maxSamples[i] = reader.maxSamples(i);
    return copy.archive(source.getName());
}

} // namespace AbcReader
