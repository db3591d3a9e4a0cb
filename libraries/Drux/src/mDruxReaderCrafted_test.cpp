// Packages made by hand to attack the reader: indexes that expand far beyond their package,
// names out of order, chunk headers of any length, flags no package may carry. Opening must stay
// bounded by the package's size and refuse what cannot be read.
#include "Drux/src/mDruxReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Drux/src/mDruxCodec.h"
#include "Drux/src/mDruxTestSupport.h"

namespace mDruxCraftedTest {

using mDruxTestSupport::Bytes;
namespace assemble = mDruxTestSupport::assemble;

constexpr int64_t kSmallPackage = 64 << 10;
constexpr int64_t kMemoryBound = 64 << 20;

// Chunk-index content of n records that each open a chunk one byte after the last: two bytes a
// record, and nearly nothing once compressed.
Bytes chunkRecords(size_t n)
{
    return assemble::records([&](BMLWriter& w) {
        for (size_t k = 0; k < n; ++k)
            w.writeInt64Record(mDruxId::kChunkIndexOffsetDelta, 1);
    });
}

// Entry-index content of n entries without start chunks, named by their number or all alike.
Bytes entryNames(size_t n, bool distinct = true)
{
    return assemble::records([&](BMLWriter& w) {
        for (size_t k = 0; k < n; ++k)
            w.writeString(mDruxId::kEntryName, distinct ? mString::format("%zx", k) : mString("e"));
    });
}

// Section-list content of n sections with nothing but their end byte.
Bytes emptySections(size_t n)
{
    return assemble::records([&](BMLWriter& w) {
        for (size_t k = 0; k < n; ++k)
        {
            w.beginElement(mDruxId::kSectionList);
            w.endElement();
        }
    });
}

// One stored chunk, then an index of the given elements; the chunk grows until the package has
// about the size asked for.
Bytes packageWithIndex(const Bytes& index, int64_t size = 0)
{
    Bytes package = assemble::package(13, assemble::chunk(Bytes(16, 'x')), index);
    for (int pass = 0; pass < 3 && int64_t(package.size()) < size; ++pass)
    {
        const int64_t filler = 16 + size - int64_t(package.size()) - 3 * pass;
        package = assemble::package(13, assemble::chunk(Bytes(size_t(filler), 'x')), index);
    }
    return package;
}

// An index element holding one section's element of the same id with these records.
Bytes storedIndexElement(int32_t id, const Bytes& sectionRecords)
{
    return assemble::element(id, assemble::element(id, sectionRecords));
}

Bytes compressedIndexElement(int32_t id, const char* method, const Bytes& sectionRecords,
                             int32_t windowBudget = 1 << 16, int64_t claimed = -1)
{
    return assemble::compressedElement(id, method, assemble::element(id, sectionRecords), windowBudget, claimed);
}

// The section list of one section "file", then the given index element.
Bytes sectionsThenElement(const Bytes& element)
{
    return assemble::join(assemble::element(mDruxId::kSectionList, assemble::section("file")), element);
}

// The reader, opened while the heap's growth is measured.
struct MeasuredOpen
{
    explicit MeasuredOpen(const Bytes& package)
    {
        mDruxTestSupport::AllocationMeter meter;
        opened = std::make_unique<mDruxTestSupport::OpenedPackage>(package);
        peak = meter.peakGrowth();
    }
    mDruxReader* reader() const { return opened->reader.get(); }
    std::unique_ptr<mDruxTestSupport::OpenedPackage> opened;
    int64_t peak = 0;
};

// Unknown records of exactly n bytes (n of 2 or more): two-byte records, and one of three when n
// is odd; or one blob record for long runs.
void unknownRecords(BMLWriter& w, int64_t n)
{
    if (n > 4096)
    {
        // A blob of id 9: one tag byte and three length bytes below 2 MiB.
        const Bytes filler(size_t(n - 8), 0xEE);
        w.writeBlob(9, filler.data(), filler.size());
        n -= int64_t(filler.size()) + 1 + 3;
    }
    if (n % 2)
    {
        w.writeInt32Record(0, 100); // tag and a two-byte value
        n -= 3;
    }
    for (; n > 0; n -= 2)
        w.writeInt32Record(0, 0);
}

class CraftedPackage : public mDruxTestSupport::LoggedPackageTest
{
};

} // namespace mDruxCraftedTest

using mDruxCraftedTest::CraftedPackage;

TEST_F(CraftedPackage, IndexesExpandingBeyondThePackageAreRefusedCheaply)
{
    using namespace mDruxCraftedTest;
    struct Case
    {
        const char* name;
        Bytes index;
    };
    // A "rolz" chunk index of half a million chunk records in a package of a few hundred bytes is
    // the shape that made opening take seconds and gigabytes; the others reach the same through
    // LZ4, many entries, many sections and nesting.
    const Bytes chunkIndex = chunkRecords(512 << 10);
    const Case cases[] = {
        {"rolz chunk index", sectionsThenElement(compressedIndexElement(mDruxId::kChunkIndex, "rolz", chunkIndex))},
        {"lz4 chunk index", sectionsThenElement(compressedIndexElement(mDruxId::kChunkIndex, "lz4", chunkIndex))},
        {"claimed length", sectionsThenElement(compressedIndexElement(mDruxId::kChunkIndex, "lz4", chunkRecords(4096),
                                                                      1 << 16, int64_t(1) << 29))},
        {"entries", sectionsThenElement(compressedIndexElement(mDruxId::kEntryIndex, "lz4", entryNames(60000, false)))},
        {"sections", assemble::compressedElement(mDruxId::kSectionList, "lz4", emptySections(100000))},
        {"nested",
         sectionsThenElement(assemble::compressedElement(
             mDruxId::kChunkIndex, "lz4",
             assemble::compressedForm("lz4", assemble::element(mDruxId::kChunkIndex, chunkRecords(100000)))))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes package = packageWithIndex(c.index);
        ASSERT_LT(int64_t(package.size()), kSmallPackage);
        const MeasuredOpen open(package);
        EXPECT_EQ(open.reader(), nullptr);
        EXPECT_TRUE(hasDruxError());
        EXPECT_LT(open.peak, 8 << 20);
    }
}

TEST_F(CraftedPackage, NoPackageUnder64KiBOpensIntoMoreThan64MiB)
{
    using namespace mDruxCraftedTest;
    // The most each kind of record can be packed into a package just under 64 KiB: stored and
    // compressed, with names, sections, properties and chunks, a window budget of 1 GiB, and the
    // trailer's index length pointing at the whole package.
    const int64_t nearly = kSmallPackage - 512;
    Bytes manyProperties =
        assemble::records([](BMLWriter& w) { w.writeString(mDruxId::kSectionName, mString("file")); });
    for (int k = 0; k < 6000; ++k)
        assemble::append(manyProperties, assemble::records([&](BMLWriter& w) {
                             w.writeString(mDruxId::kPropertyKey, mString::format("%x", k));
                             w.writeString(mDruxId::kPropertyValue, mString());
                         }));
    Bytes data;
    for (int k = 0; k < 14000; ++k)
        assemble::append(data, assemble::chunk({}));
    const std::vector<Bytes> packages = {
        packageWithIndex(sectionsThenElement(storedIndexElement(mDruxId::kEntryIndex, entryNames(9000)))),
        packageWithIndex(
            sectionsThenElement(compressedIndexElement(mDruxId::kEntryIndex, "lz4", entryNames(600000, false))),
            nearly),
        packageWithIndex(assemble::element(mDruxId::kSectionList, emptySections(30000))),
        packageWithIndex(assemble::compressedElement(mDruxId::kSectionList, "lz4", emptySections(1 << 20)), nearly),
        packageWithIndex(storedIndexElement(mDruxId::kSectionList, manyProperties)),
        packageWithIndex(
            sectionsThenElement(compressedIndexElement(mDruxId::kEntryIndex, "rolz", entryNames(2000), 1 << 30))),
        assemble::package(13, data, sectionsThenElement(storedIndexElement(mDruxId::kChunkIndex, chunkRecords(14000)))),
        assemble::package(
            13, data, sectionsThenElement(compressedIndexElement(mDruxId::kChunkIndex, "lz4", chunkRecords(1 << 19)))),
    };
    for (size_t k = 0; k < packages.size(); ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_LT(int64_t(packages[k].size()), kSmallPackage);
        const MeasuredOpen open(packages[k]);
        EXPECT_LE(open.peak, kMemoryBound);
        // Time follows the bytes decoded and the records filed, both bounded by the size.
        if (mDruxReader* reader = open.reader())
        {
            EXPECT_LE(reader->indexBytesDecoded(), mDruxIndexDecodeLimit(int64_t(packages[k].size())));
            EXPECT_LE(reader->indexRecords(), int64_t(packages[k].size()));
            EXPECT_LE(reader->chunkCount(0), int64_t(data.size()));
        }
        mDruxTestSupport::ErrorLines::take();
    }
    if (!mDruxTestSupport::AllocationMeter::available())
        GTEST_SKIP() << "the heap's growth is measured only under the sanitizers";
}

TEST_F(CraftedPackage, IndexDecodeLimitFollowsThePackageSize)
{
    const struct
    {
        int64_t packageBytes;
        uint64_t limit;
    } cases[] = {
        {-1, mDruxMaxDecodedIndex},
        {0, mDruxIndexDecodeFloor},
        {1283, mDruxIndexDecodeFloor + 1283 * mDruxIndexExpansion},
        {64 << 10, (256 << 10) + (2 << 20)},
        {int64_t(1) << 40, mDruxMaxDecodedIndex},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mDruxIndexDecodeLimit(c.packageBytes), c.limit) << c.packageBytes;
    EXPECT_LT(mDruxMaxDecodedIndex, uint64_t(1) << 30);
}

TEST_F(CraftedPackage, EntriesListedInAnyOrderOpenSortedKeepingTheLastOfEqualNames)
{
    using namespace mDruxCraftedTest;
    // 100,000 names in reverse order, every tenth listed twice with a different size: the later
    // one wins, as when each name replaces the one before it.
    const int count = 100000;
    std::vector<assemble::Entry> entries;
    for (int k = count - 1; k >= 0; --k)
    {
        entries.push_back({mString::format("entry%06d", k).c_str(), 0, k % 7, 1});
        if (k % 10 == 0)
            entries.push_back({mString::format("entry%06d", k).c_str(), 0, 0, 2});
    }
    // Properties of the last entry, out of order and one key twice.
    const Bytes properties = assemble::records([](BMLWriter& w) {
        for (const char* key : {"z", "a", "m", "a"})
        {
            w.writeString(mDruxId::kPropertyKey, mString(key));
            w.writeString(mDruxId::kPropertyValue, mString::format("%s!", key));
        }
    });
    const Bytes index = assemble::fileIndex({0}, assemble::join(assemble::entryRecords(entries), properties));
    const Bytes package = assemble::package(13, assemble::chunk(Bytes(8, 'p')), index);
    mDruxTestSupport::OpenedPackage opened(package);
    ASSERT_TRUE(opened.reader);
    mDruxReader& reader = *opened.reader;
    ASSERT_EQ(reader.entryCount(0), count);
    for (int k = 0; k < count; k += 997)
    {
        const DruxSegmentInfo* entry = reader.entryAt(k, 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name.c_str(), mString::format("entry%06d", k).c_str());
        EXPECT_EQ(entry->size, k % 10 == 0 ? 2 : 1) << k;
        EXPECT_EQ(reader.findEntry(entry->name, 0), entry);
    }
    const DruxSegmentInfo* last = reader.findEntry(mString("entry000000"), 0);
    ASSERT_EQ(reader.entryPropertyCount(last), 3);
    EXPECT_STREQ(reader.entryPropertyKey(last, 0).c_str(), "a");
    EXPECT_STREQ(reader.entryPropertyKey(last, 2).c_str(), "z");
    EXPECT_STREQ(reader.entryProperty(last, mString("m")).c_str(), "m!");
    EXPECT_FALSE(hasDruxError());
}

TEST_F(CraftedPackage, ChunkHeadersOfAnyLengthAreRead)
{
    using namespace mDruxCraftedTest;
    const Bytes text = mDruxTestSupport::text(3000);
    std::vector<unsigned char> lz4;
    ASSERT_TRUE(mDruxEncode(mDruxCodec::Lz4, text.data(), text.size(), 0, lz4));
    // Bytes of header before the payload's record; 64 ends the reader's first read exactly on a
    // record boundary.
    for (const char* method : {"", "lz4"})
        for (int64_t length : {5, 30, 62, 63, 64, 65, 66, 127, 128, 70000})
        {
            SCOPED_TRACE(testing::Message() << method << " header of " << length);
            const bool packed = *method != 0;
            const Bytes payload = packed ? Bytes(lz4.begin(), lz4.end()) : text;
            const Bytes chunk = assemble::chunk(payload, [&](BMLWriter& w) {
                if (packed)
                    w.writeInt64Record(mDruxId::kChunkRawLength, int64_t(text.size())); // three bytes
                unknownRecords(w, packed ? length - 3 : length);
            });
            const Bytes index =
                assemble::fileIndex({0}, assemble::entryRecords({{"text", 0, 0, int64_t(text.size())}}), method, 4096);
            mDruxTestSupport::OpenedPackage opened(assemble::package(13, chunk, index));
            ASSERT_TRUE(opened.reader);
            bool failed = true;
            EXPECT_EQ(
                mDruxTestSupport::readEntry(opened.reader.get(), opened.reader->findEntry(mString("text"), 0), &failed),
                text);
            EXPECT_FALSE(failed);
            EXPECT_FALSE(hasDruxError());
        }
}

TEST_F(CraftedPackage, BothIndexPlacementsAreRefused)
{
    using namespace mDruxCraftedTest;
    const Bytes package = assemble::storedPackage({assemble::chunk(Bytes{'o', 'k'})}, {{"ok", 0, 0, 2}},
                                                  mDruxIndexAtEnd | mDruxIndexFirst | 12);
    {
        mDruxTestSupport::OpenedPackage opened(package);
        EXPECT_FALSE(opened.reader);
        EXPECT_TRUE(hasDruxError());
    }
    auto* stream = new mSimpleMemoryStream(static_cast<const void*>(package.data()), int64_t(package.size()));
    EXPECT_EQ(mDruxReaderSequential::open(stream), nullptr);
    EXPECT_TRUE(hasDruxError());
    stream->release();

    // Either placement alone opens the same package.
    for (uint32_t placement : {uint32_t(mDruxIndexAtEnd), uint32_t(mDruxIndexFirst)})
    {
        mDruxTestSupport::OpenedPackage opened(
            assemble::storedPackage({assemble::chunk(Bytes{'o', 'k'})}, {{"ok", 0, 0, 2}}, placement | 12));
        ASSERT_TRUE(opened.reader);
        EXPECT_EQ(opened.reader->sectionCount(), 1);
        EXPECT_EQ(mDruxTestSupport::readEntry(opened.reader.get(), opened.reader->findEntry(mString("ok"), 0)),
                  (Bytes{'o', 'k'}));
    }
    EXPECT_FALSE(hasDruxError());
}

// The trailer's index length may place the index anywhere from the end of the header on; one
// that would start inside the header or before the package is refused, not read from the
// header's own bytes.
TEST_F(CraftedPackage, AnIndexStartingBeforeTheDataIsRefused)
{
    using namespace mDruxCraftedTest;
    const Bytes package = assemble::storedPackage({assemble::chunk(Bytes(10, 1))}, {{"a", 0, 0, 10}});
    const int64_t headerSize = int64_t(assemble::package(12, Bytes(), Bytes()).size());
    const int64_t size = int64_t(package.size());
    const int64_t indexLength = size - mDruxTrailerSize - headerSize - int64_t(assemble::chunk(Bytes(10, 1)).size());
    const auto withIndexStart = [&](int64_t start) {
        Bytes out = package;
        const uint32_t length = uint32_t(size - mDruxTrailerSize - start);
        for (int k = 0; k < 4; ++k)
            out[size_t(size - mDruxTrailerSize + k)] = static_cast<unsigned char>(length >> (8 * k));
        return out;
    };
    {
        mDruxTestSupport::OpenedPackage opened(withIndexStart(size - mDruxTrailerSize - indexLength));
        ASSERT_TRUE(opened.reader) << "the package as written";
        EXPECT_EQ(mDruxTestSupport::readEntry(opened.reader.get(), opened.reader->findEntry(mString("a"), 0)),
                  Bytes(10, 1));
        EXPECT_FALSE(hasDruxError());
    }
    for (const int64_t start : {int64_t(0), int64_t(1), headerSize / 2, headerSize - 1, int64_t(-1)})
    {
        SCOPED_TRACE(start);
        EXPECT_FALSE(mDruxTestSupport::OpenedPackage(withIndexStart(start)).reader);
        bool named = false;
        for (const std::string& line : mDruxTestSupport::ErrorLines::take())
            named = named || line.find("does not fit the package") != std::string::npos;
        EXPECT_TRUE(named);
    }
}

// Sequential reading moves to any chunk of a section and back to the start of the data; an
// index past the section's last chunk ends the reading instead of reading a chunk that is not
// there.
TEST_F(CraftedPackage, SequentialReadingSeeksToEachChunkAndNoFurther)
{
    using namespace mDruxCraftedTest;
    const std::vector<Bytes> contents = {{'a', 'b'}, {'c', 'd', 'e', 'f'}, {'g', 'h', 'i'}};
    std::vector<Bytes> chunks;
    for (const Bytes& c : contents)
        chunks.push_back(assemble::chunk(c));
    mDruxTestSupport::OpenedPackage opened(assemble::storedPackage(chunks, {{"all", 0, 0, 9}}));
    ASSERT_TRUE(opened.reader);
    mDruxReader& reader = *opened.reader;
    // The raw bytes of the chunk sequential reading meets next, or nothing at the end.
    const auto nextChunkBytes = [&reader] {
        Bytes out;
        if (reader.nextChunk() != 0 || reader.atEnd())
            return out;
        Bytes piece(3);
        for (int64_t got; (got = reader.readChunkData(piece.data(), piece.size())) > 0;)
            out.insert(out.end(), piece.begin(), piece.begin() + got);
        return out;
    };
    for (const int64_t index : {2, 0, 1})
    {
        SCOPED_TRACE(index);
        reader.seekToChunk(index, 0);
        EXPECT_FALSE(reader.atEnd());
        EXPECT_EQ(nextChunkBytes(), contents[size_t(index)]);
    }
    for (const int64_t past : {int64_t(3), int64_t(-1)})
    {
        SCOPED_TRACE(past);
        reader.seekToChunk(past, 0);
        EXPECT_TRUE(reader.atEnd());
    }
    reader.seekToChunk(0, 0);
    EXPECT_EQ(nextChunkBytes(), contents[0]);
    EXPECT_EQ(nextChunkBytes(), contents[1]) << "reading goes on from there";
    EXPECT_FALSE(hasDruxError());
}

TEST_F(CraftedPackage, ErrorLinesNameTheSourceLineThatWroteThem)
{
    using namespace mDruxCraftedTest;
    Bytes package = assemble::storedPackage({assemble::chunk(Bytes(10, 1))}, {{"a", 0, 0, 10}});
    package[package.size() - 5] = 0x7F; // an index longer than the package
    EXPECT_FALSE(mDruxTestSupport::OpenedPackage(package).reader);
    const std::vector<std::string> lines = mDruxTestSupport::ErrorLines::take();
    ASSERT_FALSE(lines.empty());

    std::ifstream source(std::string(ZIZUZA_SOURCE_DIR) + "/libraries/Drux/src/mDruxReader.cpp");
    std::vector<std::string> sourceLines;
    for (std::string line; std::getline(source, line);)
        sourceLines.push_back(line);
    for (const std::string& line : lines)
    {
        // ERROR:<date> <time>:<unit>:<line>:DRUX: <text>
        const std::string unit = ":libraries/Drux/src/mDruxReader:";
        const size_t at = line.find(unit);
        ASSERT_NE(at, std::string::npos) << line;
        const int number = std::atoi(line.c_str() + at + unit.size());
        ASSERT_GT(number, 0) << line;
        ASSERT_LE(size_t(number), sourceLines.size());
        EXPECT_NE(sourceLines[size_t(number) - 1].find("DRUX_"), std::string::npos) << sourceLines[size_t(number) - 1];
    }
}

TEST_F(CraftedPackage, ClaimsBeyondWhatACodecCanExpandToAreDamage)
{
    const struct
    {
        mDruxCodec codec;
        uint64_t payload, raw;
        bool plausible;
    } cases[] = {
        {mDruxCodec::Stored, 10, 10, true},
        {mDruxCodec::Stored, 10, 11, false},
        {mDruxCodec::Lz4, 100, 100 * 255, true},
        {mDruxCodec::Lz4, 100, 100 * 255 + 1000, false},
        {mDruxCodec::Rolz, 4, 0, true},
        {mDruxCodec::Rolz, 1000, 1000 * 70000, true},
        {mDruxCodec::Rolz, 1000, uint64_t(1000) << 20, false},
        {mDruxCodec::Rolz, 10, uint64_t(1) << 30, false},
        {mDruxCodec::Rolz, uint64_t(1) << 20, (uint64_t(1) << 30) + 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mDruxRawLengthPlausible(c.codec, c.payload, c.raw), c.plausible)
            << int(c.codec) << ": " << c.payload << " -> " << c.raw;

    // What the writer makes of long runs of one byte stays plausible.
    const mDruxTestSupport::Bytes zeros(1 << 20, 0);
    std::vector<unsigned char> encoded;
    ASSERT_TRUE(mDruxEncode(mDruxCodec::Rolz, zeros.data(), zeros.size(), 1 << 20, encoded));
    EXPECT_TRUE(mDruxRawLengthPlausible(mDruxCodec::Rolz, encoded.size(), zeros.size()));
}

TEST_F(CraftedPackage, BlockSizesFromFormatDataRaiseTheCacheLimitOnlySoFar)
{
    using namespace mDruxCraftedTest;
    for (int32_t blockSize : {1 << 20, INT32_MAX})
    {
        mDruxTestSupport::OpenedPackage opened(
            packageWithIndex(assemble::element(mDruxId::kSectionList, assemble::section("file", "lz4", blockSize))), 0);
        ASSERT_TRUE(opened.reader);
        EXPECT_EQ(opened.reader->cacheLimit(),
                  std::min<int64_t>(2 * int64_t(blockSize), mDruxReader::kMaxCacheLimitFromFormat));
    }
}

TEST_F(CraftedPackage, FuzzedCraftedPackagesStayWithinTheirBounds)
{
    using namespace mDruxCraftedTest;
    // Seeds: a package of the writer with "rolz" chunks and index; names out of order; unknown
    // chunk-header records; both index placements; a compressed index that expands to its limit.
    std::vector<Bytes> seeds;
    seeds.push_back(mDruxTestSupport::writePackage(nullptr, 13, [](mDruxWriter& w) {
        w.setIndexCompression(mString("rolz"), 1 << 16);
        const int64_t s = w.addSection(mString("file"), 1);
        w.setSectionCompression(mString("rolz"), 4096, 1 << 16, s);
        mDruxTestSupport::writeEntry(w, "text", s, mDruxTestSupport::text(12000));
        mDruxTestSupport::writeEntry(w, "noise", s, mDruxTestSupport::pattern(3000, 2));
    }));
    std::vector<assemble::Entry> reversed;
    for (int k = 40; k > 0; --k)
        reversed.push_back({mString::format("n%02d", k).c_str(), 0, k, 3});
    seeds.push_back(assemble::storedPackage({assemble::chunk(mDruxTestSupport::pattern(64, 1))}, reversed));
    seeds.push_back(
        assemble::storedPackage({assemble::chunk(Bytes(50, 'a'), [](BMLWriter& w) { unknownRecords(w, 64); }),
                                 assemble::chunk(Bytes(50, 'b'), [](BMLWriter& w) { unknownRecords(w, 300); })},
                                {{"ab", 0, 10, 80}}));
    seeds.push_back(assemble::storedPackage({assemble::chunk(Bytes{'o', 'k'})}, {{"ok", 0, 0, 2}},
                                            mDruxIndexAtEnd | mDruxIndexFirst | 12));
    seeds.push_back(packageWithIndex(
        sectionsThenElement(compressedIndexElement(mDruxId::kEntryIndex, "rolz", entryNames(5000), 1 << 20))));

    std::mt19937 random(1107);
    for (size_t s = 0; s < seeds.size(); ++s)
    {
        SCOPED_TRACE(s);
        ASSERT_LT(int64_t(seeds[s].size()), kSmallPackage);
        for (int round = 0; round < 150; ++round)
        {
            Bytes mutated = seeds[s];
            switch (random() % 3)
            {
            case 0:
                for (int flips = 1 + int(random() % 4); flips > 0; --flips)
                    mutated[random() % mutated.size()] ^= uint8_t(1u << (random() % 8));
                break;
            case 1:
            {
                const size_t at = random() % mutated.size();
                for (size_t j = at; j < std::min(mutated.size(), at + 1 + random() % 8); ++j)
                    mutated[j] = uint8_t(random());
                break;
            }
            default:
                mutated.resize(random() % mutated.size());
            }
            const MeasuredOpen open(mutated);
            EXPECT_LE(open.peak, kMemoryBound);
            if (mDruxReader* reader = open.reader())
            {
                EXPECT_LE(reader->indexRecords(), int64_t(mutated.size()));
                EXPECT_LE(reader->indexBytesDecoded(), mDruxIndexDecodeLimit(int64_t(mutated.size())));
                for (int64_t section = 0; section < reader->sectionCount(); ++section)
                    for (int64_t e = 0; e < reader->entryCount(section); ++e)
                        mDruxTestSupport::readEntry(reader, reader->entryAt(e, section), nullptr, 501);
            }
        }
    }
    mDruxTestSupport::ErrorLines::take();
}

namespace mDruxCraftedTest {

// A package whose index depends on the package's own size, made again until it has the size it
// was made for.
Bytes sizedTo(const std::function<Bytes(int64_t size)>& make)
{
    int64_t size = 4096;
    for (int round = 0; round < 40; ++round)
    {
        const Bytes package = make(size);
        if (int64_t(package.size()) == size)
            return package;
        size = int64_t(package.size());
    }
    ADD_FAILURE() << "no package has the size it was made for";
    return {};
}

// After one section, an index element of compressed forms in a row, each of unknown records of
// the given length.
Bytes unknownIndexElements(const std::vector<int64_t>& lengths)
{
    Bytes forms;
    for (int64_t length : lengths)
        assemble::append(forms, assemble::compressedForm("lz4", assemble::records([&](BMLWriter& w) { unknownRecords(w, length); })));
    return sectionsThenElement(assemble::element(mDruxId::kEntryIndex, forms));
}

// An index element of compressed forms nested `depth` deep, each beside unknown records that
// keep it compressible.
Bytes nestedIndex(int depth)
{
    Bytes content = assemble::records([](BMLWriter& w) { unknownRecords(w, 4096); });
    for (int level = 0; level < depth; ++level)
        content = assemble::join(assemble::records([](BMLWriter& w) { unknownRecords(w, 4096); }),
                                 assemble::compressedForm("lz4", content));
    return sectionsThenElement(assemble::element(mDruxId::kEntryIndex, content));
}

// A section list of one section with format data of that many bytes.
Bytes formatDataIndex(size_t bytes)
{
    const Bytes format(bytes, 0);
    return assemble::element(mDruxId::kSectionList, assemble::element(mDruxId::kSectionList, assemble::records([&](BMLWriter& w) {
                                 w.writeString(mDruxId::kSectionName, mString("file"));
                                 w.writeBlob(mDruxId::kSectionFormatData, format.data(), format.size());
                             })));
}

} // namespace mDruxCraftedTest

// Every budget of the index reader at its edge: a package that reaches it opens, one a step
// past it is refused with the budget's own line. The budgets are what the reader enforces, so a
// reader that skipped one would open the second package (or refuse it for another reason).
TEST_F(CraftedPackage, EveryIndexBudgetHoldsAtItsEdge)
{
    using namespace mDruxCraftedTest;
    const auto decodeLimit = [](int64_t size) { return int64_t(mDruxIndexDecodeLimit(size)); };
    struct Case
    {
        const char* budget;
        std::function<Bytes(int64_t over)> package;
        const char* line;
    };
    const Case cases[] = {
        {"decoded index, one element",
         [&](int64_t over) {
             return sizedTo([&](int64_t size) {
                 return packageWithIndex(unknownIndexElements({decodeLimit(size) + over}));
             });
         },
         "more than the index of a package this size may decode to"},
        // Each element alone fits; only their sum passes the budget.
        {"decoded index, two elements",
         [&](int64_t over) {
             return sizedTo([&](int64_t size) {
                 const int64_t half = decodeLimit(size) / 2;
                 return packageWithIndex(unknownIndexElements({half, decodeLimit(size) - half + over}));
             });
         },
         "more than the index of a package this size may decode to"},
        // The records filed: the section and the entries, as many as the package has bytes.
        {"records",
         [&](int64_t over) {
             return sizedTo([&](int64_t size) {
                 return packageWithIndex(sectionsThenElement(compressedIndexElement(
                     mDruxId::kEntryIndex, "lz4", entryNames(size_t(std::max<int64_t>(1, size - 1 + over)), false))));
             });
         },
         "sections, entries and properties than the package has bytes"},
        {"nesting",
         [&](int64_t over) { return packageWithIndex(nestedIndex(4 + int(over))); },
         "compressed index elements nest too deeply"},
        {"format data",
         [&](int64_t over) { return packageWithIndex(formatDataIndex(mDruxMaxFormatData + size_t(over))); },
         "format data is larger than 65536 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.budget);
        {
            const Bytes package = c.package(0);
            mDruxTestSupport::OpenedPackage opened(package);
            EXPECT_TRUE(opened.reader) << "at the edge";
            const std::vector<std::string> lines = mDruxTestSupport::ErrorLines::take();
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        const Bytes package = c.package(1);
        mDruxTestSupport::OpenedPackage opened(package);
        EXPECT_FALSE(opened.reader) << "a step past the edge";
        const std::vector<std::string> lines = mDruxTestSupport::ErrorLines::take();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(c.line) != std::string::npos; }))
            << (lines.empty() ? std::string("no error line") : lines.front());
    }

    // Chunks: no more than the data area has bytes (64 bytes of payload and their header).
    for (const auto& [chunks, opens] : {std::pair<size_t, bool>{64, true}, {200, false}})
    {
        SCOPED_TRACE(chunks);
        const Bytes package = assemble::package(
            13, assemble::chunk(Bytes(64, 'x')), sectionsThenElement(storedIndexElement(mDruxId::kChunkIndex, chunkRecords(chunks))));
        mDruxTestSupport::OpenedPackage opened(package);
        EXPECT_EQ(bool(opened.reader), opens);
        const std::vector<std::string> lines = mDruxTestSupport::ErrorLines::take();
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.find("chunks than the data area has bytes") != std::string::npos; }),
                  !opens);
    }
}
