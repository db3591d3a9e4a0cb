#pragma once
// Writes a DRUX package in one pass: header and properties at creation, chunks as sections and
// entries receive bytes (stored, or compressed per section), and the index and trailer at finish.

#include <cstdint>
#include <memory>
#include <vector>

#include "Drux/src/mDruxFormat.h"
#include "LibUtil/src/mMemoryStream.h"
#include "LibUtil/src/mRefCounted.h"
#include "LibUtil/src/mStream.h"

class BMLWriter;

// Buffers writes to the package's target in 64 KiB; in memory mode it keeps them in memory
// instead (for packages whose index precedes their data).
class mDruxBufferedOutputStream : public mMemoryStream
{
public:
    static constexpr uint32_t kBufferSize = 65536;

    // Takes over one reference to the target.
    explicit mDruxBufferedOutputStream(mStream* target);

    void write(const void* data, uint64_t n) override;
    void flush() override;
    int64_t size() override { return position(); }
    int64_t tell() override { return position(); }
    int64_t seek(int64_t, int) override { return position(); }
    bool hasWriteError() const override { return target_ && target_->hasWriteError(); }

    void setMemoryMode(bool on) { memoryMode_ = on; }

protected:
    ~mDruxBufferedOutputStream() override;

private:
    int64_t position() { return mMemoryStream::tell() + fill_ + handedOver_; }

    mStream* target_;
    int64_t handedOver_ = 0;
    bool memoryMode_ = false;
    std::unique_ptr<unsigned char[]> buffer_;
    uint32_t fill_ = 0;
};

class mDruxWriter : public mRefCountedV
{
public:
    // properties: pairs of texts (key, value) ended by a pair with a null member; null for none.
    // Adopts the caller's reference to the stream; null for a null stream.
    static mDruxWriter* create(mStream* stream, const char* const* properties, uint32_t flags);
    // The same, adding a reference of its own to the stream.
    static mDruxWriter* createShared(mStream* stream, const char* const* properties, uint32_t flags);

    // Completes the package once; true when every byte reached the target.
    bool finish();

    int64_t sectionCount() const { return int64_t(sections_.size()); }
    int64_t addSection(const mString& name, uint32_t flags);
    int64_t addNumberedSection(int32_t numberedId, uint32_t flags);
    void setSectionMethod(const mString& method, int64_t section);
    void setSectionMethodNumber(int32_t number, int64_t section);
    void setSectionCompression(const mString& method, int64_t blockSize, int32_t windowBudget, int64_t section);
    void setSectionProperty(const mString& key, const mString& value, int64_t section);
    void setIndexCompression(const mString& method, int32_t windowBudget);
    void writeToSection(const void* data, uint64_t length, uint32_t chunkFlags, int64_t section, double firstStamp,
                        double secondStamp);
    void flushSection(int64_t section);

    DruxSegmentInfo* addEntry(const char* name, int64_t section, bool noStartChunk);
    DruxSegmentInfo* findEntry(const mString& name, int64_t section) const;
    void setEntryProperty(DruxSegmentInfo* entry, const mString& key, const mString& value);
    // A stream that writes the entry's bytes, with one reference for the caller; null when the
    // entry already holds bytes.
    mStream* openEntryStream(DruxSegmentInfo* entry, uint32_t chunkFlags);

    const DruxSectionInfo* sectionAt(int64_t section) const;

protected:
    ~mDruxWriter() override;

private:
    struct Section;
    class myDruxWriterStream;

    mDruxWriter(mRef<mDruxBufferedOutputStream> output, const char* const* properties, uint32_t flags);
    Section* section(int64_t number) const;
    void writeHeader(const char* const* properties);
    void writeToSection(Section& section, const unsigned char* bytes, uint64_t length, uint32_t chunkFlags,
                        double firstStamp, double secondStamp);
    void flushBlock(Section& section, const unsigned char* data, uint64_t length);
    int64_t writeChunk(Section& section, const unsigned char* data, uint64_t storedLength, uint64_t rawLength);
    void writeIndexSection(int32_t id);
    void writeSectionList(BMLWriter& out);
    void writeChunkIndex(BMLWriter& out);
    void writeEntryIndex(BMLWriter& out);
    void appendFormatData(Section& section);

    mRef<mDruxBufferedOutputStream> output_;
    std::unique_ptr<BMLWriter> bml_;
    uint32_t flags_;
    std::vector<std::unique_ptr<Section>> sections_;
    mString indexMethod_;
    int32_t indexWindowBudget_ = 0;
    int64_t dataStart_ = 0;
    bool finished_ = false;
    bool finishResult_ = false;
    bool failed_ = false;
};
