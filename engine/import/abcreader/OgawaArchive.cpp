/*
 * Reads Ogawa archives from a byte source and serves them through the object, compound, scalar and
 * array reader interfaces. Opening checks the file header and decodes the tables shared by the
 * whole archive, namely time samplings and indexed metadata. Objects and compounds decode the
 * headers of their children when they are made, and sample bytes are read when a caller asks for
 * them. Readers hold the archive by shared pointer, and after opening the file is read under the
 * archive's read lock. Counts, sizes and offsets found in the file are compared with what the file
 * or block holds before they are used.
 */
#include "OgawaArchive.h"

#include "AbcException.h"
#include "ByteSource.h"
#include "TimeSampling.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace AbcReader {

namespace ogawaDetail {

// Set in a reference to a data block and clear in a reference to a group; the other 63 bits are
// the offset in the file. Offset 0 stands for an empty block.
constexpr uint64_t kDataBit = uint64_t(1) << 63;
constexpr uint64_t kFileHeaderSize = 16;
constexpr uint64_t kDigestSize = 16;
constexpr size_t kObjectHashSize = 32;
constexpr int32_t kMinFileVersion = 9999;
constexpr uint8_t kHdf5Signature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};

// Numbers are stored lowest byte first and are put together by shifts, so the result does not
// depend on the byte order of the machine. The bytes 01 02 00 00 00 00 00 00 give 0x0201, which is
// 513.
uint64_t loadU64(const uint8_t* p)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

uint32_t loadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string at(uint64_t offset)
{
    return "offset " + std::to_string(offset);
}

// Where the bytes of a data block lie: after its size word.
struct Block
{
    // Both stay 0 for a reference that stores nothing.
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Where a property's samples lie: sample i is stored sample 0 before the first change and for
// a constant property, else min(i, last) - first + 1.
struct SampleLayout
{
    uint64_t numSamples = 0;
    uint64_t firstChanged = 0;
    uint64_t lastChanged = 0;

    // Two zeros stand for no change at all. Index 0 can never be a change itself, and parseHeader
    // refuses a first change of 0 that comes with another last change.
    bool isConstant() const { return firstChanged == 0 && lastChanged == 0; }
    uint64_t storedCount() const
    {
        // A property without samples also counts as constant, so this test must come before the
        // one for constancy, which would claim one stored sample.
        if (numSamples == 0)
            return 0;
        // Sample 0 plus one sample for each index from the first to the last change: changes from
        // 3 to 6 give 6 - 3 + 2 = 5 stored samples. The subtraction cannot wrap, since parseHeader
        // has checked the order of the two.
        return isConstant() ? 1 : lastChanged - firstChanged + 2;
    }
    uint64_t nextChange(uint64_t index) const
    {
        if (isConstant() || index >= lastChanged)
            return numSamples;
        // With 10 samples and changes from 3 to 6, index 0 leads to 3 and index 4 to 5; index 6
        // was answered above with 10, as the last stored sample holds to the end.
        return index < firstChanged ? firstChanged : index + 1;
    }
    uint64_t storedIndex(uint64_t index) const
    {
        if (index < firstChanged || isConstant())
            return 0;
        // For changes from 3 to 6, index 2 was answered above with 0, index 3 gives 1, index 6
        // gives 4, and index 9 is clamped to 6 and gives 4 too.
        return std::min(index, lastChanged) - firstChanged + 1;
    }
};

class OgawaArchive;

// Reads the fields of a block of header bytes, never past its end.
class Cursor
{
public:
    Cursor(const std::vector<uint8_t>& bytes, size_t end, const ArchiveReader& archive, std::string where)
        : mBytes(bytes), mEnd(end), mArchive(archive), mWhere(std::move(where))
    {
    }

    bool more() const { return mPosition < mEnd; }

    uint8_t u8(const char* what)
    {
        need(1, what);
        return mBytes[mPosition++];
    }

    uint32_t u32(const char* what)
    {
        need(4, what);
        const uint32_t value = loadU32(&mBytes[mPosition]);
        mPosition += 4;
        return value;
    }

    double f64(const char* what)
    {
        need(8, what);
        // The bits are assembled as an integer first and then copied into the double, which keeps
        // to the byte order of the file and needs no aligned address in the buffer.
        const uint64_t bits = loadU64(&mBytes[mPosition]);
        mPosition += 8;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A number of 1, 2 or 4 bytes, as the width code of a property header says.
    uint32_t sized(unsigned widthCode, const char* what)
    {
        if (widthCode == 0)
            return u8(what);
        if (widthCode == 1)
        {
            need(2, what);
            const uint32_t value = uint32_t(mBytes[mPosition]) | uint32_t(mBytes[mPosition + 1]) << 8;
            mPosition += 2;
            return value;
        }
        // Code 3 would end up here as well; parseHeader refuses it before it reads the first
        // number with it.
        return u32(what);
    }

    std::string text(uint64_t length, const char* what)
    {
        need(length, what);
        std::string value(reinterpret_cast<const char*>(&mBytes[mPosition]), size_t(length));
        mPosition += size_t(length);
        return value;
    }

    size_t remaining() const { return mEnd - mPosition; }

private:
    void need(uint64_t count, const char* what) const
    {
        // Compares with the bytes left instead of adding count to the position, because a huge
        // count could wrap the sum. The position never passes the end, so the difference cannot
        // wrap either. The reading methods rely on fail not returning.
        if (count > mEnd - mPosition)
            mArchive.fail(mWhere, std::string(what) + " runs past the end of its block (" + std::to_string(count)
                                      + " bytes needed, " + std::to_string(mEnd - mPosition) + " left)");
    }

    // A reference, so the buffer must outlive the cursor and must not be resized meanwhile.
    const std::vector<uint8_t>& mBytes;
    // May lie before the end of the buffer: for objects it stops ahead of the hash that follows
    // the child headers.
    size_t mEnd;
    size_t mPosition = 0;
    const ArchiveReader& mArchive;
    std::string mWhere;
};

class OgawaArchive final : public ArchiveReader, public std::enable_shared_from_this<OgawaArchive>
{
public:
    OgawaArchive(std::unique_ptr<ByteSource> source, std::string name);

    std::shared_ptr<ObjectReader> top() const override;
    const MetaDataPtr& metaData() const override { return mMetaData; }
    const std::vector<TimeSamplingPtr>& timeSamplings() const override { return mTimeSamplings; }
    uint64_t maxSamples(size_t index) const override { return index < mMaxSamples.size() ? mMaxSamples[index] : 0; }

    // Everything below runs under the read lock of the caller.
    std::vector<uint64_t> group(uint64_t ref, const std::string& where) const;
    Block data(uint64_t ref, const std::string& where) const;
    std::vector<uint8_t> bytes(const Block& block) const;
    void read(uint64_t offset, void* out, size_t count) const { mSource->read(offset, out, count); }
    MetaDataPtr indexedMetaData(unsigned index, const std::string& where) const;
    TimeSamplingPtr timeSampling(uint64_t index, const std::string& where) const;
    // Each group belongs to one place of the tree: a second place is a shared or cyclic group.
    void claimGroup(uint64_t ref, const std::string& place) const;

protected:
    // The archive object and the headers already decoded live on, but read() has no source from
    // here on. This is why callers take the read lock before they reach it.
    void releaseData() override { mSource.reset(); }

private:
    void readHeader();
    int32_t readInt32(uint64_t ref, const char* what) const;
    void parseTimeSamplings(const std::vector<uint8_t>& bytes);
    void parseIndexedMetaData(const std::vector<uint8_t>& bytes);

    std::unique_ptr<ByteSource> mSource;
    // Initialized from mSource in the constructor, so it has to be declared after it. The bounds
    // checks in group() and data() count from it.
    uint64_t mSize = 0;
    uint64_t mTopRef = 0;
    MetaDataPtr mMetaData = emptyMetaData();
    std::vector<TimeSamplingPtr> mTimeSamplings;
    std::vector<uint64_t> mMaxSamples;
    // Entry 0 is the empty metadata, put there by readHeader; the texts of the file follow from
    // index 1.
    std::vector<MetaDataPtr> mIndexedMetaData;
    // Readers on several threads hold the read lock together while they make objects and
    // compounds, so the map written by claimGroup needs a lock of its own.
    mutable std::mutex mGroupsMutex;
    mutable std::unordered_map<uint64_t, std::string> mGroupPlaces;
};

class OgawaObject final : public ObjectReader
{
public:
    OgawaObject(std::shared_ptr<const OgawaArchive> archive, uint64_t ref, ObjectHeader header, int depth);

    const ObjectHeader& header() const override { return mHeader; }
    size_t numChildren() const override { return mChildren.size(); }
    const std::string& childName(size_t index) const override { return mChildren[index].name; }
    const MetaDataPtr& childMetaData(size_t index) const override { return mChildren[index].metaData; }
    std::shared_ptr<ObjectReader> child(size_t index) const override;
    std::shared_ptr<CompoundReader> properties() const override;
    // Different places cannot have the same group, because claimGroup refuses that, so the
    // reference is enough to tell objects of one archive apart.
    uint64_t identity() const override { return mRef; }
    const ArchiveReader& archive() const override { return *mArchive; }

private:
    struct Child
    {
        std::string name;
        MetaDataPtr metaData;
        uint64_t ref;
    };

    std::shared_ptr<const OgawaArchive> mArchive;
    uint64_t mRef;
    ObjectHeader mHeader;
    int mDepth;
    uint64_t mPropertiesRef = 0;
    std::vector<Child> mChildren;
    // Guards mProperties, which is made on the first call of properties().
    mutable std::mutex mPropertiesMutex;
    mutable std::shared_ptr<CompoundReader> mProperties;
};

struct PropertyEntry
{
    PropertyHeader header;
    SampleLayout layout;
    // The group of the property: child properties and their headers for a compound, sample blocks
    // for a scalar or an array.
    uint64_t ref = 0;
};

class OgawaCompound final : public CompoundReader
{
public:
    OgawaCompound(std::shared_ptr<const OgawaArchive> archive, uint64_t ref, PropertyHeader header, std::string place,
                  int depth);

    const PropertyHeader& header() const override { return mHeader; }
    size_t numProperties() const override { return mEntries.size(); }
    const PropertyHeader& propertyHeader(size_t index) const override { return mEntries[index].header; }
    std::shared_ptr<CompoundReader> compound(size_t index) const override;
    std::shared_ptr<ScalarReader> scalar(size_t index) const override;
    std::shared_ptr<ArrayReader> array(size_t index) const override;

private:
    PropertyEntry parseHeader(Cursor& cursor) const;
    std::string childPlace(size_t index) const;
    const PropertyEntry& entry(size_t index, PropertyType type) const;

    std::shared_ptr<const OgawaArchive> mArchive;
    PropertyHeader mHeader;
    std::string mPlace;
    int mDepth;
    std::vector<PropertyEntry> mEntries;
};

// The stored sample blocks of one scalar or array property, behind either reader interface.
template <class Interface>
class OgawaSamples : public Interface
{
public:
    OgawaSamples(std::shared_ptr<const OgawaArchive> archive, const PropertyEntry& entry, std::string place,
                 uint64_t blocksPerSample);

    const PropertyHeader& header() const override { return mHeader; }
    uint64_t numSamples() const override { return mLayout.numSamples; }
    bool isConstant() const override { return mLayout.isConstant(); }
    uint64_t nextChange(uint64_t index) const override
    {
        return std::min(mLayout.nextChange(index), mLayout.numSamples);
    }

protected:
    // The stored sample behind a sample index, found under the read lock that it keeps.
    struct Located
    {
        // Travels with the result on purpose: callers read the bytes of the sample after locate()
        // has returned, and those reads need the lock too. It is released when the Located goes
        // out of scope.
        std::shared_lock<std::shared_mutex> lock;
        // Of the sample's data block; an array's dimensions block follows it.
        uint64_t block;
        Block data;
    };
    Located locate(uint64_t index) const;
    // The bytes after the digest of a data block.
    Block payload(const Block& block, uint64_t index) const;

    std::shared_ptr<const OgawaArchive> mArchive;
    PropertyHeader mHeader;
    SampleLayout mLayout;
    std::string mPlace;
    // Built from mPlace in the initializer list, so it has to stay declared after it.
    std::string mWhere;
    // 1 for scalars. 2 for arrays, where each data block is followed by the block with its
    // dimensions.
    uint64_t mBlocksPerSample;
    std::vector<uint64_t> mBlocks;
};

class OgawaScalar final : public OgawaSamples<ScalarReader>
{
public:
    OgawaScalar(std::shared_ptr<const OgawaArchive> archive, const PropertyEntry& entry, std::string place)
        : OgawaSamples(std::move(archive), entry, std::move(place), 1)
    {
    }

    void getSample(uint64_t index, void* out) const override;
};

class OgawaArray final : public OgawaSamples<ArrayReader>
{
public:
    OgawaArray(std::shared_ptr<const OgawaArchive> archive, const PropertyEntry& entry, std::string place)
        : OgawaSamples(std::move(archive), entry, std::move(place), 2)
    {
    }

    ArraySamplePtr getSample(uint64_t index) const override;
    ArraySampleKey getKey(uint64_t index) const override;
    Dimensions getDimensions(uint64_t index) const override;

private:
    // Explicit dimensions of a stored sample; empty when it has none (rank 1).
    std::vector<uint64_t> storedDimensions(uint64_t dimsRef, uint64_t index) const;
    Dimensions checkedDimensions(uint64_t dimsRef, uint64_t points, uint64_t index) const;
    // Points of a numeric sample's bytes; throws when they are no whole number of values.
    uint64_t numericPoints(const Block& bytes, uint64_t index) const;
};

// ---------------------------------------------------------------------------------------------

OgawaArchive::OgawaArchive(std::unique_ptr<ByteSource> source, std::string name)
    : ArchiveReader(std::move(name)), mSource(std::move(source)), mSize(mSource->size())
{
    // Runs without the read lock, as no other thread can know the archive yet. It must not make
    // readers either: shared_from_this() works only once a shared pointer owns the archive.
    readHeader();
}

void OgawaArchive::readHeader()
{
    uint8_t header[kFileHeaderSize] = {};
    // A shorter file fills only a part of the zeroed buffer. This lets the next test recognize an
    // HDF5 signature even in a file of 8 to 15 bytes, before the length is complained about.
    mSource->read(0, header, size_t(std::min<uint64_t>(mSize, kFileHeaderSize)));
    if (mSize >= sizeof kHdf5Signature && std::memcmp(header, kHdf5Signature, sizeof kHdf5Signature) == 0)
        fail("file header", "an HDF5 archive; only Ogawa archives are read");
    if (mSize < kFileHeaderSize)
        fail("file header", "the file has " + std::to_string(mSize) + " bytes, fewer than an archive header");
    if (std::memcmp(header, "Ogawa", 5) != 0)
        fail("file header", "not an Alembic archive (no Ogawa signature)");
    // This byte is 0xFF only in a finished file, so an archive whose writing was broken off stops
    // here and its references are not followed.
    if (header[5] != 0xFF)
        fail("file header", "the archive was not completely written");
    if (header[6] != 0 || header[7] != 1)
        fail("file header",
             "Ogawa version " + std::to_string(header[6]) + "." + std::to_string(header[7]) + ", only 0.1 is read");

    // The last 8 header bytes refer to the root group. Its entries are, in order, the archive
    // version, the file version, the top object, the archive metadata, the time samplings and,
    // optionally, the indexed metadata. From here on the file is known to have at least 16 bytes,
    // which the subtractions in group() and data() need.
    const std::vector<uint64_t> root = group(loadU64(header + 8), "root group");
    if (root.size() < 5)
        fail("root group", "holds " + std::to_string(root.size()) + " entries, at least 5 needed");
    if (const int32_t version = readInt32(root[0], "archive version"); version != 0)
        fail("root group", "archive version " + std::to_string(version) + ", only 0 is read");
    if (const int32_t version = readInt32(root[1], "file version"); version < kMinFileVersion)
        fail("root group", "file version " + std::to_string(version) + " is older than Ogawa archives");
    mTopRef = root[2];
    if (mTopRef == 0 || (mTopRef & kDataBit) != 0)
        fail("root group", "the top object is not a group");
    const std::vector<uint8_t> metaText = bytes(data(root[3], "archive metadata"));
    mMetaData = std::make_shared<const MetaData>(MetaData::parse(std::string(metaText.begin(), metaText.end())));
    parseTimeSamplings(bytes(data(root[4], "time samplings")));
    // Must be added before the stored texts are parsed, since the indices in object and property
    // headers count this empty entry as 0.
    mIndexedMetaData.push_back(emptyMetaData());
    if (root.size() > 5)
        parseIndexedMetaData(bytes(data(root[5], "indexed metadata")));
}

int32_t OgawaArchive::readInt32(uint64_t ref, const char* what) const
{
    const Block block = data(ref, what);
    if (block.size != 4)
        fail("root group", std::string(what) + " has " + std::to_string(block.size) + " bytes, not 4");
    uint8_t value[4];
    read(block.offset, value, 4);
    return int32_t(loadU32(value));
}

void OgawaArchive::parseTimeSamplings(const std::vector<uint8_t>& block)
{
    const std::string where = "time samplings";
    Cursor cursor(block, block.size(), *this, where);
    while (cursor.more())
    {
        const std::string which = "time sampling " + std::to_string(mTimeSamplings.size());
        const uint32_t maxSamples = cursor.u32("the sample count");
        const double timePerCycle = cursor.f64("the time per cycle");
        const uint32_t count = cursor.u32("the time count");
        if (count == 0)
            fail(where, which + " stores no time");
        // Each time takes 8 bytes. Without this test a damaged count of up to four billion would
        // size the vector below before the first missing time is noticed.
        if (count > cursor.remaining() / 8)
            fail(where, which + " claims " + std::to_string(count) + " times, more than its block holds");
        std::vector<chrono_t> times(count);
        for (auto& time : times)
            time = cursor.f64("a time");
        // A cyclic sampling has as many samples per cycle as it stores times; the special time per
        // cycle marks times that do not repeat.
        const TimeSamplingType type = timePerCycle == TimeSamplingType::kAcyclicTimePerCycle
                                          ? TimeSamplingType::acyclic()
                                          : TimeSamplingType(count, timePerCycle);
        // Catches the refusal of the times by TimeSampling and reports it again with the index of
        // the sampling and the archive.
        try
        {
            mTimeSamplings.push_back(std::make_shared<const TimeSampling>(type, std::move(times)));
        }
        catch (const Exception& error)
        {
            fail(where, which + ": " + error.what());
        }
        // Kept in step with mTimeSamplings, so that one index serves both vectors. The fallback
        // below adds to both for the same reason.
        mMaxSamples.push_back(maxSamples);
    }
    if (mTimeSamplings.empty())
    {
        // Property headers that name no sampling still look one up by index, so the list must not
        // stay empty.
        mTimeSamplings.push_back(std::make_shared<const TimeSampling>());
        mMaxSamples.push_back(0);
    }
}

void OgawaArchive::parseIndexedMetaData(const std::vector<uint8_t>& block)
{
    Cursor cursor(block, block.size(), *this, "indexed metadata");
    while (cursor.more())
    {
        // The length is a single byte, so an indexed text has at most 255 bytes. Longer metadata
        // has to stand in the header that uses it.
        const uint8_t length = cursor.u8("a metadata length");
        mIndexedMetaData.push_back(std::make_shared<const MetaData>(MetaData::parse(cursor.text(length, "a metadata text"))));
    }
}

std::shared_ptr<ObjectReader> OgawaArchive::top() const
{
    const auto lock = readLock();
    ObjectHeader header;
    header.name = "ABC";
    header.fullName = "/";
    header.metaData = mMetaData;
    // Makes a new reader on each call. Repeated calls claim the top group for the same place "/",
    // which claimGroup allows.
    return std::make_shared<OgawaObject>(shared_from_this(), mTopRef, std::move(header), 0);
}

std::vector<uint64_t> OgawaArchive::group(uint64_t ref, const std::string& where) const
{
    if ((ref & kDataBit) != 0)
        fail(where, "a data block stands where a group belongs");
    // A reference of 0 is an empty group. Compounds without properties and properties without
    // samples rely on this, while objects refuse it before they get here.
    if (ref == 0)
        return {};
    // The 8 bytes of the count must fit behind the file header and before the end of the file.
    if (ref < kFileHeaderSize || ref > mSize - 8)
        fail(where, "group at " + at(ref) + " lies outside the file of " + std::to_string(mSize) + " bytes");
    uint8_t countBytes[8];
    read(ref, countBytes, 8);
    const uint64_t count = loadU64(countBytes);
    // Divides the bytes left instead of multiplying the count, which could overflow. In a file of
    // 100 bytes a group at 40 has 52 bytes after its count, room for 6 entries. The check also
    // limits the allocation below to the size of the file.
    if (count > (mSize - ref - 8) / 8)
        fail(where, "group at " + at(ref) + " claims " + std::to_string(count) + " entries, more than the file holds");
    std::vector<uint8_t> raw(size_t(count) * 8);
    read(ref + 8, raw.data(), raw.size());
    std::vector<uint64_t> refs(static_cast<size_t>(count));
    for (size_t i = 0; i < refs.size(); ++i)
        refs[i] = loadU64(&raw[i * 8]);
    return refs;
}

Block OgawaArchive::data(uint64_t ref, const std::string& where) const
{
    // A plain 0 has no data bit but is still accepted as an empty block, which the test below
    // turns into a block of size 0.
    if (ref != 0 && (ref & kDataBit) == 0)
        fail(where, "a group stands where a data block belongs");
    const uint64_t offset = ref & ~kDataBit;
    if (offset == 0)
        return {};
    if (offset < kFileHeaderSize || offset > mSize - 8)
        fail(where, "data block at " + at(offset) + " lies outside the file of " + std::to_string(mSize) + " bytes");
    uint8_t sizeBytes[8];
    read(offset, sizeBytes, 8);
    const uint64_t size = loadU64(sizeBytes);
    // Once this holds, the whole block lies in the file, so callers may read it, or any part of
    // it, without another check.
    if (size > mSize - offset - 8)
        fail(where, "data block at " + at(offset) + " claims " + std::to_string(size) + " bytes, more than the file holds");
    // Steps over the size word, so a reference to offset 100 gives a block that starts at 108.
    return {offset + 8, size};
}

std::vector<uint8_t> OgawaArchive::bytes(const Block& block) const
{
    std::vector<uint8_t> result(size_t(block.size));
    if (!result.empty())
        read(block.offset, result.data(), result.size());
    return result;
}

MetaDataPtr OgawaArchive::indexedMetaData(unsigned index, const std::string& where) const
{
    if (index >= mIndexedMetaData.size())
        fail(where, "metadata index " + std::to_string(index) + ", the archive has "
                        + std::to_string(mIndexedMetaData.size()));
    return mIndexedMetaData[index];
}

TimeSamplingPtr OgawaArchive::timeSampling(uint64_t index, const std::string& where) const
{
    if (index >= mTimeSamplings.size())
        fail(where, "time sampling " + std::to_string(index) + " is unknown, the archive has "
                        + std::to_string(mTimeSamplings.size()));
    return mTimeSamplings[size_t(index)];
}

void OgawaArchive::claimGroup(uint64_t ref, const std::string& place) const
{
    if (ref == 0)
        return;
    std::lock_guard<std::mutex> lock(mGroupsMutex);
    // The first place to claim a group keeps it, as emplace does not replace an entry. Opening the
    // same object again brings the same place and passes. A group that contains itself is met
    // again under a longer path and fails, which ends what would be an endless tree.
    const auto found = mGroupPlaces.emplace(ref, place);
    if (!found.second && found.first->second != place)
        fail(place, "its group at " + at(ref) + " also serves " + found.first->second
                        + "; groups shared between places or containing themselves are refused");
}

// ---------------------------------------------------------------------------------------------

OgawaObject::OgawaObject(std::shared_ptr<const OgawaArchive> archive, uint64_t ref, ObjectHeader header, int depth)
    : mArchive(std::move(archive)), mRef(ref), mHeader(std::move(header)), mDepth(depth)
{
    const std::string where = "object " + mHeader.fullName;
    if (ref == 0 || (ref & kDataBit) != 0)
        mArchive->fail(where, "has no object group");
    // Claimed before the group is read, so a cycle is reported as such at its first repetition.
    mArchive->claimGroup(ref, mHeader.fullName);
    const std::vector<uint64_t> refs = mArchive->group(ref, where);
    if (refs.size() < 2)
        mArchive->fail(where, "its group holds " + std::to_string(refs.size()) + " entries, at least 2 needed");
    // The first entry is the property compound, the last one the child headers, and those between
    // are the children in order. With 5 entries there are 3 children, at 1 to 3.
    mPropertiesRef = refs.front();
    const std::vector<uint8_t> headers = mArchive->bytes(mArchive->data(refs.back(), where + " child headers"));
    if (headers.size() < kObjectHashSize)
        mArchive->fail(where, "its child headers are shorter than their hash");
    const std::string headersWhere = where + " child headers";
    // The hash at the end is not a header. Leaving it inside the range would have its bytes parsed
    // as one more child.
    Cursor cursor(headers, headers.size() - kObjectHashSize, *mArchive, headersWhere);
    while (cursor.more())
    {
        // Checked before the next header is parsed, so that the lookup of its group below cannot
        // take the entry of the child headers or run past the list.
        if (mChildren.size() + 2 >= refs.size())
            mArchive->fail(where, "more child headers than child groups (" + std::to_string(refs.size() - 2) + ")");
        Child child;
        child.name = cursor.text(cursor.u32("a name length"), "a child name");
        const uint8_t metaIndex = cursor.u8("a metadata index");
        // Index 0xFF means that the text follows in the header itself, with its own length; other
        // values look up the table of the archive.
        child.metaData = metaIndex == 0xFF
                                    ? std::make_shared<const MetaData>(
                                          MetaData::parse(cursor.text(cursor.u32("a metadata length"), "a metadata text")))
                                    : mArchive->indexedMetaData(metaIndex, headersWhere);
        // Names are joined with slashes into the paths that identify places, so an empty name or
        // one with a slash would make a path ambiguous.
        if (child.name.empty() || child.name.find('/') != std::string::npos)
            mArchive->fail(where, "child " + std::to_string(mChildren.size()) + " has the invalid name \""
                                      + child.name + "\"");
        child.ref = refs[mChildren.size() + 1];
        mChildren.push_back(std::move(child));
    }
    // The loop has excluded more headers than groups; this finds fewer, which would leave groups
    // without a name.
    if (mChildren.size() + 2 != refs.size())
        mArchive->fail(where, std::to_string(mChildren.size()) + " child headers for "
                                  + std::to_string(refs.size() - 2) + " child groups");
}

std::shared_ptr<ObjectReader> OgawaObject::child(size_t index) const
{
    const auto lock = mArchive->readLock();
    const Child& entry = mChildren.at(index);
    ObjectHeader header = childHeader(index);
    // The top object has depth 0. The limits on depth and path length stop a file from driving
    // callers that walk the tree recursively ever deeper.
    if (mDepth + 1 > kMaxObjectDepth)
        mArchive->fail("object " + header.fullName,
                       "lies deeper than the " + std::to_string(kMaxObjectDepth) + " levels of objects that are read");
    if (header.fullName.size() > kMaxPathLength)
        mArchive->fail("object " + header.fullName.substr(0, 200) + "...",
                       "its path is longer than " + std::to_string(kMaxPathLength) + " bytes");
    return std::make_shared<OgawaObject>(mArchive, entry.ref, std::move(header), mDepth + 1);
}

std::shared_ptr<CompoundReader> OgawaObject::properties() const
{
    // The first caller makes the compound and the others wait for it and share it. If making it
    // throws, mProperties stays null and the next call tries again. The colon after the object's
    // name keeps the place of the compound apart from that of the object, whose group is a
    // different one.
    std::lock_guard<std::mutex> guard(mPropertiesMutex);
    if (!mProperties)
    {
        const auto lock = mArchive->readLock();
        PropertyHeader header;
        header.metaData = mHeader.metaData;
        mProperties = std::make_shared<OgawaCompound>(mArchive, mPropertiesRef, std::move(header),
                                                      mHeader.fullName + ":", 0);
    }
    return mProperties;
}

// ---------------------------------------------------------------------------------------------

OgawaCompound::OgawaCompound(std::shared_ptr<const OgawaArchive> archive, uint64_t ref, PropertyHeader header,
                             std::string place, int depth)
    : mArchive(std::move(archive)), mHeader(std::move(header)), mPlace(std::move(place)), mDepth(depth)
{
    const std::string where = "compound " + mPlace;
    mArchive->claimGroup(ref, mPlace);
    const std::vector<uint64_t> refs = mArchive->group(ref, where);
    // An empty group is a compound without properties and has no header block to read. Otherwise
    // the last entry refers to the headers, and entry i is the group of property i.
    if (refs.empty())
        return;
    const std::vector<uint8_t> headers = mArchive->bytes(mArchive->data(refs.back(), where + " property headers"));
    const std::string headersWhere = where + " property headers";
    Cursor cursor(headers, headers.size(), *mArchive, headersWhere);
    while (cursor.more())
    {
        if (mEntries.size() + 1 >= refs.size())
            mArchive->fail(where, "more property headers than property groups (" + std::to_string(refs.size() - 1) + ")");
        PropertyEntry entry = parseHeader(cursor);
        entry.ref = refs[mEntries.size()];
        mEntries.push_back(std::move(entry));
    }
    if (mEntries.size() + 1 != refs.size())
        mArchive->fail(where, std::to_string(mEntries.size()) + " property headers for "
                                  + std::to_string(refs.size() - 1) + " property groups");
}

PropertyEntry OgawaCompound::parseHeader(Cursor& cursor) const
{
    const std::string where = "compound " + mPlace + " property " + std::to_string(mEntries.size());
    PropertyEntry entry;
    PropertyHeader& header = entry.header;
    // One word holds the kind, the number width, the data type, the extent, some flags and the
    // metadata index. The fields after it have no tags, so they must be read in exactly this
    // order, and one read too many or too few would shift the rest of the block.
    const uint32_t info = cursor.u32("a property header");
    const unsigned kind = info & 0x3;
    const unsigned width = (info >> 2) & 0x3;
    if (width == 3)
        mArchive->fail(where, "unknown number width in its header");
    // The kinds 2 and 3 both read as arrays.
    header.propertyType = kind == 0 ? kCompoundProperty : kind == 1 ? kScalarProperty : kArrayProperty;
    if (!header.isCompound())
    {
        const unsigned pod = (info >> 4) & 0xF;
        const unsigned extent = (info >> 12) & 0xFF;
        if (pod >= kNumPlainOldDataTypes)
            mArchive->fail(where, "unknown data type " + std::to_string(pod));
        if (extent == 0)
            mArchive->fail(where, "extent 0");
        header.dataType = {PlainOldDataType(pod), uint8_t(extent)};
        SampleLayout& layout = entry.layout;
        layout.numSamples = cursor.sized(width, "a sample count");
        // With bit 0x200 the first and last changes are stored, and two zeros again mean constant.
        // Without it, bit 0x800 means constant; otherwise each sample is taken as changed, so 5
        // samples get changes from 1 to 4. A property of 0 or 1 samples keeps its zeros.
        if ((info & 0x200) != 0)
        {
            layout.firstChanged = cursor.sized(width, "a first changed sample");
            layout.lastChanged = cursor.sized(width, "a last changed sample");
        }
        else if ((info & 0x800) == 0 && layout.numSamples > 1)
        {
            layout.firstChanged = 1;
            layout.lastChanged = layout.numSamples - 1;
        }
        // SampleLayout computes without checks and relies on 1 <= first <= last < number of
        // samples. Changes from 3 to 6 fit 7 samples but not 6.
        if (!layout.isConstant()
            && !(layout.firstChanged >= 1 && layout.firstChanged <= layout.lastChanged
                 && layout.lastChanged < layout.numSamples))
            mArchive->fail(where, "changed samples " + std::to_string(layout.firstChanged) + " to "
                                      + std::to_string(layout.lastChanged) + " do not fit its "
                                      + std::to_string(layout.numSamples) + " samples");
        // Without this bit no index is stored and the header keeps its initial one, which is
        // looked up below all the same.
        if ((info & 0x100) != 0)
            header.timeSamplingIndex = cursor.sized(width, "a time sampling index");
        header.timeSampling = mArchive->timeSampling(header.timeSamplingIndex, where);
    }
    header.name = cursor.text(cursor.sized(width, "a name length"), "a property name");
    // As for objects, 0xFF announces a text in the header itself, but its length has the width of
    // the other numbers of this header instead of a fixed 4 bytes.
    const unsigned metaIndex = (info >> 20) & 0xFF;
    header.metaData = metaIndex == 0xFF ? std::make_shared<const MetaData>(MetaData::parse(
                                              cursor.text(cursor.sized(width, "a metadata length"), "a metadata text")))
                                        : mArchive->indexedMetaData(metaIndex, where);
    return entry;
}

std::string OgawaCompound::childPlace(size_t index) const
{
    // Properties directly below the object follow the colon, deeper ones a slash: "/mesh:" and
    // "uv" give "/mesh:uv", and ".vals" below that gives "/mesh:uv/.vals".
    return mPlace + (mPlace.back() == ':' ? "" : "/") + mEntries[index].header.name;
}

const PropertyEntry& OgawaCompound::entry(size_t index, PropertyType type) const
{
    const PropertyEntry& found = mEntries.at(index);
    // The readers interpret the group of an entry by its kind, so a scalar opened as an array, for
    // instance, would take sample blocks for dimensions.
    if (found.header.propertyType != type)
        mArchive->fail("property " + childPlace(index), "is not of the kind asked for");
    return found;
}

std::shared_ptr<CompoundReader> OgawaCompound::compound(size_t index) const
{
    const auto lock = mArchive->readLock();
    const PropertyEntry& found = entry(index, kCompoundProperty);
    const std::string place = childPlace(index);
    // The depth counts from the property compound of each object, which has depth 0, and not from
    // the top of the archive.
    if (mDepth + 1 > kMaxCompoundDepth)
        mArchive->fail("compound " + place, "lies deeper than the " + std::to_string(kMaxCompoundDepth)
                                                + " levels of compound properties that are read");
    if (place.size() > kMaxPathLength)
        mArchive->fail("compound " + place.substr(0, 200) + "...",
                       "its path is longer than " + std::to_string(kMaxPathLength) + " bytes");
    return std::make_shared<OgawaCompound>(mArchive, found.ref, found.header, place, mDepth + 1);
}

std::shared_ptr<ScalarReader> OgawaCompound::scalar(size_t index) const
{
    const auto lock = mArchive->readLock();
    return std::make_shared<OgawaScalar>(mArchive, entry(index, kScalarProperty), childPlace(index));
}

std::shared_ptr<ArrayReader> OgawaCompound::array(size_t index) const
{
    const auto lock = mArchive->readLock();
    return std::make_shared<OgawaArray>(mArchive, entry(index, kArrayProperty), childPlace(index));
}

// ---------------------------------------------------------------------------------------------

template <class Interface>
OgawaSamples<Interface>::OgawaSamples(std::shared_ptr<const OgawaArchive> archive, const PropertyEntry& entry,
                                      std::string place, uint64_t blocksPerSample)
    : mArchive(std::move(archive)), mHeader(entry.header), mLayout(entry.layout), mPlace(std::move(place)),
      mWhere("property " + mPlace), mBlocksPerSample(blocksPerSample)
{
    mBlocks = mArchive->group(entry.ref, mWhere);
    const uint64_t stored = mLayout.storedCount();
    // After this, each block that locate() works out exists, including the dimensions block of an
    // array. An array with 3 stored samples needs 6 entries; 5 count as just 2 samples. Surplus
    // entries are accepted.
    if (mBlocks.size() / mBlocksPerSample < stored)
        mArchive->fail(mWhere, "stores " + std::to_string(mBlocks.size() / mBlocksPerSample)
                                                 + " samples, its header needs " + std::to_string(stored));
}

template <class Interface>
typename OgawaSamples<Interface>::Located OgawaSamples<Interface>::locate(uint64_t index) const
{
    // The lock is taken before anything else, so that it covers the size word read by data() as
    // well as the later reads of the caller.
    Located located{mArchive->readLock(), 0, {}};
    if (index >= mLayout.numSamples)
        mArchive->fail(mWhere, "sample " + std::to_string(index) + " asked for, it has "
                                   + std::to_string(mLayout.numSamples));
    // The fourth change of an array is stored sample 4, so its data is entry 8 and its dimensions
    // are entry 9.
    located.block = mLayout.storedIndex(index) * mBlocksPerSample;
    located.data = mArchive->data(mBlocks[located.block], mWhere);
    return located;
}

template <class Interface>
Block OgawaSamples<Interface>::payload(const Block& block, uint64_t index) const
{
    // Keeps the subtraction below from wrapping. An empty block fails here too, so the array
    // methods, which accept one as an empty sample, must deal with it before they call this.
    if (block.size < kDigestSize)
        mArchive->fail(mWhere, "sample " + std::to_string(index) + " has "
                                                 + std::to_string(block.size) + " bytes, fewer than its digest");
    return {block.offset + kDigestSize, block.size - kDigestSize};
}

namespace {

// Texts that each end in a zero unit, as string samples store them; null when the bytes do not
// split into whole texts.
template <class Text, class Unit>
bool splitTexts(const std::vector<uint8_t>& bytes, std::vector<Text>& texts)
{
    if (bytes.size() % sizeof(Unit) != 0)
        return false;
    const size_t units = bytes.size() / sizeof(Unit);
    Text current;
    for (size_t i = 0; i < units; ++i)
    {
        Unit unit;
        std::memcpy(&unit, &bytes[i * sizeof(Unit)], sizeof(Unit));
        // A zero unit ends a text, also an empty one: the bytes of "red", 0, 0 give "red" and "".
        if (unit == 0)
        {
            texts.push_back(std::move(current));
            current.clear();
        }
        else
            current.push_back(typename Text::value_type(unit));
    }
    // Characters after the last zero are a text without its end, so "red", 0, "gr" is refused. An
    // empty buffer is whole and gives no text.
    return current.empty();
}

size_t countTexts(const std::vector<uint8_t>& bytes, size_t unitSize)
{
    size_t count = 0;
    for (size_t i = 0; i + unitSize <= bytes.size(); i += unitSize)
    {
        // A wide unit ends a text only if all its bytes are zero. The letter "a" is stored as 61
        // 00 00 00, and its three zero bytes must not count.
        bool zero = true;
        for (size_t j = 0; j < unitSize; ++j)
            zero = zero && bytes[i + j] == 0;
        count += zero ? 1 : 0;
    }
    return count;
}

} // namespace

void OgawaScalar::getSample(uint64_t index, void* out) const
{
    const Located located = locate(index);
    const Block bytes = payload(located.data, index);
    const DataType& type = mHeader.dataType;
    if (!isStringPod(type.pod))
    {
        // The size must match exactly, because it also decides how many bytes are written to out,
        // where the caller has room for one value of the type.
        if (bytes.size != type.numBytes())
            mArchive->fail(mWhere, "sample " + std::to_string(index) + " has " + std::to_string(bytes.size)
                                      + " bytes, its type needs " + std::to_string(type.numBytes()));
        mArchive->read(bytes.offset, out, size_t(bytes.size));
        return;
    }
    const std::vector<uint8_t> raw = mArchive->bytes(bytes);
    bool whole;
    size_t count;
    if (type.pod == kStringPOD)
    {
        std::vector<std::string> texts;
        whole = splitTexts<std::string, uint8_t>(raw, texts);
        count = texts.size();
        // For texts, out points to as many constructed string objects as the extent says. They are
        // assigned only when the number fits, so a sample that is refused below leaves them as
        // they were.
        if (whole && count == type.extent)
            std::move(texts.begin(), texts.end(), static_cast<std::string*>(out));
    }
    else
    {
        std::vector<std::wstring> texts;
        whole = splitTexts<std::wstring, uint32_t>(raw, texts);
        count = texts.size();
        if (whole && count == type.extent)
            std::move(texts.begin(), texts.end(), static_cast<std::wstring*>(out));
    }
    if (!whole || count != type.extent)
        mArchive->fail(mWhere, "sample " + std::to_string(index) + " holds " + std::to_string(count)
                                  + " whole texts, its extent is " + std::to_string(type.extent));
}

std::vector<uint64_t> OgawaArray::storedDimensions(uint64_t dimsRef, uint64_t index) const
{
    // This block has no digest and holds nothing but numbers of 8 bytes. A reference to nothing
    // gives an empty list, which callers take as rank 1.
    const Block block = mArchive->data(dimsRef, mWhere);
    if (block.size % 8 != 0)
        mArchive->fail(mWhere, "dimensions of sample " + std::to_string(index) + " are not whole numbers");
    const std::vector<uint8_t> raw = mArchive->bytes(block);
    std::vector<uint64_t> extents(raw.size() / 8);
    for (size_t i = 0; i < extents.size(); ++i)
        extents[i] = loadU64(&raw[i * 8]);
    return extents;
}

uint64_t OgawaArray::numericPoints(const Block& bytes, uint64_t index) const
{
    const uint64_t valueBytes = mHeader.dataType.numBytes();
    if (bytes.size % valueBytes != 0)
        mArchive->fail(mWhere, "sample " + std::to_string(index) + " of " + std::to_string(bytes.size)
                                   + " bytes is no whole number of values");
    // Three floats per point take 12 bytes, so 36 bytes are 3 points.
    return bytes.size / valueBytes;
}

Dimensions OgawaArray::checkedDimensions(uint64_t dimsRef, uint64_t points, uint64_t index) const
{
    std::vector<uint64_t> extents = storedDimensions(dimsRef, index);
    if (extents.empty())
        return Dimensions(points);
    Dimensions dimensions(std::move(extents));
    // Code that reads the sample goes by its dimensions, so more points than the data holds would
    // lead past its end.
    if (dimensions.numPoints() != points)
        mArchive->fail(mWhere, "dimensions of sample " + std::to_string(index) + " hold "
                                   + std::to_string(dimensions.numPoints()) + " points, its data "
                                   + std::to_string(points));
    return dimensions;
}

ArraySamplePtr OgawaArray::getSample(uint64_t index) const
{
    const Located located = locate(index);
    const Block& stored = located.data;
    const uint64_t dimsRef = mBlocks[located.block + 1];
    const DataType& type = mHeader.dataType;
    // An empty block has no digest and must not reach payload(). Its dimensions are still checked
    // and must hold 0 points.
    if (stored.size == 0)
    {
        const Dimensions dimensions = checkedDimensions(dimsRef, 0, index);
        if (isStringPod(type.pod))
            return type.pod == kStringPOD
                       ? std::make_shared<const ArraySample>(type, dimensions, std::vector<std::string>())
                       : std::make_shared<const ArraySample>(type, dimensions, std::vector<std::wstring>());
        return std::make_shared<const ArraySample>(type, dimensions, nullptr);
    }
    const Block bytes = payload(stored, index);
    if (!isStringPod(type.pod))
    {
        // Size and dimensions are checked before the buffer is allocated and the values are read.
        const Dimensions dimensions = checkedDimensions(dimsRef, numericPoints(bytes, index), index);
        // Takes the digest and the values in one read and gives the buffer away with the offset of
        // the first value, which saves copying the values to a second buffer.
        std::unique_ptr<uint8_t[]> data(new uint8_t[size_t(stored.size)]);
        mArchive->read(stored.offset, data.get(), size_t(stored.size));
        return std::make_shared<const ArraySample>(type, dimensions, std::move(data), size_t(kDigestSize));
    }
    const std::vector<uint8_t> raw = mArchive->bytes(bytes);
    std::vector<std::string> texts;
    std::vector<std::wstring> wideTexts;
    const bool whole = type.pod == kStringPOD ? splitTexts<std::string, uint8_t>(raw, texts)
                                              : splitTexts<std::wstring, uint32_t>(raw, wideTexts);
    const size_t count = type.pod == kStringPOD ? texts.size() : wideTexts.size();
    // The texts of a sample form points of extent texts each, so with extent 2 a sample of 5 texts
    // is refused, and 6 texts are 3 points.
    if (!whole || count % type.extent != 0)
        mArchive->fail(mWhere, "sample " + std::to_string(index) + " does not split into whole texts");
    const Dimensions dimensions = checkedDimensions(dimsRef, count / type.extent, index);
    if (type.pod == kStringPOD)
        return std::make_shared<const ArraySample>(type, dimensions, std::move(texts));
    return std::make_shared<const ArraySample>(type, dimensions, std::move(wideTexts));
}

ArraySampleKey OgawaArray::getKey(uint64_t index) const
{
    const Located located = locate(index);
    const Block& stored = located.data;
    ArraySampleKey key;
    key.origPOD = key.readPOD = mHeader.dataType.pod;
    // The key of an empty sample has just its types set, as there is no digest to read.
    if (stored.size == 0)
        return key;
    const Block bytes = payload(stored, index);
    // The stored digest serves as it is, so a key costs one small read however large the sample
    // is. The size in the key leaves the digest out: a block of 52 bytes gives 36.
    mArchive->read(stored.offset, key.digest, sizeof key.digest);
    key.numBytes = bytes.size;
    return key;
}

Dimensions OgawaArray::getDimensions(uint64_t index) const
{
    const Located located = locate(index);
    const Block& stored = located.data;
    const uint64_t dimsRef = mBlocks[located.block + 1];
    const DataType& type = mHeader.dataType;
    if (stored.size == 0)
        return checkedDimensions(dimsRef, 0, index);
    const Block bytes = payload(stored, index);
    // The number of points follows from the block size alone, so the values are not read.
    if (!isStringPod(type.pod))
        return checkedDimensions(dimsRef, numericPoints(bytes, index), index);
    // Texts are only counted when no dimensions are stored: the dimensions alone answer.
    std::vector<uint64_t> extents = storedDimensions(dimsRef, index);
    if (!extents.empty())
        return Dimensions(std::move(extents));
    // With no dimensions stored, the texts have to be read, but they are only counted by their end
    // marks and no strings are built.
    const size_t texts = countTexts(mArchive->bytes(bytes), type.pod == kStringPOD ? 1 : 4);
    return Dimensions(texts / type.extent);
}

} // namespace ogawaDetail

std::shared_ptr<ArchiveReader> openOgawaArchive(std::unique_ptr<ByteSource> source, const std::string& name)
{
    // The archive must be made as a shared pointer, since top() hands shared_from_this() to its
    // readers. A file that cannot be opened makes the constructor throw, and the source is
    // released with it.
    return std::make_shared<ogawaDetail::OgawaArchive>(std::move(source), name);
}

} // namespace AbcReader
