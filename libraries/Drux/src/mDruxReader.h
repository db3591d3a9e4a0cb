#pragma once
// Reads DRUX packages. mDruxReaderSequential reads from the front (header, properties, chunks in
// order); mDruxReader finds the index through the trailer and serves any entry through a seekable
// stream backed by a cache of read or decoded blocks.
//
// Packages come from users and from the network: every length, count and offset taken from a
// package is checked against what the package holds before it sizes memory, and a read that
// cannot deliver the package's bytes fails with an error line instead of serving other bytes.
// Opening costs time and memory in proportion to the package's size: its index may decode to
// no more than mDruxIndexDecodeLimit of that size, and may describe no more sections, entries and
// properties than the package has bytes, nor more chunks than its data area has bytes.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Drux/src/mDruxFormat.h"
#include "LibUtil/src/mMutex.h"
#include "LibUtil/src/mRefCounted.h"
#include "LibUtil/src/mStream.h"

class BMLReader;

struct mDruxPackageInfo
{
    int32_t version = 0;
    uint32_t flags = 0;
    mDruxPropertyList properties;
};

class mDruxReaderSequential : public mRefCountedV
{
public:
    // Null when the stream does not start with a package header (or the package is damaged); the
    // caller then keeps its reference. On success the reader adopts it.
    static mDruxReaderSequential* open(mStream* stream);
    // The same, adding a reference of its own.
    static mDruxReaderSequential* openShared(mStream* stream);
    // Reads the header and the properties without making a reader.
    static bool readProperties(mStream* stream, mDruxPackageInfo& out);
    static bool readHeader(BMLReader& reader, int32_t& version, uint32_t& flags);

    int32_t version() const { return version_; }
    uint32_t flags() const { return flags_; }
    // What reading the index cost: the records it filed (sections, chunks, entries and
    // properties) and the bytes its compressed elements decoded to.
    int64_t indexRecords() const { return indexRecords_; }
    uint64_t indexBytesDecoded() const { return indexBytesDecoded_; }
    const mDruxPropertyList& properties() const { return properties_; }
    // The value, or an empty string.
    mString property(const mString& key) const;

    int64_t sectionCount() const { return int64_t(sections_.size()); }
    const DruxSectionInfo* sectionAt(int64_t section) const;
    int64_t entryCount(int64_t section) const;
    const DruxSegmentInfo* entryAt(int64_t index, int64_t section) const;
    const DruxSegmentInfo* findEntry(const mString& name, int64_t section) const;
    mString entryProperty(const DruxSegmentInfo* entry, const mString& key) const;
    int64_t entryPropertyCount(const DruxSegmentInfo* entry) const;
    mString entryPropertyKey(const DruxSegmentInfo* entry, int64_t index) const;
    mString entryPropertyValue(const DruxSegmentInfo* entry, int64_t index) const;
    mString sectionProperty(const mString& key, int64_t section) const;
    int64_t sectionPropertyCount(int64_t section) const;
    mString sectionPropertyKey(int64_t index, int64_t section) const;
    mString sectionPropertyValue(int64_t index, int64_t section) const;
    int64_t chunkCount(int64_t section) const;
    const DruxChunkInfo* chunkAt(int64_t index, int64_t section) const;
    // A reader over the section's format data, or null when it has none.
    std::unique_ptr<BMLReader> openFormatData(int64_t section) const;

    // The section number of the next chunk, its payload pending; 0 with atEnd() at the end of the
    // data area (or when the chunk is damaged, with an error line).
    int64_t nextChunk();
    bool atEnd() const { return atEnd_; }
    // The next bytes of the current chunk's raw data; 0 at its end or when it cannot be read.
    int64_t readChunkData(void* buffer, uint64_t n);
    int64_t currentChunkRawLength() const { return current_.rawLength; }
    uint32_t currentChunkFlags() const { return current_.flags; }

protected:
    struct ChunkHeader
    {
        int64_t section = 0;
        int64_t rawLength = 0;
        uint32_t flags = 1;
        double firstStamp = 0.0;
        double secondStamp = 0.0;
        bool hasRawLength = false;
        uint64_t payloadLength = 0;
    };

    explicit mDruxReaderSequential(mStream* stream);
    ~mDruxReaderSequential() override;

    // False, with an error line, for flags no package may carry together.
    bool flagsAllowed() const;
    // Sets what the index may file and decode from the package's size (-1 when unknown).
    void limitIndex(int64_t packageBytes);
    // Counts one record (or one chunk record) against the limits; false, with an error line,
    // when the index lists more than the package can hold.
    bool takeRecord();
    bool takeChunkRecord();
    bool take(int64_t& left, int64_t& taken, const char* overflow);
    // Whether the chunk records fit a data area of that many bytes, with an error line if not.
    bool chunksFit(int64_t dataBytes);
    // Reads what follows the header up to the data area; false when the package is damaged.
    bool readFront();
    // A record that the caller may put back when it is not the one it expected.
    int peekRecord();
    void putBack(int type);
    bool readIndexElements(BMLReader& reader);
    bool readIndex(BMLReader& reader, int depth);
    bool readSectionRecord(BMLReader& reader);
    bool readChunkIndex(BMLReader& reader);
    bool readEntryIndex(BMLReader& reader);
    void parseFormatData(DruxSectionInfo& section);
    // Reads a chunk's header up to its payload blob. False at the end of the data area; failed
    // is set when the header is damaged.
    bool readChunkHeader(BMLReader& reader, ChunkHeader& header, bool& failed);
    // Reads the reader's current blob whole and decodes it to exactly rawLength bytes.
    bool decodeBlob(BMLReader& reader, uint64_t rawLength, const mString& method, int32_t windowBudget,
                    std::vector<unsigned char>& out);
    static bool decodePayload(const std::vector<unsigned char>& payload, uint64_t rawLength, const mString& method,
                              int32_t windowBudget, std::vector<unsigned char>& out);
    // Bytes left in a reader's stream after its position, or -1 when it cannot tell.
    static int64_t bytesLeft(BMLReader& reader);
    DruxSectionInfo* mutableSection(int64_t section) const;
    // Writes the error line (naming the source line that calls it) and marks the package damaged.
    void fail(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

    mStream* stream_;
    std::unique_ptr<BMLReader> bml_;
    int32_t version_ = 0;
    uint32_t flags_ = 0;
    std::vector<std::unique_ptr<DruxSectionInfo>> sections_;
    mDruxPropertyList properties_;
    bool atEnd_ = false;
    bool damaged_ = false;
    int64_t recordsLeft_ = 0;
    int64_t chunkRecordsLeft_ = 0;
    uint64_t decodedLeft_ = 0;
    int64_t indexRecords_ = 0;
    int64_t chunkRecords_ = 0;
    uint64_t indexBytesDecoded_ = 0;
    int pendingRecord_ = -1;
    int64_t peekPosition_ = -1;
    // Guards the stream position, the block cache and what loading learns about chunks.
    mutable mMutex lock_;

private:
    ChunkHeader current_;
    std::vector<unsigned char> decoded_;
    bool currentDecoded_ = false;
    uint64_t decodedPosition_ = 0;
};

struct DruxCacheBlock
{
    int32_t references = 0;
    int64_t section = 0;
    int64_t chunk = 0;
    int64_t start = 0;
    int64_t length = 0;
    std::vector<unsigned char> data;
};

class mDruxReader : public mDruxReaderSequential
{
public:
    static constexpr int64_t kMinimumCacheLimit = 131072;
    static constexpr int64_t kWindow = 65536;
    static constexpr size_t kReleaseQueueSize = 4096;
    // The most that block sizes in a package's format data raise the cache limit to.
    static constexpr int64_t kMaxCacheLimitFromFormat = int64_t(256) << 20;

    // The stream must be seekable; reading starts at its current position.
    static mDruxReader* open(mSeekableStream* stream, int64_t cacheLimit);
    static mDruxReader* openShared(mSeekableStream* stream, int64_t cacheLimit);

    // Moves sequential reading to a chunk; (0, 0) goes back to the start of the data area.
    void seekToChunk(int64_t chunkIndex, int64_t section);

    // A block holding the raw byte at offset of the chunk, with one reference for the caller, or
    // null (with an error line when the package is damaged there).
    const DruxCacheBlock* acquireBlock(int64_t chunkIndex, int64_t offset, int64_t section);
    void releaseBlock(const DruxCacheBlock* block);

    int64_t cacheLimit() const { return cacheLimit_; }
    int64_t cachedBytes() const;
    int64_t dataStart() const { return dataStart_; }

    // Moves a cursor (chunk index, offset into its raw data) forward over whole chunks until the
    // offset lies inside its chunk; false when it runs past the section's last chunk (the cursor
    // then rests at the end of that chunk) or a chunk cannot be read.
    bool settleCursor(int64_t section, int64_t& chunkIndex, int64_t& offset);

protected:
    ~mDruxReader() override;

private:
    mDruxReader(mSeekableStream* stream, int64_t cacheLimit);
    bool locateIndex();
    // Reads a chunk's header and learns its length, flags and payload position.
    bool loadChunkHeader(DruxChunkInfo& chunk, const DruxSectionInfo& section, ChunkHeader& header);
    // Reads the payload of the chunk whose header was loaded last into payload_.
    bool readPayload(const ChunkHeader& header);
    int64_t chunkLengthLocked(const DruxSectionInfo& section, int64_t chunkIndex);
    DruxCacheBlock* loadBlock(const DruxSectionInfo& section, int64_t chunkIndex, int64_t offset);
    void dropReference(DruxCacheBlock* block);

    mSeekableStream* seekable_;
    int64_t dataStart_ = 0;
    int64_t dataEnd_ = 0;
    int64_t streamSize_ = 0;
    int64_t cacheLimit_ = 0;
    int64_t cachedBytes_ = 0;
    std::vector<std::unique_ptr<DruxCacheBlock>> blocks_; // sorted by (section, chunk, start)
    std::deque<DruxCacheBlock*> releaseQueue_;
    static constexpr int64_t kHeaderPrefix = 64;
    std::vector<unsigned char> prefix_;
    int64_t prefixStart_ = 0;
    int64_t payloadStart_ = 0;
    std::vector<unsigned char> payload_;
};

// A seekable stream over one entry of a package.
class myDruxReaderStream : public mSeekableStream
{
public:
    // Null for a null reader or entry; the stream holds a reference to the reader.
    static myDruxReaderStream* create(mDruxReader* reader, const DruxSegmentInfo* entry);

    bool eof() override { return position_ >= entry_->size; }
    int64_t read(void* buffer, uint64_t n) override;
    int64_t size() override { return entry_->size; }
    int64_t tell() override { return position_; }
    int64_t seek(int64_t offset, int origin) override;
    // True once a read could not deliver the entry's bytes.
    bool failed() const { return failed_; }

protected:
    ~myDruxReaderStream() override;

private:
    myDruxReaderStream(mDruxReader* reader, const DruxSegmentInfo* entry);

    mRef<mDruxReader> reader_;
    const DruxSegmentInfo* entry_;
    int64_t chunkIndex_;
    int64_t chunkOffset_;
    const DruxCacheBlock* block_ = nullptr;
    int64_t position_ = 0;
    bool failed_ = false;
};
