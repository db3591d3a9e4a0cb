/*
 * Builds small packages and checks them from three sides: the raw bytes at head and tail, the
 * writer's own section and entry records while it is still open, and a reader over the finished
 * bytes. Checks inside a callback see a package in progress, where data may still be pending.
 * Checks on the returned bytes see the index and trailer in place. chunkRecords walks the data
 * area record by record, which shows whether a payload was stored or compressed.
 */
#include "Drux/src/mDruxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Drux/src/BMLReader.h"
#include "Drux/src/mDruxTestSupport.h"
#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mFileSystemProvider.h"

namespace mDruxWriterTest {

using mDruxTestSupport::Bytes;

// The record ids of each chunk in the data area, in order, up to the index.
std::vector<std::vector<int32_t>> chunkRecords(const Bytes& package, int64_t dataStart)
{
    // The reader adopts the only reference, so this function must not release the stream itself.
    auto* stream = new mSimpleMemoryStream(static_cast<const void*>(package.data()), int64_t(package.size()));
    stream->seek(dataStart, mSeekableStream::kFromStart);
    BMLReader reader(stream, BMLReader::Reference::Adopt);
    std::vector<std::vector<int32_t>> chunks(1);
    for (int type = reader.next(); type != 0 && type != BML_ELEMENT; type = reader.next())
    {
        chunks.back().push_back(reader.id());
        // The payload blob is the last record of a chunk, so the next id belongs to a new list; a
        // stamp or raw length comes before it.
        if (type == BML_BLOB)
            chunks.emplace_back();
    }
    // The list opened after the final payload is empty; without chunks this leaves an empty
    // result.
    chunks.pop_back();
    return chunks;
}

const char* const kOneProperty[] = {"generator", "tests", nullptr, nullptr};
const char* const kNoProperties[] = {nullptr, nullptr};

} // namespace mDruxWriterTest

TEST(mDruxWriter, HeaderPropertiesAndTrailerBytes)
{
    using mDruxTestSupport::Bytes;
    const Bytes withProperty = mDruxTestSupport::writePackage(mDruxWriterTest::kOneProperty, 13, [](mDruxWriter& w) {
        mDruxTestSupport::writeEntry(w, "a", w.addSection(mString("file"), 1), Bytes{1, 2, 3});
    });
    const Bytes head = {0x0E, 0x02, 0x44, 0x58, 0x12, 0x01, 0x1A, 0x1D, 0x61};
    ASSERT_GT(withProperty.size(), head.size() + 8);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), withProperty.begin()));
    const Bytes magic(withProperty.end() - 4, withProperty.end());
    EXPECT_EQ(magic, (Bytes{0x04, 0x11, 0x5A, 0x9F}));
    // The trailer is a little-endian 32-bit index length followed by the 4 magic bytes, so the
    // index begins at size - 8 - indexLength. Length bytes 2C 01 00 00 would mean 300.
    const uint32_t indexLength = withProperty[withProperty.size() - 8] | withProperty[withProperty.size() - 7] << 8 |
                                 withProperty[withProperty.size() - 6] << 16 | withProperty[withProperty.size() - 5] << 24;
    EXPECT_EQ(withProperty[withProperty.size() - 8 - indexLength], 0x79); // the section list opens the index

    const Bytes emptyList = mDruxTestSupport::writePackage(mDruxWriterTest::kNoProperties, 13, [](mDruxWriter&) {});
    // An empty list still gets its element: 0x61 opens it and 0x00 follows at once.
    EXPECT_EQ(Bytes(emptyList.begin(), emptyList.begin() + 10), (Bytes{0x0E, 0x02, 0x44, 0x58, 0x12, 0x01, 0x1A, 0x1D, 0x61, 0x00}));
    const Bytes none = mDruxTestSupport::writePackage(nullptr, 13, [](mDruxWriter&) {});
    // A null pointer leaves the element out. The flags byte is then plain 13 (0x0D) instead of
    // 0x1D, and the section list's 0x79 follows directly because there are no chunks.
    EXPECT_EQ(Bytes(none.begin(), none.begin() + 9), (Bytes{0x0E, 0x02, 0x44, 0x58, 0x12, 0x01, 0x1A, 0x0D, 0x79}));
}

// Without a compression setting nothing is gathered into blocks, so chunks follow the write calls:
// one for the 5 bytes, three for 30 bytes written 10 at a time.
TEST(mDruxWriter, DirectModeMakesOneStoredChunkPerWrite)
{
    using mDruxTestSupport::Bytes;
    const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [](mDruxWriter& w) {
        const int64_t s = w.addSection(mString("file"), 1);
        mDruxTestSupport::writeEntry(w, "first", s, Bytes(5, 1));
        mDruxTestSupport::writeEntry(w, "second", s, mDruxTestSupport::pattern(30, 2), mDruxChunkIndexed, 10);
        const DruxSegmentInfo* second = w.findEntry(mString("second"), s);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->startChunk, 1);
        EXPECT_EQ(second->offset, 0);
        EXPECT_EQ(second->size, 30);
        EXPECT_EQ(w.sectionAt(s)->chunks.size(), 4u);
    });
    mDruxTestSupport::OpenedPackage opened(package);
    ASSERT_TRUE(opened.reader);
    EXPECT_EQ(opened.reader->chunkCount(0), 4);
    for (int64_t k = 1; k < 4; ++k)
        EXPECT_EQ(opened.reader->chunkAt(k, 0)->length, 10);
    const auto chunks = mDruxWriterTest::chunkRecords(package, opened.reader->dataStart());
    ASSERT_EQ(chunks.size(), 4u);
    for (const auto& records : chunks)
        EXPECT_EQ(records, std::vector<int32_t>{mDruxId::kChunkPayload}); // stored: no raw length
}

// 200000 bytes fill three blocks of 65536 (196608) and leave 3392 pending. The next 70000 bytes
// complete that block first, so the last chunk holds 73392 - 65536 = 7856 bytes.
TEST(mDruxWriter, BlockModeTakesFullBlocksStraightFromTheCaller)
{
    using mDruxTestSupport::Bytes;
    const Bytes noise = mDruxTestSupport::pattern(200000, 3);
    const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [&](mDruxWriter& w) {
        const int64_t s = w.addSection(mString("file"), 1);
        w.setSectionCompression(mString("lz4"), 65536, 0, s);
        w.writeToSection(noise.data(), noise.size(), mDruxChunkIndexed, s, 4.5, 0.0);
        EXPECT_EQ(w.sectionAt(s)->chunks.size(), 3u); // 3392 bytes stay pending
        // The stamp passed with a write lands on the first chunk it produces; later chunks of the
        // same call get 0.0, and a zero stamp takes no record in the data area.
        EXPECT_EQ(w.sectionAt(s)->chunks[0].firstStamp, 4.5);
        EXPECT_EQ(w.sectionAt(s)->chunks[1].firstStamp, 0.0);
        const Bytes compressible = mDruxTestSupport::text(70000);
        w.writeToSection(compressible.data(), compressible.size(), mDruxChunkIndexed, s, 0.0, 0.0);
    });
    mDruxTestSupport::OpenedPackage opened(package);
    ASSERT_TRUE(opened.reader);
    ASSERT_EQ(opened.reader->chunkCount(0), 5);
    EXPECT_EQ(opened.reader->sectionAt(0)->blockSize, 65536);
    const auto chunks = mDruxWriterTest::chunkRecords(package, opened.reader->dataStart());
    ASSERT_EQ(chunks.size(), 5u);
    // Noise does not shrink and is stored; text is compressed and carries its raw length.
    EXPECT_EQ(chunks[0], (std::vector<int32_t>{mDruxId::kChunkFirstStamp, mDruxId::kChunkPayload}));
    EXPECT_EQ(chunks[2], std::vector<int32_t>{mDruxId::kChunkPayload});
    // This block mixes the 3392 pending noise bytes with 62144 bytes of text, and still shrinks.
    EXPECT_EQ(chunks[3], (std::vector<int32_t>{mDruxId::kChunkRawLength, mDruxId::kChunkPayload}));
    EXPECT_EQ(chunks[4], (std::vector<int32_t>{mDruxId::kChunkRawLength, mDruxId::kChunkPayload}));
    EXPECT_EQ(opened.reader->chunkAt(4, 0)->length, 3392 + 70000 - 65536);
}

// A chunk has one set of flags, so a write with other flags must first close the pending one. Here
// 100 pending bytes, 3 stored bytes and 2 unindexed bytes end up in three chunks.
TEST(mDruxWriter, EntryStreamsSplitChunksWhenTheStoredFlagChanges)
{
    using mDruxTestSupport::Bytes;
    mDruxTestSupport::writePackage(nullptr, 13, [](mDruxWriter& w) {
        const int64_t s = w.addSection(mString("file"), 1);
        w.setSectionCompression(mString("lz4"), 4096, 0, s);
        mDruxTestSupport::writeEntry(w, "pending", s, Bytes(100, 7));
        EXPECT_TRUE(w.sectionAt(s)->chunks.empty());
        DruxSegmentInfo* stored = w.addEntry("stored", s, false);
        // Opening the stream already flushes the 100 pending bytes as chunk 0, so the entry's
        // start is settled at chunk 1, offset 0, before it receives a byte.
        auto stream = mRef<mStream>::adopt(w.openEntryStream(stored, mDruxChunkIndexed | mDruxChunkStored));
        ASSERT_TRUE(stream);
        EXPECT_EQ(w.sectionAt(s)->chunks.size(), 1u);
        EXPECT_EQ(stored->startChunk, 1);
        EXPECT_EQ(stored->offset, 0);
        stream->write("abc", 3);
        EXPECT_EQ(w.openEntryStream(stored, mDruxChunkIndexed), nullptr); // it already holds bytes

        // Unindexed chunks are written but get no chunk record.
        w.writeToSection("zz", 2, 0, s, 0, 0);
        w.flushSection(s);
        // The change to flags 0 closed the chunk holding abc, and the flush closed zz. Two chunks
        // have records, while chunkCount also includes the unindexed one.
        EXPECT_EQ(w.sectionAt(s)->chunks.size(), 2u);
        EXPECT_EQ(w.sectionAt(s)->chunkCount, 3);
    });
}

TEST(mDruxWriter, RefusesWhatThePackageCannotHold)
{
    mDruxTestSupport::writePackage(nullptr, mDruxIndexAtEnd | mDruxChunkIndex, [](mDruxWriter& w) {
        EXPECT_EQ(w.addEntry("x", w.addSection(mString("file"), 1), false), nullptr); // no entry index
    });
    mDruxTestSupport::writePackage(nullptr, 13, [](mDruxWriter& w) {
        const int64_t raw = w.addSection(mString("raw"), 1 | mDruxSectionRaw);
        EXPECT_EQ(w.addEntry("x", raw, false), nullptr);
        EXPECT_EQ(w.addEntry(nullptr, 0, false), nullptr);
        EXPECT_EQ(w.addEntry("x", 5, false), nullptr);
        EXPECT_EQ(w.findEntry(mString("x"), -1), nullptr);
        EXPECT_EQ(w.openEntryStream(nullptr, 1), nullptr);
        w.writeToSection("x", 1, 1, 9, 0, 0);
        w.setEntryProperty(nullptr, mString("k"), mString("v"));
    });
    EXPECT_EQ(mDruxWriter::create(nullptr, nullptr, 13), nullptr);
}

// finish keeps its first result: a repeated call, or releasing the writer, must not append a
// second index. Output is buffered, so a failed write may only show here.
TEST(mDruxWriter, FinishWritesOnceAndReportsFailedWrites)
{
    auto memory = mRef<mMemoryStream>::adopt(new mMemoryStream());
    // createShared takes a reference of its own, so memory stays usable after the writer is gone.
    auto writer = mRef<mDruxWriter>::adopt(mDruxWriter::createShared(memory.get(), nullptr, 13));
    mDruxTestSupport::writeEntry(*writer, "a", writer->addSection(mString("file"), 1), mDruxTestSupport::Bytes(10, 1));
    EXPECT_TRUE(writer->finish());
    const int64_t finishedSize = memory->size();
    EXPECT_TRUE(writer->finish());
    writer.reset();
    EXPECT_EQ(memory->size(), finishedSize);

    // A target that runs out of room.
    unsigned char small[64];
    // create adopts this stream. The array is declared before the writer and so outlives it, which
    // matters if releasing the writer still touches the target.
    auto* tooSmall = new mSimpleMemoryStream(static_cast<void*>(small), int64_t(sizeof small));
    auto failing = mRef<mDruxWriter>::adopt(mDruxWriter::create(tooSmall, mDruxWriterTest::kOneProperty, 13));
    mDruxTestSupport::writeEntry(*failing, "big", failing->addSection(mString("file"), 1), mDruxTestSupport::Bytes(500, 2));
    EXPECT_FALSE(failing->finish());

    // A device that is always full.
    if (auto* full = mOpenStream("/dev/full", mOpenWrite))
    {
        // Reached only where the device could be opened. 100000 bytes are more than the 64 KiB
        // output buffer holds.
        auto onFullDevice = mRef<mDruxWriter>::adopt(mDruxWriter::create(full, nullptr, 13));
        mDruxTestSupport::writeEntry(*onFullDevice, "a", onFullDevice->addSection(mString("file"), 1),
                                     mDruxTestSupport::pattern(100000, 1));
        EXPECT_FALSE(onFullDevice->finish());
    }
}

TEST(mDruxWriter, IndexElementsCompressOnlyWhenTheyShrink)
{
    using mDruxTestSupport::Bytes;
    const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [](mDruxWriter& w) {
        w.setIndexCompression(mString("lz4"), 0);
        const int64_t s = w.addSection(mString("file"), 1);
        // The shared prefix gives the entry index repetition to compress, and the loop number as
        // content lets entry 77 be recognised after reading.
        for (int k = 0; k < 200; ++k)
            mDruxTestSupport::writeEntry(w, ("entry/with/a/long/shared/prefix/" + std::to_string(k)).c_str(), s,
                                         Bytes(3, uint8_t(k)));
    });
    const uint32_t indexLength = package[package.size() - 8] | package[package.size() - 7] << 8 |
                                 package[package.size() - 6] << 16 | package[package.size() - 5] << 24;
    const size_t indexStart = package.size() - 8 - indexLength;
    // The one-section list is too small to gain and stays stored: 0x79, then an inner 0x79.
    EXPECT_EQ(package[indexStart], 0x79);
    EXPECT_EQ(package[indexStart + 1], 0x79);
    // The entry index shrinks: 0x69, then the method record "lz4".
    const Bytes compressedHead = {0x69, 0x0E, 0x03, 'l', 'z', '4'};
    // The search starts at the index, so equal bytes in the data area cannot satisfy it.
    EXPECT_NE(std::search(package.begin() + long(indexStart), package.end(), compressedHead.begin(), compressedHead.end()),
              package.end());
    mDruxTestSupport::OpenedPackage opened(package);
    ASSERT_TRUE(opened.reader);
    EXPECT_EQ(opened.reader->entryCount(0), 200);
    EXPECT_EQ(mDruxTestSupport::readEntry(opened.reader.get(), opened.reader->findEntry(mString("entry/with/a/long/shared/prefix/77"), 0)),
              Bytes(3, 77));
}
