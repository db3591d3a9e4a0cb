/*
 * Builds a package by cutting the bytes written to each section into chunks and then appending or
 * prepending an index of sections, chunks and entries. Entry streams pass their data to
 * writeToSection, which gathers it in the section's block; flushBlock encodes a block, and
 * writeChunk emits its records and notes its position. All output goes through one buffered
 * stream, which can hold the chunks in memory so that the index reaches the target ahead of them.
 * Sections and entries must be added before finish, which writes out pending blocks and the index
 * once and settles the result; the destructor calls it too.
 */
#include "Drux/src/mDruxWriter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Drux/src/BMLReader.h"
#include "Drux/src/BMLWriter.h"
#include "Drux/src/mDruxCodec.h"

// ---- mDruxBufferedOutputStream --------------------------------------------------------------

mDruxBufferedOutputStream::mDruxBufferedOutputStream(mStream* target)
    : target_(target), buffer_(new unsigned char[kBufferSize])
{
}

// Gives back the one reference this stream holds on its target. createShared adds that reference
// right after construction.
mDruxBufferedOutputStream::~mDruxBufferedOutputStream()
{
    if (target_)
        target_->release();
}

void mDruxBufferedOutputStream::write(const void* data, uint64_t n)
{
    // In memory mode nothing reaches the target until flush copies it there.
    if (memoryMode_)
        return mMemoryStream::write(data, n);
    // The comparison is strict, so the buffer never becomes completely full; a write that would
    // just fill it takes the path below.
    if (fill_ + n < kBufferSize)
    {
        std::memcpy(buffer_.get() + fill_, data, n);
        fill_ += uint32_t(n);
        return;
    }
    // The buffered bytes are older and must reach the target first. The new data then follows
    // directly without being copied, whatever its size.
    target_->write(buffer_.get(), fill_);
    target_->write(data, n);
    handedOver_ += int64_t(fill_) + int64_t(n);
    fill_ = 0;
}

void mDruxBufferedOutputStream::flush()
{
    if (memoryMode_)
    {
        // The position, not the stream's size, says how much is held: after the rewind below, old
        // bytes may remain past it, and a second flush then copies nothing.
        const int64_t kept = mMemoryStream::tell();
        mMemoryStream::seek(0, kFromStart);
        handedOver_ += mMemoryStream::copyTo(target_, uint64_t(kept));
        mMemoryStream::seek(0, kFromStart);
        return;
    }
    if (fill_ > 0)
    {
        target_->write(buffer_.get(), fill_);
        handedOver_ += fill_;
        fill_ = 0;
    }
}

// ---- mDruxWriter ----------------------------------------------------------------------------

struct mDruxWriter::Section : DruxSectionInfo
{
    // While false, every write becomes a chunk of its own, unencoded, and fill stays 0. Only
    // setSectionCompression turns it on.
    bool blockMode = false;
    std::vector<unsigned char> block = std::vector<unsigned char>(65536);
    uint64_t fill = 0;
    uint64_t capacity = 65536;
    // Output space for mDruxEncode; writeChunk must consume it before the section's next
    // flushBlock overwrites it.
    std::vector<unsigned char> encoded;
    // The flags and stamps belong to the block being gathered, so they are set when it starts and
    // used when it is written, possibly by a later call.
    uint32_t chunkFlags = 0;
    double firstStamp = 0.0;
    double secondStamp = 0.0;
};

// Turns stream writes into section writes for one entry. The index describes an entry only by
// start chunk, offset and size, so its bytes must be contiguous: nothing else may be written to
// the same section between this stream's writes.
class mDruxWriter::myDruxWriterStream : public mStream
{
public:
    myDruxWriterStream(mDruxWriter& writer, DruxSegmentInfo& entry, uint32_t chunkFlags)
        : writer_(mRef<mDruxWriter>::share(&writer)), entry_(entry), chunkFlags_(chunkFlags)
    {
    }

    void write(const void* data, uint64_t n) override
    {
        writer_->writeToSection(data, n, chunkFlags_, entry_.section, 0.0, 0.0);
        // Counts bytes before encoding, including those still waiting in the section's block.
        entry_.size += int64_t(n);
    }
    void flush() override { writer_->flushSection(entry_.section); }
    bool hasWriteError() const override { return writer_->output_->hasWriteError(); }

private:
    // Keeps the writer, and with it the entry record, alive as long as the stream. The writer's
    // destructor, and the finish it calls, therefore cannot run while an entry stream is still
    // held.
    mRef<mDruxWriter> writer_;
    DruxSegmentInfo& entry_;
    uint32_t chunkFlags_;
};

// Takes over the caller's reference on success. When it returns null the caller still owns the
// stream and must release it.
mDruxWriter* mDruxWriter::create(mStream* stream, const char* const* properties, uint32_t flags)
{
    mDruxWriter* writer = createShared(stream, properties, flags);
    if (writer)
        stream->release();
    return writer;
}

mDruxWriter* mDruxWriter::createShared(mStream* stream, const char* const* properties, uint32_t flags)
{
    if (!stream)
        return nullptr;
    try
    {
        auto output = mRef<mDruxBufferedOutputStream>::adopt(new mDruxBufferedOutputStream(stream));
        // Must come after the output exists, whose destructor releases the target, and before the
        // writer is built: if the writer's constructor throws, the output's release then balances
        // this reference.
        stream->addRef(); // the output's own reference, released with it
        return new mDruxWriter(std::move(output), properties, flags);
    }
    catch (...)
    {
        return nullptr;
    }
}

mDruxWriter::mDruxWriter(mRef<mDruxBufferedOutputStream> output, const char* const* properties, uint32_t flags)
    : output_(std::move(output)), bml_(new BMLWriter(output_.get())),
      flags_(flags | (properties ? uint32_t(mDruxHasProperties) : 0u))
{
    // Both placements of the index at once cannot be honoured: the trailer's form wins.
    if ((flags_ & mDruxIndexAtEnd) && (flags_ & mDruxIndexFirst))
        flags_ &= ~uint32_t(mDruxIndexFirst);
    // Goes out before memory mode is turned on, so the header precedes the index even when the
    // chunks are held back.
    writeHeader(properties);
    if (flags_ & mDruxIndexFirst)
        output_->setMemoryMode(true);
    // Read after the mode switch, because chunk offsets are differences between this position and
    // later ones taken in the same mode.
    dataStart_ = output_->tell();
}

mDruxWriter::~mDruxWriter()
{
    finish();
    // The BMLWriter works on a plain pointer to the output, so it goes while the output still
    // exists.
    bml_.reset();
}

void mDruxWriter::writeHeader(const char* const* properties)
{
    bml_->writeString(mDruxId::kMagic, mString(mDruxMagic));
    bml_->writeInt32Record(mDruxId::kVersion, mDruxFormatVersion);
    bml_->writeInt32Record(mDruxId::kFlags, int32_t(flags_));
    if (!properties)
        return;
    bml_->beginElement(mDruxId::kPropertiesElement);
    // The key is tested before the value is read, so a single null after the last complete pair
    // ends the list. A key with a null value ends it as well.
    for (const char* const* pair = properties; pair[0] && pair[1]; pair += 2)
    {
        bml_->writeString(mDruxId::kPropertyKey, mString(pair[0]));
        bml_->writeString(mDruxId::kPropertyValue, mString(pair[1]));
    }
    bml_->endElement();
}

mDruxWriter::Section* mDruxWriter::section(int64_t number) const
{
    return (number >= 0 && number < int64_t(sections_.size())) ? sections_[size_t(number)].get() : nullptr;
}

const DruxSectionInfo* mDruxWriter::sectionAt(int64_t number) const { return section(number); }

int64_t mDruxWriter::addSection(const mString& name, uint32_t flags)
{
    auto created = std::make_unique<Section>();
    created->number = int64_t(sections_.size());
    created->name = name;
    created->flags = flags;
    // Sections are held by pointer, so those returned by section and sectionAt stay valid while
    // the vector grows. The number is the position here, counted from 0.
    sections_.push_back(std::move(created));
    return sections_.back()->number;
}

int64_t mDruxWriter::addNumberedSection(int32_t numberedId, uint32_t flags)
{
    // The empty name is what makes writeSectionList store numberedId in the name's place.
    const int64_t number = addSection(mString(), flags);
    sections_.back()->numberedId = numberedId;
    return number;
}

// Only names the method. Outside block mode the caller's bytes still go out unchanged; in block
// mode later blocks are encoded with it.
void mDruxWriter::setSectionMethod(const mString& method, int64_t number)
{
    if (Section* s = section(number))
        s->method = method;
}

void mDruxWriter::setSectionMethodNumber(int32_t methodNumber, int64_t number)
{
    // Reaches the section list only when the section has no method name, and plays no part in
    // choosing the codec.
    if (Section* s = section(number))
        s->methodNumber = methodNumber;
}

void mDruxWriter::setSectionCompression(const mString& method, int64_t blockSize, int32_t windowBudget, int64_t number)
{
    Section* s = section(number);
    // Unknown sections and sizes outside 1 to mDruxMaxDecodedLength are ignored, leaving the
    // section in its previous mode.
    if (!s || blockSize <= 0 || uint64_t(blockSize) > mDruxMaxDecodedLength)
        return;
    // Bytes already pending become their own chunk rather than being lost.
    if (s->fill > 0)
    {
        // Has to precede the assignments below: the pending bytes are encoded with the old method
        // and budget, and the block holding them is about to be overwritten.
        flushBlock(*s, s->block.data(), s->fill);
        s->fill = 0;
    }
    s->method = method;
    s->blockSize = blockSize;
    s->capacity = uint64_t(blockSize);
    s->block.assign(size_t(blockSize), 0);
    s->windowBudget = windowBudget;
    s->blockMode = true;
}

void mDruxWriter::setSectionProperty(const mString& key, const mString& value, int64_t number)
{
    if (Section* s = section(number))
        mPairSet(s->properties, key, value);
}

void mDruxWriter::setIndexCompression(const mString& method, int32_t windowBudget)
{
    // Read only when finish writes the index, so the last call before that decides for all index
    // elements. An empty method leaves them plain.
    indexMethod_ = method;
    indexWindowBudget_ = windowBudget;
}

void mDruxWriter::writeToSection(const void* data, uint64_t length, uint32_t chunkFlags, int64_t number,
                                 double firstStamp, double secondStamp)
{
    Section* s = section(number);
    if (!s || finished_)
        return;
    try
    {
        writeToSection(*s, static_cast<const unsigned char*>(data), length, chunkFlags, firstStamp, secondStamp);
    }
    catch (...)
    {
        // Out of memory, or a codec's failed check: the package is incomplete, and finish says so.
        failed_ = true;
    }
}

void mDruxWriter::writeToSection(Section& section, const unsigned char* bytes, uint64_t length, uint32_t chunkFlags,
                                 double firstStamp, double secondStamp)
{
    Section* s = &section;
    // One block is either encoded or stored as a whole, so pending bytes of the other kind go out
    // first. Differences in other flag bits do not split it.
    if (((chunkFlags ^ s->chunkFlags) & mDruxChunkStored) && s->fill > 0)
    {
        flushBlock(*s, s->block.data(), s->fill);
        s->fill = 0;
    }
    // Bytes joining a pending block take on the flags and stamps it already has.
    if (s->fill == 0)
    {
        s->chunkFlags = chunkFlags;
        s->firstStamp = firstStamp;
        s->secondStamp = secondStamp;
    }
    if (!s->blockMode)
    {
        // A write of length 0 still produces an empty chunk here, whereas in block mode it adds
        // nothing.
        writeChunk(*s, bytes, length, 0);
        return;
    }
    uint64_t taken = 0;
    while (taken < length)
    {
        const uint64_t remaining = length - taken;
        bool flushed = false;
        // Whole blocks are encoded straight from the caller's memory, but only when nothing is
        // pending, or bytes would change order. With a capacity of 10000 and an empty block, 30000
        // bytes give three chunks and leave nothing behind.
        if (s->fill == 0 && remaining >= s->capacity)
        {
            flushBlock(*s, bytes + taken, s->capacity);
            taken += s->capacity;
            flushed = true;
        }
        else
        {
            // Takes what fits or what is left, whichever is less. With a capacity of 16384 and
            // fill at 15000, a write of 5000 first adds 1384 and completes the chunk; the next
            // round leaves 3616 pending.
            const uint64_t piece = std::min(s->capacity - s->fill, remaining);
            std::memcpy(s->block.data() + s->fill, bytes + taken, piece);
            s->fill += piece;
            taken += piece;
            if (s->fill == s->capacity)
            {
                flushBlock(*s, s->block.data(), s->fill);
                s->fill = 0;
                flushed = true;
            }
        }
        // Only the first chunk a call starts carries the call's first stamp.
        if (flushed)
        {
            s->chunkFlags = chunkFlags;
            s->firstStamp = 0.0;
        }
    }
}

// Ends the current block early, so the next bytes start a new chunk. The written chunk may still
// wait in the output's own buffer.
void mDruxWriter::flushSection(int64_t number)
{
    Section* s = section(number);
    if (!s || s->fill == 0 || finished_)
        return;
    flushBlock(*s, s->block.data(), s->fill);
    s->fill = 0;
}

// Does not touch fill: the caller resets it, since data may be the section's block or the caller's
// own memory.
void mDruxWriter::flushBlock(Section& s, const unsigned char* data, uint64_t length)
{
    const mDruxCodec codec = (s.chunkFlags & mDruxChunkStored) ? mDruxCodec::Stored : mDruxCodecForMethod(s.method);
    // A block the encoder declines is written as it is with a raw length of 0, which makes
    // writeChunk leave out the raw-length record.
    if (mDruxEncode(codec, data, size_t(length), s.windowBudget, s.encoded))
        writeChunk(s, s.encoded.data(), s.encoded.size(), length);
    else
        writeChunk(s, data, length, 0);
}

int64_t mDruxWriter::writeChunk(Section& s, const unsigned char* data, uint64_t storedLength, uint64_t rawLength)
{
    const int64_t index = int64_t(s.chunks.size());
    // Chunks left out here get no number, so the chunk numbers in entries count only indexed ones.
    if (!(s.flags & mDruxSectionRaw) && (s.chunkFlags & mDruxChunkIndexed))
    {
        DruxChunkInfo chunk;
        chunk.section = s.number;
        // Taken before any record of the chunk is written, so the offset leads to its header and
        // not to its payload.
        chunk.offset = output_->tell() - dataStart_;
        chunk.firstStamp = s.firstStamp;
        // Always the length after decoding: a block of 10000 bytes encoded to 700 is listed as
        // 10000.
        chunk.length = int64_t(rawLength != 0 ? rawLength : storedLength);
        s.chunks.push_back(chunk);
    }
    // Section 0, flags equal to 1 and stamps that are not positive are expressed by leaving their
    // records out.
    if (s.number != 0)
        bml_->writeInt32Record(mDruxId::kChunkSection, int32_t(s.number));
    if (s.chunkFlags != 1)
        bml_->writeInt32Record(mDruxId::kChunkFlags, int32_t(s.chunkFlags));
    if (s.firstStamp > 0)
        bml_->writeDoubleRecord(mDruxId::kChunkFirstStamp, s.firstStamp);
    if (s.secondStamp > 0)
        bml_->writeDoubleRecord(mDruxId::kChunkSecondStamp, s.secondStamp);
    if (rawLength != 0)
        bml_->writeInt64Record(mDruxId::kChunkRawLength, int64_t(rawLength));
    // The payload ends the chunk, so every header record has to be written before it.
    bml_->writeBlob(mDruxId::kChunkPayload, data, storedLength);
    s.chunkCount += 1;
    s.storedBytes += int64_t(storedLength);
    s.largestStamp = std::max(s.largestStamp, s.firstStamp);
    return index;
}

DruxSegmentInfo* mDruxWriter::addEntry(const char* name, int64_t number, bool noStartChunk)
{
    Section* s = section(number);
    // Without an entry index in the flags, or in a raw section whose chunks are not listed, an
    // entry could not be located later, so none is made.
    if (!(flags_ & mDruxEntryIndex) || !name || !s || (s->flags & mDruxSectionRaw))
        return nullptr;
    auto entry = std::make_unique<DruxSegmentInfo>();
    entry->section = number;
    entry->name = mString(name);
    entry->offset = int64_t(s->fill);
    entry->noStartChunk = noStartChunk;
    // The number of chunks listed so far is the number the pending block will get. With three
    // chunks written and 3616 bytes pending, the entry starts in chunk 3 at offset 3616.
    entry->startChunk = noStartChunk ? 0 : int64_t(s->chunks.size());
    DruxSegmentInfo* record = entry.get();
    // Ownership is kept apart from the lookup by name, so a record handed out stays valid until
    // the section goes, even if its name is added again.
    s->ownedEntries.push_back(std::move(entry));
    mPairSet(s->entries, record->name, record);
    return record;
}

DruxSegmentInfo* mDruxWriter::findEntry(const mString& name, int64_t number) const
{
    const Section* s = section(number);
    if (!s)
        return nullptr;
    DruxSegmentInfo* const* found = mPairFind(s->entries, name);
    return found ? *found : nullptr;
}

void mDruxWriter::setEntryProperty(DruxSegmentInfo* entry, const mString& key, const mString& value)
{
    if (entry)
        mPairSet(entry->properties, key, value);
}

mStream* mDruxWriter::openEntryStream(DruxSegmentInfo* entry, uint32_t chunkFlags)
{
    // A nonzero size means content was already written; a second stream would move the start while
    // the size kept growing.
    if (!entry || entry->size != 0 || finished_)
        return nullptr;
    Section* s = section(entry->section);
    if (!s)
        return nullptr;
    // Done before the position is taken. Otherwise the first write would push out the pending
    // block, and an entry recorded at chunk 3, offset 3616 would really begin at chunk 4, offset
    // 0.
    if (((chunkFlags ^ s->chunkFlags) & mDruxChunkStored) && s->fill > 0)
    {
        flushBlock(*s, s->block.data(), s->fill);
        s->fill = 0;
    }
    // Replaces the position noted by addEntry, since the section may have received other bytes in
    // between.
    entry->startChunk = int64_t(s->chunks.size());
    entry->offset = int64_t(s->fill);
    return new myDruxWriterStream(*this, *entry, chunkFlags);
}

// Appends to the section's own format data, so it must run once per section; finish ensures that
// by writing the section list a single time.
void mDruxWriter::appendFormatData(Section& s)
{
    auto memory = mRef<mMemoryStream>::adopt(new mMemoryStream());
    {
        BMLWriter format(memory.get());
        format.writeInt32Record(mDruxId::kFormatBlockSize, int32_t(std::min<int64_t>(s.blockSize, INT32_MAX)));
        if (mDruxCodecForMethod(s.method) == mDruxCodec::Rolz)
            format.writeInt32Record(mDruxId::kFormatWindowBudget, s.windowBudget);
    }
    std::vector<unsigned char> bytes(size_t(memory->size()));
    memory->seek(0, mSeekableStream::kFromStart);
    memory->read(bytes.data(), bytes.size());
    // The inner minimum keeps the unsigned subtraction from wrapping when the data is already at
    // or over the limit; room is then 0 and nothing is added.
    const size_t room = mDruxMaxFormatData - std::min<size_t>(s.formatData.size(), mDruxMaxFormatData);
    s.formatData.insert(s.formatData.end(), bytes.begin(), bytes.begin() + long(std::min(room, bytes.size())));
}

void mDruxWriter::writeSectionList(BMLWriter& out)
{
    for (const auto& s : sections_)
    {
        out.beginElement(mDruxId::kSectionList);
        // The same record id carries either a number or a string, depending on whether the section
        // has a name.
        if (s->name.isEmpty())
            out.writeInt32Record(mDruxId::kSectionName, s->numberedId);
        else
            out.writeString(mDruxId::kSectionName, s->name);
        if (s->flags != 1)
            out.writeInt32Record(mDruxId::kSectionFlags, int32_t(s->flags));
        if (!s->method.isEmpty())
            out.writeString(mDruxId::kSectionMethod, s->method);
        else if (s->methodNumber != 0)
            out.writeInt32Record(mDruxId::kSectionMethod, s->methodNumber);
        if (!s->method.isEmpty())
            appendFormatData(*s);
        if (!s->formatData.empty())
            out.writeBlob(mDruxId::kSectionFormatData, s->formatData.data(), s->formatData.size());
        if (s->chunkCount > 0)
            out.writeInt64Record(mDruxId::kSectionChunkCount, s->chunkCount);
        if (s->storedBytes > 0)
            out.writeInt64Record(mDruxId::kSectionStoredBytes, s->storedBytes);
        if (s->largestStamp > 0)
            out.writeDoubleRecord(mDruxId::kSectionLargestStamp, s->largestStamp);
        for (uint64_t k = 0; k < s->properties.count(); ++k)
        {
            out.writeString(mDruxId::kPropertyKey, s->properties.at(k).first);
            out.writeString(mDruxId::kPropertyValue, s->properties.at(k).second);
        }
        out.endElement();
    }
}

void mDruxWriter::writeChunkIndex(BMLWriter& out)
{
    for (const auto& s : sections_)
    {
        // Sections without chunks still get an element, so there is one per section in section
        // order.
        out.beginElement(mDruxId::kChunkIndex);
        if (s->number != 0)
            out.writeInt32Record(mDruxId::kChunkIndexSection, int32_t(s->number));
        int64_t previous = 0;
        for (const DruxChunkInfo& chunk : s->chunks)
        {
            // Written even when it is 0, as it opens each chunk's group of records. Offsets 0, 700
            // and 1500 become 0, 700 and 800; bytes of other sections lying between two chunks are
            // part of the difference.
            out.writeInt64Record(mDruxId::kChunkIndexOffsetDelta, chunk.offset - previous);
            previous = chunk.offset;
            if (chunk.firstStamp > 0)
                out.writeDoubleRecord(mDruxId::kChunkIndexStamp, chunk.firstStamp);
            if (chunk.length > 0)
                out.writeInt64Record(mDruxId::kChunkIndexLength, chunk.length);
        }
        out.endElement();
    }
}

void mDruxWriter::writeEntryIndex(BMLWriter& out)
{
    for (const auto& s : sections_)
    {
        out.beginElement(mDruxId::kEntryIndex);
        if (s->number != 0)
            out.writeInt32Record(mDruxId::kEntrySection, int32_t(s->number));
        // Entries have no element of their own, so the order of records is what separates them:
        // position and size first, then the name, then the properties belonging to that name.
        for (uint64_t k = 0; k < s->entries.count(); ++k)
        {
            const DruxSegmentInfo& entry = *s->entries.at(k).second;
            if (!entry.noStartChunk)
                out.writeInt64Record(mDruxId::kEntryStartChunk, entry.startChunk);
            if (entry.offset > 0)
                out.writeInt64Record(mDruxId::kEntryOffset, entry.offset);
            if (entry.size > 0)
                out.writeInt64Record(mDruxId::kEntrySize, entry.size);
            out.writeString(mDruxId::kEntryName, entry.name);
            for (uint64_t p = 0; p < entry.properties.count(); ++p)
            {
                out.writeString(mDruxId::kPropertyKey, entry.properties.at(p).first);
                out.writeString(mDruxId::kPropertyValue, entry.properties.at(p).second);
            }
        }
        out.endElement();
    }
}

void mDruxWriter::writeIndexSection(int32_t id)
{
    bml_->beginElement(id);
    auto content = mRef<mMemoryStream>::adopt(new mMemoryStream());
    const bool direct = indexMethod_.isEmpty();
    {
        // Inside the element just opened, the content goes either straight to the output or to
        // memory for encoding. The inner scope ends this writer before the content is read back or
        // the element closed.
        BMLWriter out(direct ? static_cast<mStream*>(output_.get()) : content.get());
        if (id == mDruxId::kSectionList)
            writeSectionList(out);
        else if (id == mDruxId::kChunkIndex)
            writeChunkIndex(out);
        else
            writeEntryIndex(out);
    }
    if (!direct)
    {
        std::vector<unsigned char> bytes(size_t(content->size()));
        content->seek(0, mSeekableStream::kFromStart);
        content->read(bytes.data(), bytes.size());
        const mDruxCodec codec = mDruxCodecForMethod(indexMethod_);
        std::vector<unsigned char> encoded;
        // If the encoder declines, the content is written plainly, just as if no index method had
        // been set.
        if (mDruxEncode(codec, bytes.data(), bytes.size(), indexWindowBudget_, encoded))
        {
            bml_->writeString(mDruxId::kIndexMethod, indexMethod_);
            bml_->writeInt64Record(mDruxId::kIndexRawLength, int64_t(bytes.size()));
            if (codec == mDruxCodec::Rolz)
                bml_->writeInt32Record(mDruxId::kIndexWindowBudget, indexWindowBudget_);
            bml_->writeBlob(mDruxId::kIndexPayload, encoded.data(), encoded.size());
        }
        else
            output_->write(bytes.data(), bytes.size());
    }
    bml_->endElement();
}

bool mDruxWriter::finish()
{
    // Later calls, including the destructor's, only repeat the first result.
    if (finished_)
        return finishResult_;
    try
    {
        // Must happen before the mode changes: these last chunks belong with the others in memory
        // when the index comes first, and they have to be listed before the index is written.
        for (const auto& s : sections_)
            if (s->fill > 0)
            {
                flushBlock(*s, s->block.data(), s->fill);
                s->fill = 0;
            }
        output_->setMemoryMode(false);
        const int64_t indexStart = output_->tell();
        writeIndexSection(mDruxId::kSectionList);
        if (flags_ & mDruxChunkIndex)
            writeIndexSection(mDruxId::kChunkIndex);
        if (flags_ & mDruxEntryIndex)
            writeIndexSection(mDruxId::kEntryIndex);
        bool indexFits = true;
        if (flags_ & mDruxIndexAtEnd)
        {
            const int64_t indexLength = output_->tell() - indexStart;
            // The trailer has four bytes for the length, so a longer index makes finish report
            // failure.
            indexFits = indexLength <= int64_t(UINT32_MAX);
            unsigned char trailer[mDruxTrailerSize];
            for (int k = 0; k < 4; ++k)
            {
                // Lowest byte first: a length of 300 is stored as 44, 1, 0, 0, and the magic
                // number follows in the same order.
                trailer[k] = static_cast<unsigned char>(uint64_t(indexLength) >> (8 * k));
                trailer[4 + k] = static_cast<unsigned char>(mDruxTrailerMagic >> (8 * k));
            }
            output_->write(trailer, sizeof trailer);
            output_->flush();
        }
        else
        {
            // Sends the header and index to the target first; the second flush, in memory mode,
            // then adds the chunks held back. If none were held, it copies nothing.
            output_->flush();
            output_->setMemoryMode(true);
            output_->flush();
            output_->setMemoryMode(false);
        }
        // Asked only after the flushes, so errors from the last buffered bytes count too.
        finishResult_ = indexFits && !failed_ && !output_->hasWriteError();
    }
    catch (...)
    {
        finishResult_ = false;
    }
    // Set after a failure as well, so the index is never attempted twice and later writes to
    // sections are ignored.
    finished_ = true;
    return finishResult_;
}
