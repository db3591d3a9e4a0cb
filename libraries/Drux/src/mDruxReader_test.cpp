/*
 * Builds Drux packages with mDruxWriter and checks that mDruxReader, mDruxReaderSequential and
 * myDruxReaderStream return the same bytes. The sample helpers form one chain: sampleContents
 * supplies the expected data, writeSample writes it, and expectSampleReadsBack walks a reader
 * against it, so they have to agree on section order and entry names. Packages are built in a
 * temporary folder or in memory and then opened by the readers. Other tests cover block caching,
 * concurrent reading, truncation, bit flips and a package made by a Python script. A reader that
 * opens successfully takes over the caller's stream reference; a failed open leaves it with the
 * caller.
 */
#include "Drux/src/mDruxReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Drux/src/BMLReader.h"
#include "Drux/src/mDruxTestSupport.h"
#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mFileSystemProvider.h"

namespace mDruxReaderTest {

using mDruxTestSupport::Bytes;

// Keys and values alternate and a null pair ends the list, so this array holds one property and
// readers report a count of 1.
const char* const kProperty[] = {"creator", "zizuza tests", nullptr, nullptr};

// The contents of the sample package, by section and entry name.
struct Sample
{
    // A std::map iterates in name order. Writing, index checks and the concatenation in the
    // sequential test all rely on that one order.
    std::map<std::string, Bytes> files;
    std::map<std::string, Bytes> stored;
};

// The sizes are chosen against the 8192-byte blocks of writeSample: the file entries total 89002
// bytes, one of them is empty and one has 2 bytes. The stored entries of 70000 and 200000 bytes
// add up to the 270000 checked in the sequential test.
Sample sampleContents()
{
    Sample sample;
    sample.files["a/text.rvs"] = mDruxTestSupport::text(50000);
    sample.files["b/noise.bin"] = mDruxTestSupport::pattern(30000, 9);
    sample.files["c/small"] = Bytes{'o', 'k'};
    sample.files["d/empty"] = Bytes();
    sample.files["e/tail"] = mDruxTestSupport::text(9000);
    sample.stored["one"] = mDruxTestSupport::pattern(70000, 5);
    sample.stored["two"] = mDruxTestSupport::text(200000);
    return sample;
}

// One property; a "file" section in 8 KiB LZ4 blocks holding compressible and incompressible
// entries that span and share chunks; a stored section written chunk by chunk; an LZ4 index.
void writeSample(mDruxWriter& w, const Sample& sample)
{
    w.setIndexCompression(mString("lz4"), 0);
    const int64_t files = w.addSection(mString("file"), 1);
    w.setSectionCompression(mString("lz4"), 8192, 0, files);
    w.setSectionProperty(mString("kind"), mString("assets"), files);
    for (const auto& [name, content] : sample.files)
        mDruxTestSupport::writeEntry(w, name.c_str(), files, content, mDruxChunkIndexed, 3000);
    // The entry is looked up by name, so this has to come after the loop that wrote it.
    w.setEntryProperty(w.findEntry(mString("a/text.rvs"), files), mString("mime"), mString("text/plain"));
    const int64_t stored = w.addSection(mString("stored"), 1);
    for (const auto& [name, content] : sample.stored)
        mDruxTestSupport::writeEntry(w, name.c_str(), stored, content);
}

// A failed ASSERT leaves only this helper, not the test that called it, so a caller's later checks
// still run after a mismatch here.
void expectSampleReadsBack(mDruxReader& reader, const Sample& sample)
{
    ASSERT_EQ(reader.sectionCount(), 2);
    const std::map<std::string, Bytes>* sections[] = {&sample.files, &sample.stored};
    for (int64_t s = 0; s < 2; ++s)
    {
        ASSERT_EQ(reader.entryCount(s), int64_t(sections[s]->size()));
        int64_t index = 0;
        for (const auto& [name, content] : *sections[s])
        {
            // The index follows the map's iteration, so this also checks that entryAt keeps the
            // order in which the entries were written.
            const DruxSegmentInfo* entry = reader.entryAt(index++, s);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(std::string(entry->name.c_str()), name);
            // Pointers are compared, not contents: a lookup by name has to return the very record
            // that entryAt returned.
            EXPECT_EQ(reader.findEntry(mString(name.c_str()), s), entry);
            // Starts as true so that the check below passes only if readEntry actually clears it.
            bool failed = true;
            EXPECT_EQ(mDruxTestSupport::readEntry(&reader, entry, &failed), content) << name;
            EXPECT_FALSE(failed) << name;
        }
    }
}

using PackageTest = mDruxTestSupport::LoggedPackageTest;

} // namespace mDruxReaderTest

// Declared outside the namespace so that the tests below can name it directly as their fixture;
// all behaviour comes from the base.
class mDruxPackage : public mDruxReaderTest::PackageTest
{
};

TEST_F(mDruxPackage, RoundTripsThroughAFileEntryByEntry)
{
    using mDruxTestSupport::Bytes;
    const auto sample = mDruxReaderTest::sampleContents();
    mDruxTestSupport::TempFolder folder;
    const std::string path = folder.file("sample.drux");
    {
        // The surrounding braces drop the writer's reference before the same path is opened for
        // reading.
        auto writer = mRef<mDruxWriter>::adopt(
            mDruxWriter::create(mOpenStream(path.c_str(), 15), mDruxReaderTest::kProperty, 13));
        ASSERT_TRUE(writer);
        mDruxReaderTest::writeSample(*writer, sample);
        EXPECT_TRUE(writer->finish());
    }
    auto* file = static_cast<mSeekableStream*>(mOpenStream(path.c_str(), mOpenRead));
    // Casting a null pointer keeps it null, so checking after the cast still catches a failed
    // open.
    ASSERT_NE(file, nullptr);
    auto reader = mRef<mDruxReader>::adopt(mDruxReader::open(file, 16777216));
    ASSERT_TRUE(reader);
    // The writer was created with 13, yet the package reports 29, which is 13 with the bit of
    // value 16 added.
    EXPECT_EQ(reader->flags(), 29u);
    EXPECT_EQ(reader->version(), 1);
    EXPECT_EQ(reader->properties().count(), 1u);
    EXPECT_STREQ(reader->property(mString("creator")).c_str(), "zizuza tests");
    // An unknown key yields an empty string, not an error; hasDruxError at the end of the test
    // confirms that nothing was logged.
    EXPECT_TRUE(reader->property(mString("missing")).isEmpty());
    EXPECT_STREQ(reader->sectionAt(0)->name.c_str(), "file");
    EXPECT_TRUE(reader->sectionAt(0)->compressed);
    EXPECT_FALSE(reader->sectionAt(1)->compressed);
    EXPECT_STREQ(reader->sectionProperty(mString("kind"), 0).c_str(), "assets");
    const DruxSegmentInfo* text = reader->findEntry(mString("a/text.rvs"), 0);
    EXPECT_STREQ(reader->entryProperty(text, mString("mime")).c_str(), "text/plain");
    EXPECT_EQ(reader->entryPropertyCount(text), 1);
    EXPECT_STREQ(reader->entryPropertyKey(text, 0).c_str(), "mime");
    // With one property the only valid index is 0, so index 1 is just past the end and has to give
    // an empty string.
    EXPECT_TRUE(reader->entryPropertyValue(text, 1).isEmpty());
    auto format = reader->openFormatData(0);
    ASSERT_TRUE(format);
    // Format data is a BML stream: next() has to be called before id() and the value can be read.
    // The first item carries the 8192 that writeSample passed as block size.
    ASSERT_EQ(format->next(), BML_INT32);
    EXPECT_EQ(format->id(), mDruxId::kFormatBlockSize);
    EXPECT_EQ(format->int32Value(), 8192);
    // The stored section was given no compression, so it has no format data and the result is
    // null.
    EXPECT_EQ(reader->openFormatData(1), nullptr);
    mDruxReaderTest::expectSampleReadsBack(*reader, sample);

    // Seeking inside an entry that spans chunks.
    auto stream = mRef<myDruxReaderStream>::adopt(myDruxReaderStream::create(reader.get(), text));
    const Bytes& content = sample.files.at("a/text.rvs");
    // The rows depend on their order, because each read moves the position. Reading 10 bytes at
    // 8190 crosses the 8192 block boundary and ends at 8200, so 100 from the current position
    // gives 8300. Targets outside the entry are clamped: -5 from the start becomes 0, and 10 past
    // the end becomes 50000. That last row leaves the stream at its end for the eof check after
    // the loop.
    const struct { int64_t offset; int origin; int64_t position; } seeks[] = {
        {-10, mSeekableStream::kFromEnd, 49990}, {8190, mSeekableStream::kFromStart, 8190},
        {100, mSeekableStream::kFromCurrent, 8300}, {-5, mSeekableStream::kFromStart, 0},
        {10, mSeekableStream::kFromEnd, 50000},
    };
    for (const auto& s : seeks)
    {
        EXPECT_EQ(stream->seek(s.offset, s.origin), s.position);
        Bytes piece(10);
        const int64_t got = stream->read(piece.data(), piece.size());
        // Near the end the read comes up short: at 49990 all 10 bytes remain, at 50000 none do and
        // the expected count is 0.
        const int64_t expected = std::min<int64_t>(10, 50000 - s.position);
        ASSERT_EQ(got, expected);
        EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + got, content.begin() + s.position));
    }
    EXPECT_TRUE(stream->eof());
    EXPECT_FALSE(hasDruxError());
}

TEST_F(mDruxPackage, IndexFirstPackagesReadFromTheFront)
{
    using mDruxTestSupport::Bytes;
    const auto sample = mDruxReaderTest::sampleContents();
    const Bytes package = mDruxTestSupport::writePackage(mDruxReaderTest::kProperty, mDruxIndexFirst | 12,
                                                          [&](mDruxWriter& w) { mDruxReaderTest::writeSample(w, sample); });
    mDruxTestSupport::OpenedPackage opened(package);
    ASSERT_TRUE(opened.reader);
    mDruxReaderTest::expectSampleReadsBack(*opened.reader, sample);

    // Sequential reading delivers every chunk's raw bytes in file order.
    auto* stream = new mSimpleMemoryStream(static_cast<const void*>(package.data()), int64_t(package.size()));
    auto sequential = mRef<mDruxReaderSequential>::adopt(mDruxReaderSequential::open(stream));
    ASSERT_TRUE(sequential);
    // The count is available before any chunk has been read, and it includes the empty entry.
    EXPECT_EQ(sequential->entryCount(0), 5);
    std::map<int64_t, Bytes> sections;
    for (;;)
    {
        // The returned section number means something only while atEnd() is false. At the end the
        // call returns 0, which is also the number of a real section, so atEnd() has to be checked
        // before the value is used.
        const int64_t section = sequential->nextChunk();
        if (sequential->atEnd())
            break;
        Bytes piece(1000);
        // One call delivers at most the 1000 bytes of the buffer, so a chunk is drained by
        // repeated calls until the result is no longer positive.
        for (int64_t got; (got = sequential->readChunkData(piece.data(), piece.size())) > 0;)
            sections[section].insert(sections[section].end(), piece.begin(), piece.begin() + got);
    }
    EXPECT_EQ(sequential->nextChunk(), 0);
    Bytes files;
    for (const auto& [name, content] : sample.files)
        files.insert(files.end(), content.begin(), content.end());
    // Section 0 is LZ4-compressed in the package, so equality with the plain contents shows that
    // the chunk data arrives already decompressed.
    EXPECT_EQ(sections[0], files);
    EXPECT_EQ(sections[1].size(), 270000u);
}

TEST_F(mDruxPackage, StreamsThatAreNoPackageStayWithTheCaller)
{
    using mDruxTestSupport::Bytes;
    const Bytes other = {'P', 'K', 3, 4, 0, 0, 0, 0};
    auto* stream = new mSimpleMemoryStream(static_cast<const void*>(other.data()), int64_t(other.size()));
    EXPECT_EQ(mDruxReader::open(stream, 0), nullptr);
    // The count is still 1, so the failed open neither kept a reference nor released the caller's.
    // The same stream can therefore be handed to the next reader.
    EXPECT_EQ(stream->referenceCount(), 1);
    EXPECT_EQ(mDruxReaderSequential::open(stream), nullptr);
    EXPECT_EQ(stream->referenceCount(), 1);
    mDruxPackageInfo info;
    EXPECT_FALSE(mDruxReaderSequential::readProperties(stream, info));
    stream->release();
    EXPECT_EQ(mDruxReader::open(nullptr, 0), nullptr);

    // Without the trailer's magic the package opens with its properties and no sections.
    Bytes package = mDruxTestSupport::writePackage(mDruxReaderTest::kProperty, 13, [](mDruxWriter& w) {
        mDruxTestSupport::writeEntry(w, "a", w.addSection(mString("file"), 1), Bytes(10, 1));
    });
    package.back() ^= 0xFF;
    mDruxTestSupport::OpenedPackage noMagic(package);
    ASSERT_TRUE(noMagic.reader);
    EXPECT_EQ(noMagic.reader->sectionCount(), 0);
    // Section 0 does not exist here, and asking about it is still allowed: the count is 0 and the
    // lookup gives null.
    EXPECT_EQ(noMagic.reader->entryCount(0), 0);
    EXPECT_EQ(noMagic.reader->findEntry(mString("a"), 0), nullptr);
    EXPECT_EQ(noMagic.reader->properties().count(), 1u);

    auto* again = new mSimpleMemoryStream(static_cast<const void*>(package.data()), int64_t(package.size()));
    EXPECT_TRUE(mDruxReaderSequential::readProperties(again, info));
    EXPECT_EQ(info.flags, 29u);
    EXPECT_STREQ(mPairFind(info.properties, mString("creator"))->c_str(), "zizuza tests");
    // Unlike a successful open, readProperties leaves the reference with the caller, so it is
    // released here.
    again->release();
    // Neither foreign bytes nor a missing trailer magic count as damage, so no error may have been
    // logged.
    EXPECT_FALSE(hasDruxError());
}

TEST_F(mDruxPackage, BlocksAreCachedWithinTheLimit)
{
    using mDruxTestSupport::Bytes;
    const Bytes big = mDruxTestSupport::pattern(200000, 4);
    const Bytes mid = mDruxTestSupport::pattern(70000, 6);
    const Bytes text = mDruxTestSupport::text(40000);
    // Each stored entry becomes one chunk: chunk 0 is "big" and chunk 1 is "mid". Chunk numbers
    // start again in the second section, where chunk 0 holds the text.
    const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [&](mDruxWriter& w) {
        const int64_t stored = w.addSection(mString("stored"), 1);
        mDruxTestSupport::writeEntry(w, "big", stored, big);
        mDruxTestSupport::writeEntry(w, "mid", stored, mid);
        const int64_t packed = w.addSection(mString("packed"), 1);
        w.setSectionCompression(mString("lz4"), 40000, 0, packed);
        mDruxTestSupport::writeEntry(w, "text", packed, text);
    });
    mDruxTestSupport::OpenedPackage opened(package, 0);
    ASSERT_TRUE(opened.reader);
    mDruxReader& reader = *opened.reader;
    // Opened with a limit of 0, the reader works with 131072 bytes, which is two windows of 65536.
    EXPECT_EQ(reader.cacheLimit(), 131072);

    // Stored chunks are cached in windows of 65536 bytes, and a short tail joins the window before
    // it. "big" has 200000 bytes, or three windows plus 3392, so offset 150000 falls in a last
    // window that starts at 131072 and runs for 68928. "mid" is 4464 bytes longer than one window
    // and is therefore held whole as 70000.
    const struct { int64_t chunk; int64_t offset; int64_t start; int64_t length; } windows[] = {
        {1, 66000, 0, 70000}, {0, 1000, 0, 65536}, {0, 150000, 131072, 68928}, {0, 70000, 65536, 65536},
    };
    for (const auto& w : windows)
    {
        const DruxCacheBlock* block = reader.acquireBlock(w.chunk, w.offset, 0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->start, w.start);
        EXPECT_EQ(block->length, w.length);
        const Bytes& source = w.chunk == 0 ? big : mid;
        EXPECT_TRUE(std::equal(block->data.begin(), block->data.end(), source.begin() + w.start));
        // Each acquired block is given back before the next one is requested, which leaves it free
        // to be evicted.
        reader.releaseBlock(block);
    }
    // The four windows add up to 270000 bytes, so staying under the limit means that earlier ones
    // were evicted.
    EXPECT_LE(reader.cachedBytes(), reader.cacheLimit());
    // Requests out of range give null and need no release: an offset equal to the chunk's length,
    // a chunk number past the last, a negative offset and an unknown section.
    EXPECT_EQ(reader.acquireBlock(0, 200000, 0), nullptr);
    EXPECT_EQ(reader.acquireBlock(2, 0, 0), nullptr);
    EXPECT_EQ(reader.acquireBlock(0, -1, 0), nullptr);
    EXPECT_EQ(reader.acquireBlock(0, 0, 7), nullptr);

    // A compressed chunk is decoded whole; after eviction it is decoded again from its header.
    const DruxCacheBlock* decoded = reader.acquireBlock(0, 39999, 1);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->length, 40000);
    EXPECT_TRUE(std::equal(decoded->data.begin(), decoded->data.end(), text.begin()));
    reader.releaseBlock(decoded);
    // These three windows hold 200000 bytes together, more than the limit, which pushes the
    // released text block out of the cache.
    for (int k = 0; k < 3; ++k)
        reader.releaseBlock(reader.acquireBlock(0, 65536 * k, 0));
    const DruxCacheBlock* again = reader.acquireBlock(0, 5, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->data, text);
    reader.releaseBlock(again);

    // A block an entry stream holds survives eviction until the stream is destroyed.
    {
        auto stream = mRef<myDruxReaderStream>::adopt(myDruxReaderStream::create(&reader, reader.findEntry(mString("mid"), 0)));
        unsigned char bytes[2];
        // Reading a single byte leaves the stream in the middle of the entry, still holding its
        // 70000-byte block.
        ASSERT_EQ(stream->read(bytes, 1), 1);
        for (int k = 0; k < 4; ++k)
            reader.releaseBlock(reader.acquireBlock(0, 65536 * (k % 3), 0));
        // The held block cannot be evicted, so it alone keeps the total at 70000 or more while the
        // other windows come and go.
        EXPECT_GE(reader.cachedBytes(), 70000);
        ASSERT_EQ(stream->read(bytes + 1, 1), 1);
        EXPECT_EQ(bytes[0], mid[0]);
        EXPECT_EQ(bytes[1], mid[1]);
    }
    // With the stream gone its block is no longer held, so this new round of requests can evict it
    // and bring the total back under the limit.
    for (int k = 0; k < 4; ++k)
        reader.releaseBlock(reader.acquireBlock(0, 65536 * (k % 3), 0));
    EXPECT_LE(reader.cachedBytes(), reader.cacheLimit());
    EXPECT_FALSE(hasDruxError());
}

TEST_F(mDruxPackage, ReadersShareOnePackageAcrossThreads)
{
    using mDruxTestSupport::Bytes;
    const auto sample = mDruxReaderTest::sampleContents();
    const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [&](mDruxWriter& w) { mDruxReaderTest::writeSample(w, sample); });
    mDruxTestSupport::OpenedPackage opened(package, 0);
    ASSERT_TRUE(opened.reader);
    std::vector<std::thread> threads;
    // Each thread increments only its own element, so the counters need no lock; they are read
    // after all threads have been joined.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (const auto& [name, content] : t % 2 ? sample.files : sample.stored)
                {
                    // Odd threads read the files in section 0 and even ones the stored entries in
                    // section 1, so two threads compete for the same blocks in either section. The
                    // section number has to match the map chosen in the loop above.
                    const DruxSegmentInfo* entry = opened.reader->findEntry(mString(name.c_str()), t % 2 ? 0 : 1);
                    if (mDruxTestSupport::readEntry(opened.reader.get(), entry, nullptr, 4096 + 1000 * t) != content)
                        ++mismatches[t];
                }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_F(mDruxPackage, DamageFailsWithAnErrorLine)
{
    using mDruxTestSupport::Bytes;
    const Bytes text = mDruxTestSupport::text(30000);
    const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [&](mDruxWriter& w) {
        const int64_t s = w.addSection(mString("file"), 1);
        w.setSectionCompression(mString("lz4"), 10000, 0, s);
        mDruxTestSupport::writeEntry(w, "text", s, text);
    });
    // Confirms that the undamaged package opens, so the failures below come from the changed
    // bytes.
    ASSERT_TRUE(mDruxTestSupport::OpenedPackage(package).reader);

    // A trailer that claims more index than the package holds.
    Bytes longIndex = package;
    // The last four bytes stay untouched. Damage to the final byte merely hides the sections,
    // whereas this has to make the open fail and log an error.
    longIndex[longIndex.size() - 5] = 0x7F;
    EXPECT_FALSE(mDruxTestSupport::OpenedPackage(longIndex).reader);
    EXPECT_TRUE(hasDruxError());

    // A damaged LZ4 payload: the read stops at the chunk before it, with an error line.
    mDruxTestSupport::OpenedPackage intact(package);
    // A chunk's offset counts from the start of the data area, so dataStart() has to be added to
    // get its position in the package.
    const int64_t secondChunk = intact.reader->dataStart() + intact.reader->chunkAt(1, 0)->offset;
    Bytes badPayload = package;
    // Overwrites 28 bytes and leaves the first 12 bytes of the chunk as they were.
    for (int k = 12; k < 40; ++k)
        badPayload[size_t(secondChunk) + size_t(k)] = 0xFF;
    mDruxTestSupport::OpenedPackage damaged(badPayload);
    // Opening still succeeds, because the damaged payload is noticed only when the chunk is read.
    ASSERT_TRUE(damaged.reader);
    bool failed = false;
    const Bytes readBack = mDruxTestSupport::readEntry(damaged.reader.get(), damaged.reader->findEntry(mString("text"), 0), &failed);
    EXPECT_TRUE(failed);
    // With blocks of 10000 bytes the first chunk is whole and the second is damaged, so exactly
    // the first 10000 of the 30000 bytes come back.
    EXPECT_EQ(readBack, Bytes(text.begin(), text.begin() + 10000));
    EXPECT_TRUE(hasDruxError());
}

TEST_F(mDruxPackage, TruncatedAndBitFlippedPackagesFailSafely)
{
    using mDruxTestSupport::Bytes;
    auto contents = [](mDruxWriter& w) {
        w.setIndexCompression(mString("lz4"), 0);
        const int64_t s = w.addSection(mString("file"), 1);
        w.setSectionCompression(mString("lz4"), 2048, 0, s);
        mDruxTestSupport::writeEntry(w, "text", s, mDruxTestSupport::text(5000));
        mDruxTestSupport::writeEntry(w, "noise", s, mDruxTestSupport::pattern(3000, 1));
        mDruxTestSupport::writeEntry(w, "plain", w.addSection(mString("plain"), 1), mDruxTestSupport::text(700));
    };
    const Bytes packages[] = {
        mDruxTestSupport::writePackage(mDruxReaderTest::kProperty, 13, contents),
        mDruxTestSupport::writePackage(mDruxReaderTest::kProperty, mDruxIndexFirst | 12, contents),
    };
    // Returns true when the package opens with the expected counts and each entry reads to its
    // full size without failure. Byte values are not compared, so a flipped bit in stored data can
    // still give true. The sequential pass does not affect the result; it runs only to exercise
    // that reader on the same bytes.
    auto readsIntact = [](const Bytes& bytes) {
        // The sequential reader walks every chunk first; it must stop cleanly wherever it is.
        auto* front = new mSimpleMemoryStream(static_cast<const void*>(bytes.data()), int64_t(bytes.size()));
        if (auto sequential = mRef<mDruxReaderSequential>::adopt(mDruxReaderSequential::open(front)))
        {
            unsigned char piece[512];
            // The comma operator moves to the next chunk before atEnd() is tested. The limit of
            // 100 bounds the walk when damaged data keeps producing chunks.
            for (int chunks = 0; chunks < 100 && (sequential->nextChunk(), !sequential->atEnd()); ++chunks)
                while (sequential->readChunkData(piece, sizeof piece) > 0)
                {
                }
        }
        else
            front->release();
        mDruxTestSupport::OpenedPackage opened(bytes, 0);
        // A truncated package may still open without its sections, so an opened reader alone does
        // not count as intact.
        if (!opened.reader || opened.reader->sectionCount() != 2)
            return false;
        bool intact = opened.reader->entryCount(0) == 2 && opened.reader->entryCount(1) == 1;
        for (int64_t s = 0; s < opened.reader->sectionCount(); ++s)
            for (int64_t e = 0; e < opened.reader->entryCount(s); ++e)
            {
                const DruxSegmentInfo* entry = opened.reader->entryAt(e, s);
                bool failed = false;
                // The read comes before the combined condition, so the remaining entries are still
                // read after one has failed.
                const Bytes content = mDruxTestSupport::readEntry(opened.reader.get(), entry, &failed, 999);
                intact = intact && !failed && int64_t(content.size()) == entry->size;
            }
        return intact;
    };
    // The fixed seed, used with plain remainders instead of a library distribution, gives the same
    // flips on every run and platform, so a failure can be repeated.
    std::mt19937 random(20261216);
    for (const Bytes& package : packages)
    {
        ASSERT_TRUE(readsIntact(package));
        // Starts with an empty package and stops short of the full length, so each of these cuts
        // has lost at least one byte and has to be rejected.
        for (size_t cut = 0; cut < package.size(); cut += 5)
            EXPECT_FALSE(readsIntact(Bytes(package.begin(), package.begin() + long(cut)))) << cut;
        for (int round = 0; round < 2500; ++round)
        {
            Bytes flipped = package;
            const int flips = 1 + int(random() % 4);
            // Two flips can hit the same bit and cancel out, which is one reason why the result
            // for a flipped package is not asserted.
            for (int k = 0; k < flips; ++k)
                flipped[random() % flipped.size()] ^= uint8_t(1u << (random() % 8));
            readsIntact(flipped); // must neither crash nor read out of bounds
        }
    }
    mDruxTestSupport::ErrorLines::take();
}

TEST_F(mDruxPackage, ReadsAPackageAssembledIndependently)
{
    using mDruxTestSupport::Bytes;
    const std::string script = std::string(ZIZUZA_SOURCE_DIR) + "/libraries/Drux/src/testdata/write_drux_package.py";
    mDruxTestSupport::TempFolder folder;
    int status = -1;
    // The python3 found through PATH may lack the lz4 module while the system one has it, so both
    // are tried until one run succeeds.
    for (const char* python : {"python3", "/usr/bin/python3"})
    {
        // std::system returns a wait status, not the exit code, which is why the macros are needed
        // to unpack it. The quotes keep paths with spaces in one argument.
        status = std::system((std::string(python) + " '" + script + "' '" + folder.path() + "' 2>/dev/null").c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            break;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "python3 with the lz4 module is not available";

    auto* file = static_cast<mSeekableStream*>(mOpenStream(folder.file("package.drux").c_str(), mOpenRead));
    ASSERT_NE(file, nullptr);
    auto reader = mRef<mDruxReader>::adopt(mDruxReader::open(file, 0));
    ASSERT_TRUE(reader);
    EXPECT_STREQ(reader->property(mString("creator")).c_str(), "python");
    ASSERT_EQ(reader->sectionCount(), 2);
    EXPECT_STREQ(reader->sectionAt(0)->name.c_str(), "assets");
    EXPECT_EQ(reader->sectionAt(1)->numberedId, 7);
    // 2.5 has an exact binary representation, so comparing with plain equality is sound.
    EXPECT_EQ(reader->sectionAt(0)->largestStamp, 2.5);
    EXPECT_EQ(reader->chunkAt(0, 0)->firstStamp, 2.5);
    EXPECT_STREQ(reader->sectionProperty(mString("kind"), 0).c_str(), "files");
    // The digit serves twice: as the section index after subtracting '0', and as part of the file
    // name, as in "expected.0.small".
    const char* names[][2] = {{"0", "noise.bin"}, {"0", "notes.txt"}, {"0", "small"}, {"1", "all"}};
    for (const auto& name : names)
    {
        const int64_t section = name[0][0] - '0';
        const DruxSegmentInfo* entry = reader->findEntry(mString(name[1]), section);
        ASSERT_NE(entry, nullptr) << name[1];
        std::ifstream expectedFile(folder.file(std::string("expected.") + name[0] + "." + name[1]), std::ios::binary);
        // An expected file that cannot be opened gives empty bytes, which then shows up as a
        // mismatch for any entry with content.
        const Bytes expected((std::istreambuf_iterator<char>(expectedFile)), {});
        bool failed = true;
        EXPECT_EQ(mDruxTestSupport::readEntry(reader.get(), entry, &failed, 1234), expected) << name[1];
        EXPECT_FALSE(failed);
    }
    EXPECT_STREQ(reader->entryProperty(reader->findEntry(mString("notes.txt"), 0), mString("mime")).c_str(), "text/plain");
    EXPECT_FALSE(hasDruxError());
}
