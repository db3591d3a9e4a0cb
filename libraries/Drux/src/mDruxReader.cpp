/*
 * Reads packages front to back from a stream, or at random from a seekable one through a cache of
 * blocks. Opening checks the header, sets budgets for the index, then files its records as
 * sections, chunks and entries. The random reader inherits this parsing and adds chunk loading,
 * counted block references and cursor handling; the entry stream on top joins chunks into one run
 * of bytes. Sequential and random reading share one stream and one record parser, so code that
 * moves the stream must restart the parser, and the chunk and block methods hold the lock while
 * they do so.
 */
#include "Drux/src/mDruxReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <tuple>

#include "Drux/src/BMLReader.h"
#include "Drux/src/mDruxCodec.h"
#include "LibUtil/src/mLogger.h"
#include "LibUtil/src/mMemoryStream.h"

namespace mDruxReaderDetail {

const char kUnit[] = "libraries/Drux/src/mDruxReader";
// Compressed index elements may hold compressed elements again, but only this deep.
constexpr int kMaxIndexDepth = 4;
// Entry offsets and sizes above this are damage: their sums must not overflow.
constexpr int64_t kMaxEntryValue = int64_t(1) << 62;
constexpr uint64_t kBlobPiece = 1 << 20;
// Records an index may file when the package's size is unknown (a stream that cannot tell it).
constexpr int64_t kMaxIndexRecordsOfUnknownSize = int64_t(1) << 24;

// Serves both the variadic overload and fail, which each hold a va_list already. Text beyond the
// 1024-byte buffer is cut, and vsnprintf still terminates it.
void errorLine(int line, const char* format, va_list args)
{
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    // The finished message goes in as an argument, not as the format, so percent signs in names
    // taken from a package are not interpreted a second time.
    mLogger::instance()->log("ERROR", kUnit, line, "DRUX: %s", message);
}

// The attribute has the compiler check the arguments of DRUX_ERROR against the format string. The
// line number is parameter 1, hence positions 2 and 3.
void errorLine(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void errorLine(int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    errorLine(line, format, args);
    va_end(args);
}

bool isElement(const BMLReader& reader, int type, int32_t id) { return type == BML_ELEMENT && reader.id() == id; }

// Reads the current blob whole, in pieces, so that its length never sizes more memory than the
// stream delivers.
bool readWholeBlob(BMLReader& reader, std::vector<unsigned char>& out)
{
    out.clear();
    // Counts from the current read position, so a blob that was partly read yields its remainder.
    uint64_t remaining = reader.blobLength() - reader.blobRead();
    while (remaining > 0)
    {
        // A blob that claims 500 MiB but delivers 100 bytes costs one piece of 1 MiB before the
        // short read ends the loop.
        const uint64_t piece = std::min(remaining, kBlobPiece);
        const size_t at = out.size();
        out.resize(at + size_t(piece));
        const int64_t got = reader.readBlob(out.data() + at, piece);
        if (uint64_t(got) != piece)
        {
            // The result may be short or negative; what did arrive is kept and the rest of the
            // piece is cut off again.
            out.resize(at + size_t(got > 0 ? got : 0));
            return false;
        }
        remaining -= piece;
    }
    return true;
}

// The sort order of the block cache: section, then chunk, then start. Each search over blocks_
// compares by this key, so a change here must suit acquireBlock and dropReference alike.
auto blockKey(int64_t section, int64_t chunk, int64_t start) { return std::make_tuple(section, chunk, start); }
auto blockKey(const DruxCacheBlock& block) { return blockKey(block.section, block.chunk, block.start); }

} // namespace mDruxReaderDetail

// Error lines name the source line that wrote them.
#define DRUX_ERROR(...) mDruxReaderDetail::errorLine(__LINE__, __VA_ARGS__)
// Usable inside reader methods only, since it calls fail and thereby marks the reader as damaged;
// DRUX_ERROR merely logs.
#define DRUX_FAIL(...) fail(__LINE__, __VA_ARGS__)

// ---- mDruxReaderSequential ------------------------------------------------------------------

mDruxReaderSequential::mDruxReaderSequential(mStream* stream)
    : stream_(stream), bml_(new BMLReader(stream, BMLReader::Reference::Share))
{
}

mDruxReaderSequential::~mDruxReaderSequential() = default;

// Sets damaged_ besides logging. The flag stays set, so readIndexElements reports failure even if
// a nested call's result were lost on the way.
void mDruxReaderSequential::fail(int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    mDruxReaderDetail::errorLine(line, format, args);
    va_end(args);
    damaged_ = true;
}

bool mDruxReaderSequential::flagsAllowed() const
{
    // Both placements would read the index twice and list every section twice.
    if ((flags_ & mDruxIndexAtEnd) && (flags_ & mDruxIndexFirst))
    {
        DRUX_ERROR("the package claims its index both before and after its data");
        return false;
    }
    return true;
}

// Must run before any index is read, because the index parsers draw on these budgets. A package of
// 1000 bytes may file at most 1000 chunks and 1000 records in total, and its compressed index
// elements may decode to 294144 bytes together.
void mDruxReaderSequential::limitIndex(int64_t packageBytes)
{
    recordsLeft_ = packageBytes >= 0 ? packageBytes : mDruxReaderDetail::kMaxIndexRecordsOfUnknownSize;
    chunkRecordsLeft_ = recordsLeft_;
    decodedLeft_ = mDruxIndexDecodeLimit(packageBytes);
}

// Moves one unit from a budget to its counter. A budget of 1 admits one record, and the second
// marks the reader as damaged.
bool mDruxReaderSequential::take(int64_t& left, int64_t& taken, const char* overflow)
{
    if (left <= 0)
    {
        DRUX_FAIL("the index lists more %s", overflow);
        return false;
    }
    --left;
    ++taken;
    return true;
}

bool mDruxReaderSequential::takeRecord()
{
    return take(recordsLeft_, indexRecords_, "sections, entries and properties than the package has bytes");
}

// A chunk is charged to both budgets. The chunk budget is asked first, so when it is used up the
// general one is not touched.
bool mDruxReaderSequential::takeChunkRecord()
{
    return take(chunkRecordsLeft_, chunkRecords_, "chunks than the data area has bytes") && takeRecord();
}

// Serves an index at the front, where the size of the data area is known only after the index has
// been read. A negative size means unknown and passes. For an index at the end, locateIndex lowers
// the chunk budget beforehand instead.
bool mDruxReaderSequential::chunksFit(int64_t dataBytes)
{
    if (dataBytes < 0 || chunkRecords_ <= dataBytes)
        return true;
    DRUX_FAIL("the index lists %lld chunks for a data area of %lld bytes", static_cast<long long>(chunkRecords_),
              static_cast<long long>(dataBytes));
    return false;
}

// Expects exactly three records in this order: magic, version, flags. It fails without a log line,
// and the outputs are filled as they are read, so version may be set even when the result is
// false.
bool mDruxReaderSequential::readHeader(BMLReader& reader, int32_t& version, uint32_t& flags)
{
    if (reader.next() != BML_STRING || reader.id() != mDruxId::kMagic || reader.stringValue() != mString(mDruxMagic))
        return false;
    if (reader.next() != BML_INT32 || reader.id() != mDruxId::kVersion)
        return false;
    version = reader.int32Value();
    if (reader.next() != BML_INT32 || reader.id() != mDruxId::kFlags)
        return false;
    flags = uint32_t(reader.int32Value());
    return true;
}

namespace mDruxReaderDetail {

// Reads the pairs of a properties element up to its end; false when the stream ends first.
bool readPropertyPairs(BMLReader& reader, mDruxPropertyList& into)
{
    // A key is used up by the value that follows it. Two values in a row file just the first, a
    // later key replaces an unused one, and a key without a value files nothing.
    mString key;
    bool haveKey = false;
    for (;;)
    {
        const int type = reader.next();
        if (reader.truncated() || type == 0)
        {
            mPairSortUnique(into);
            // Type 0 stands both for the element's end record and for the end of the stream; only
            // the former means that the list is complete.
            return !reader.truncated() && !reader.reachedStreamEnd();
        }
        if (type == BML_STRING && reader.id() == mDruxId::kPropertyKey)
        {
            key = reader.stringValue();
            haveKey = true;
        }
        else if (type == BML_STRING && reader.id() == mDruxId::kPropertyValue && haveKey)
        {
            into.append({key, reader.stringValue()});
            haveKey = false;
        }
        else if (type == BML_ELEMENT)
            reader.skipElement();
    }
}

} // namespace mDruxReaderDetail

// Looks at the header and the properties without touching the index. A package without the flag,
// or with another record where the properties should be, still succeeds and adds no pairs.
bool mDruxReaderSequential::readProperties(mStream* stream, mDruxPackageInfo& out)
{
    if (!stream)
        return false;
    BMLReader reader(stream, BMLReader::Reference::Share);
    if (!readHeader(reader, out.version, out.flags))
        return false;
    if (!(out.flags & mDruxHasProperties))
        return true;
    if (!mDruxReaderDetail::isElement(reader, reader.next(), mDruxId::kPropertiesElement))
        return true;
    return mDruxReaderDetail::readPropertyPairs(reader, out.properties);
}

// Takes over the caller's reference to the stream on success only. When the result is null the
// caller still owns it and must release it.
mDruxReaderSequential* mDruxReaderSequential::open(mStream* stream)
{
    mDruxReaderSequential* reader = openShared(stream);
    if (reader)
        stream->release();
    return reader;
}

mDruxReaderSequential* mDruxReaderSequential::openShared(mStream* stream)
{
    if (!stream)
        return nullptr;
    try
    {
        // The local reference destroys a half-opened reader on each early return and on an
        // exception; detach passes it to the caller once everything has succeeded.
        auto reader = mRef<mDruxReaderSequential>::adopt(new mDruxReaderSequential(stream));
        if (!readHeader(*reader->bml_, reader->version_, reader->flags_) || !reader->flagsAllowed())
            return nullptr;
        // A stream that cannot seek has size -1. The index then gets the fixed record allowance,
        // and the chunk count is not compared with the data area.
        auto* seekable = dynamic_cast<mSeekableStream*>(stream);
        const int64_t size = seekable ? seekable->size() : -1;
        reader->limitIndex(size);
        if (!reader->readFront())
            return nullptr;
        // After readFront the stream stands behind the index, so the bytes from here to the end
        // are the data area.
        if ((reader->flags_ & mDruxIndexFirst) && size >= 0 && !reader->chunksFit(size - seekable->tell()))
            return nullptr;
        return reader.detach();
    }
    catch (const std::bad_alloc&)
    {
        DRUX_ERROR("out of memory while opening a package");
        return nullptr;
    }
}

// Returns a record that was put back, or reads the next one and notes where it began. A pending
// record needs no new parsing, because bml_ still holds its id and value.
int mDruxReaderSequential::peekRecord()
{
    if (pendingRecord_ >= 0)
    {
        const int type = pendingRecord_;
        pendingRecord_ = -1;
        return type;
    }
    auto* seekable = dynamic_cast<mSeekableStream*>(stream_);
    // Taken before next, so that it marks the first byte of the record and putBack can return
    // there.
    peekPosition_ = seekable ? seekable->tell() : -1;
    return bml_->next();
}

// Undoes one peekRecord. A seekable stream returns to the start of the record and it is parsed
// afresh; otherwise its type is kept and the parser stays on it. There is room for one record, so
// nothing else may be read from bml_ before the next peekRecord.
void mDruxReaderSequential::putBack(int type)
{
    auto* seekable = dynamic_cast<mSeekableStream*>(stream_);
    if (seekable && peekPosition_ >= 0 && seekable->seek(peekPosition_, mSeekableStream::kFromStart) == peekPosition_)
    {
        bml_->restart();
        return;
    }
    pendingRecord_ = type;
}

bool mDruxReaderSequential::readFront()
{
    if (flags_ & mDruxHasProperties)
    {
        const int type = peekRecord();
        // The flag does not guarantee the element. Any other record is put back, since it may open
        // the index or the first chunk.
        if (mDruxReaderDetail::isElement(*bml_, type, mDruxId::kPropertiesElement))
        {
            if (!mDruxReaderDetail::readPropertyPairs(*bml_, properties_))
            {
                DRUX_FAIL("the package properties are cut short");
                return false;
            }
        }
        else
            putBack(type);
    }
    // The properties come before the index in the stream, so this step has to follow them.
    if (flags_ & mDruxIndexFirst)
        return readIndexElements(*bml_);
    return true;
}

// Reads the elements in the fixed order section list, chunk index, entry index. The list must come
// first because chunks and entries name their section by number, and a section not yet filed could
// not be found. It serves both the package's own parser and a parser over an index loaded into
// memory.
bool mDruxReaderSequential::readIndexElements(BMLReader& reader)
{
    // Only the package's own parser has a put-back mechanism; a parser over memory carries an
    // unexpected record in readAhead instead.
    const bool front = &reader == bml_.get();
    struct Element
    {
        int32_t id;
        bool present;
    };
    const Element elements[] = {
        {mDruxId::kSectionList, true},
        {mDruxId::kChunkIndex, (flags_ & mDruxChunkIndex) != 0},
        {mDruxId::kEntryIndex, (flags_ & mDruxEntryIndex) != 0},
    };
    // A record read ahead that did not open the element expected may open the next one: a missing
    // chunk index must not lose the entry index behind it.
    int readAhead = -1;
    for (const Element& element : elements)
    {
        if (!element.present)
            continue;
        int type = readAhead;
        readAhead = -1;
        // A record put back in the previous round comes out of peekRecord again, so readAhead
        // stays at -1 for the front parser.
        if (front)
            type = peekRecord();
        else if (type < 0)
            type = reader.next();
        if (!mDruxReaderDetail::isElement(reader, type, element.id))
        {
            if (front)
                putBack(type);
            else
                readAhead = type;
            continue;
        }
        if (!readIndex(reader, 0))
            return false;
        // By now the whole list is in place, including parts that were nested in compressed
        // elements, so each section can have its block size and window budget filled in.
        if (element.id == mDruxId::kSectionList)
            for (auto& section : sections_)
                parseFormatData(*section);
    }
    return !damaged_;
}

// Handles the content of one index element. Records are either nested elements, passed to the
// parser for their id, or the parts of a compressed form, whose decoded content runs through this
// same method one level deeper. Method, raw length and window budget must come before the payload,
// because it is decoded the moment it is met.
bool mDruxReaderSequential::readIndex(BMLReader& reader, int depth)
{
    // The element in the package is depth 0 and decoded content may reach depth 4; a payload
    // inside that would be depth 5 and fails.
    if (depth > mDruxReaderDetail::kMaxIndexDepth)
    {
        DRUX_FAIL("compressed index elements nest too deeply");
        return false;
    }
    mString method;
    int64_t rawLength = -1;
    int32_t windowBudget = 0;
    // The content of a decoded element ends with its buffer; an element in the package ends with
    // its end record.
    const bool decodedContent = depth > 0;
    for (;;)
    {
        const int type = reader.next();
        if (reader.truncated())
        {
            DRUX_FAIL("the package index is cut short");
            return false;
        }
        if (type == 0)
        {
            if (reader.reachedStreamEnd() && !decodedContent)
            {
                DRUX_FAIL("the package index ends without closing an element");
                return false;
            }
            return true;
        }
        const int32_t id = reader.id();
        // The nested id decides alone which parser runs, whatever element encloses it, so a
        // decoded payload is treated like plain content.
        if (type == BML_ELEMENT)
        {
            bool ok = true;
            if (id == mDruxId::kSectionList)
                ok = readSectionRecord(reader);
            else if (id == mDruxId::kChunkIndex)
                ok = readChunkIndex(reader);
            else if (id == mDruxId::kEntryIndex)
                ok = readEntryIndex(reader);
            else
                reader.skipElement();
            if (!ok || damaged_)
                return false;
        }
        else if (type == BML_STRING && id == mDruxId::kIndexMethod)
            method = reader.stringValue();
        else if (reader.isInteger() && id == mDruxId::kIndexRawLength)
            rawLength = reader.integerValue();
        else if (type == BML_INT32 && id == mDruxId::kIndexWindowBudget)
            windowBudget = reader.int32Value();
        else if (type == BML_BLOB && id == mDruxId::kIndexPayload)
        {
            const mDruxCodec codec = mDruxCodecForMethod(method);
            // An unknown method contributes nothing; its payload is skipped.
            if (codec == mDruxCodec::Stored)
                continue;
            if (rawLength < 0)
            {
                DRUX_FAIL("a compressed index element has no length");
                return false;
            }
            // The claim is deducted before decoding, so nested and later elements share one total.
            // With 1000 bytes left, an element that claims 600 leaves 400 for everything inside it
            // and after it.
            if (uint64_t(rawLength) > decodedLeft_)
            {
                DRUX_FAIL("a compressed index element claims %lld bytes, more than the index of a package this "
                          "size may decode to",
                          static_cast<long long>(rawLength));
                return false;
            }
            decodedLeft_ -= uint64_t(rawLength);
            indexBytesDecoded_ += uint64_t(rawLength);
            std::vector<unsigned char> content;
            if (!decodeBlob(reader, uint64_t(rawLength), method, windowBudget, content))
            {
                damaged_ = true;
                return false;
            }
            auto memory = new mSimpleMemoryStream(static_cast<const void*>(content.data()), int64_t(content.size()));
            // The parser adopts the memory stream, so nothing here releases it. content is
            // declared earlier in the same block and therefore outlives the parser.
            BMLReader inner(memory, BMLReader::Reference::Adopt);
            if (!readIndex(inner, depth + 1))
                return false;
        }
    }
}

// Parses one section up to its end record and files it only when complete, so a record that is cut
// short leaves no partial section behind.
bool mDruxReaderSequential::readSectionRecord(BMLReader& reader)
{
    if (!takeRecord())
        return false;
    auto section = std::make_unique<DruxSectionInfo>();
    // The number is the section's place in the list, counted from 0 over all parts of the list. It
    // is what chunk and entry records refer to.
    section->number = int64_t(sections_.size());
    mString key;
    bool haveKey = false;
    for (;;)
    {
        const int type = reader.next();
        if (reader.truncated() || (type == 0 && reader.reachedStreamEnd()))
        {
            DRUX_FAIL("a section record is cut short");
            return false;
        }
        if (type == 0)
            break;
        // Name and method may each come as a string or as a number. The record type decides which
        // field is filled, so the id alone is not enough to tell them apart.
        const int32_t id = reader.id();
        if (type == BML_ELEMENT)
            reader.skipElement();
        else if (id == mDruxId::kSectionName && type == BML_STRING)
            section->name = reader.stringValue();
        else if (id == mDruxId::kSectionName && type == BML_INT32)
            section->numberedId = reader.int32Value();
        else if (id == mDruxId::kSectionFlags && type == BML_INT32)
            section->flags = uint32_t(reader.int32Value());
        else if (id == mDruxId::kSectionMethod && type == BML_STRING)
            section->method = reader.stringValue();
        else if (id == mDruxId::kSectionMethod && type == BML_INT32)
            section->methodNumber = reader.int32Value();
        else if (id == mDruxId::kSectionFormatData && type == BML_BLOB)
        {
            // The limit is tested on the claimed length, before a byte of the blob is read.
            if (reader.blobLength() > mDruxMaxFormatData)
            {
                DRUX_FAIL("a section's format data is larger than %u bytes", mDruxMaxFormatData);
                return false;
            }
            if (!mDruxReaderDetail::readWholeBlob(reader, section->formatData))
            {
                DRUX_FAIL("a section's format data is cut short");
                return false;
            }
        }
        else if (id == mDruxId::kSectionChunkCount && reader.isInteger())
            section->chunkCount = reader.integerValue();
        else if (id == mDruxId::kSectionStoredBytes && reader.isInteger())
            section->storedBytes = reader.integerValue();
        else if (id == mDruxId::kSectionLargestStamp && type == BML_DOUBLE)
            section->largestStamp = reader.doubleValue();
        else if (id == mDruxId::kPropertyKey && type == BML_STRING)
        {
            key = reader.stringValue();
            haveKey = true;
        }
        else if (id == mDruxId::kPropertyValue && type == BML_STRING && haveKey)
        {
            // Each property costs a record of its own: a section with three properties takes four
            // from the budget.
            if (!takeRecord())
                return false;
            section->properties.append({key, reader.stringValue()});
            haveKey = false;
        }
    }
    mPairSortUnique(section->properties);
    // Needs both a known codec and a clear raw flag. Method "lz4" with flags 1 is compressed,
    // while flags 3 include the raw bit and make it uncompressed. An unknown method also counts as
    // uncompressed.
    section->compressed = !(section->flags & mDruxSectionRaw) && mDruxCodecForMethod(section->method) != mDruxCodec::Stored;
    sections_.push_back(std::move(section));
    return true;
}

// Runs as a small state machine: a section record switches the target, an offset delta opens a
// chunk, and the stamp and length that follow fill it in. Until a section record arrives, chunks
// go to section 0. The running offset is shared by all sections, so deltas of 0, 500 and 300 give
// the offsets 0, 500 and 800 even if the section changes in between.
bool mDruxReaderSequential::readChunkIndex(BMLReader& reader)
{
    DruxSectionInfo* current = mutableSection(0);
    int64_t offset = 0;
    DruxChunkInfo* last = nullptr;
    for (;;)
    {
        const int type = reader.next();
        if (reader.truncated() || (type == 0 && reader.reachedStreamEnd()))
        {
            DRUX_FAIL("the chunk index is cut short");
            return false;
        }
        if (type == 0)
            return true;
        const int32_t id = reader.id();
        if (type == BML_ELEMENT)
            reader.skipElement();
        else if (id == mDruxId::kChunkIndexSection && reader.isInteger())
        {
            if (DruxSectionInfo* named = mutableSection(reader.integerValue()))
                current = named;
        }
        else if (id == mDruxId::kChunkIndexOffsetDelta && reader.isInteger())
        {
            const int64_t delta = reader.integerValue();
            // Tested before the addition. From offset 500 a delta of -500 returns to the start of
            // the data, while -600 fails.
            if ((delta < 0 && offset < -delta) || (delta > 0 && offset > INT64_MAX - delta))
            {
                DRUX_FAIL("a chunk offset lies outside the package");
                return false;
            }
            offset += delta;
            // last points into the section's chunk vector, which a push_back may move. It is
            // therefore cleared at each delta and set again after the append, and stamps or
            // lengths with no chunk open are ignored.
            last = nullptr;
            // Without a section there is nothing to file or to charge, but the offset has already
            // moved on, so later deltas keep their meaning.
            if (current && !takeChunkRecord())
                return false;
            if (current)
            {
                DruxChunkInfo chunk;
                chunk.section = current->number;
                chunk.offset = offset;
                current->chunks.push_back(chunk);
                last = &current->chunks.back();
            }
        }
        else if (id == mDruxId::kChunkIndexStamp && type == BML_DOUBLE && last)
            last->firstStamp = reader.doubleValue();
        else if (id == mDruxId::kChunkIndexLength && reader.isInteger() && last)
        {
            // A length of 0 passes and keeps its meaning of unknown; chunkLengthLocked then learns
            // the real one from the chunk header.
            last->length = reader.integerValue();
            if (last->length < 0 || uint64_t(last->length) > mDruxMaxDecodedLength)
            {
                DRUX_FAIL("a chunk claims %lld bytes", static_cast<long long>(last->length));
                return false;
            }
        }
    }
}

// An entry builds up over several records: the start chunk opens it, offset and size fill it, and
// the name completes and files it. Properties after the name belong to that entry. The records 3 =
// 2, 4 = 100, 5 = 50, 6 = "a" thus file an entry "a" of 50 bytes, at offset 100 counted from the
// start of chunk 2.
bool mDruxReaderSequential::readEntryIndex(BMLReader& reader)
{
    DruxSectionInfo* current = mutableSection(0);
    std::unique_ptr<DruxSegmentInfo> pending;
    DruxSegmentInfo* lastNamed = nullptr;
    mString key;
    bool haveKey = false;
    // Names and properties are appended as listed and sorted once the element is read: inserting
    // each in order would cost a move of every later one.
    std::vector<DruxSectionInfo*> filledSections;
    auto sortLastNamed = [&] {
        if (lastNamed)
            mPairSortUnique(lastNamed->properties);
    };
    // Each return from the loop passes through here, failures included, so the lists are left in
    // order. A section is noted once for each entry filed in it, so duplicates are removed first
    // and each list is sorted just once.
    auto finish = [&](bool complete) {
        sortLastNamed();
        std::sort(filledSections.begin(), filledSections.end());
        filledSections.erase(std::unique(filledSections.begin(), filledSections.end()), filledSections.end());
        for (DruxSectionInfo* section : filledSections)
            mPairSortUnique(section->entries);
        return complete;
    };
    // Charges the record budget and replaces pending. A second start chunk that arrives before any
    // name therefore discards the entry begun by the first.
    auto openEntry = [&](bool noStartChunk) -> DruxSegmentInfo* {
        if (!takeRecord())
            return nullptr;
        pending = std::make_unique<DruxSegmentInfo>();
        pending->noStartChunk = noStartChunk;
        pending->section = current ? current->number : 0;
        return pending.get();
    };
    for (;;)
    {
        const int type = reader.next();
        if (reader.truncated() || (type == 0 && reader.reachedStreamEnd()))
        {
            DRUX_FAIL("the entry index is cut short");
            return finish(false);
        }
        if (type == 0)
            return finish(true);
        const int32_t id = reader.id();
        if (type == BML_ELEMENT)
        {
            reader.skipElement();
            continue;
        }
        const bool integer = reader.isInteger();
        const int64_t value = integer ? reader.integerValue() : 0;
        if (integer && (id == mDruxId::kEntryStartChunk || id == mDruxId::kEntryOffset || id == mDruxId::kEntrySize) &&
            (value < 0 || value > mDruxReaderDetail::kMaxEntryValue))
        {
            DRUX_FAIL("an entry holds the value %lld", static_cast<long long>(value));
            return finish(false);
        }
        const bool startsEntry = id == mDruxId::kEntryStartChunk && integer;
        const bool fillsEntry = ((id == mDruxId::kEntryOffset || id == mDruxId::kEntrySize) && integer) ||
                                (id == mDruxId::kEntryName && type == BML_STRING);
        DruxSegmentInfo* entry = pending.get();
        // Records before a name with no start chunk of their own open an entry without one.
        if (startsEntry || (fillsEntry && !entry))
        {
            // For an entry opened by an offset, size or name, noStartChunk is set and startChunk
            // keeps its default of 0.
            entry = openEntry(!startsEntry);
            if (!entry)
                return finish(false);
        }

        if (id == mDruxId::kEntrySection && integer)
        {
            if (DruxSectionInfo* named = mutableSection(value))
                current = named;
        }
        else if (id == mDruxId::kEntryStartChunk && integer)
            entry->startChunk = value;
        else if (id == mDruxId::kEntryOffset && integer)
            entry->offset = value;
        else if (id == mDruxId::kEntrySize && integer)
            entry->size = value;
        else if (id == mDruxId::kEntryName && type == BML_STRING)
        {
            entry->name = reader.stringValue();
            // A new name closes the property list of the entry before it, so that list is put in
            // order before lastNamed moves on.
            sortLastNamed();
            lastNamed = nullptr;
            if (current)
            {
                // Set again because a section record may have come after the entry was opened; the
                // section in force at the name is the one that counts.
                entry->section = current->number;
                lastNamed = entry;
                // Moving the unique_ptr does not move the record, so entry and lastNamed stay
                // valid after this line.
                current->ownedEntries.push_back(std::move(pending));
                current->entries.append({lastNamed->name, lastNamed});
                filledSections.push_back(current);
            }
            pending.reset();
        }
        else if (id == mDruxId::kPropertyKey && type == BML_STRING)
        {
            key = reader.stringValue();
            haveKey = true;
        }
        else if (id == mDruxId::kPropertyValue && type == BML_STRING && haveKey)
        {
            // A value with no named entry before it is dropped and costs nothing from the budget,
            // but its key is used up all the same.
            if (lastNamed)
            {
                if (!takeRecord())
                    return finish(false);
                lastNamed->properties.append({key, reader.stringValue()});
            }
            haveKey = false;
        }
    }
}

void mDruxReaderSequential::parseFormatData(DruxSectionInfo& section)
{
    if (section.formatData.empty())
        return;
    auto memory = new mSimpleMemoryStream(static_cast<const void*>(section.formatData.data()),
                                          int64_t(section.formatData.size()));
    BMLReader format(memory, BMLReader::Reference::Adopt);
    // Type 0 marks the end of the data and stops the loop. Records other than the two below are
    // passed over.
    while (int type = format.next())
    {
        // A negative block size becomes 0, which adds nothing when the cache limit is worked out
        // at opening.
        if (type == BML_INT32 && format.id() == mDruxId::kFormatBlockSize)
            section.blockSize = std::max(0, format.int32Value());
        else if (type == BML_INT32 && format.id() == mDruxId::kFormatWindowBudget)
            section.windowBudget = format.int32Value();
        else if (type == BML_ELEMENT)
            format.skipElement();
    }
}

// Measures the stream behind the given parser. For a nested index element that is the decoded
// parent element, not the package. -1 means the size or position cannot be told, and a position
// past the end counts as 0.
int64_t mDruxReaderSequential::bytesLeft(BMLReader& reader)
{
    auto* seekable = dynamic_cast<mSeekableStream*>(reader.stream());
    if (!seekable)
        return -1;
    const int64_t size = seekable->size();
    const int64_t at = seekable->tell();
    return (size < 0 || at < 0) ? -1 : std::max<int64_t>(0, size - at);
}

// Decodes the payload that the parser stands on, both for index elements and for chunks read in
// sequence. The tests that cost nothing come first: the payload must fit the stream and the claim
// must be plausible before any of it is read into memory.
bool mDruxReaderSequential::decodeBlob(BMLReader& reader, uint64_t rawLength, const mString& method,
                                       int32_t windowBudget, std::vector<unsigned char>& out)
{
    const mDruxCodec codec = mDruxCodecForMethod(method);
    if (codec == mDruxCodec::Stored)
        return false;
    const uint64_t payloadLength = reader.blobLength() - reader.blobRead();
    const int64_t left = bytesLeft(reader);
    // With an unknown stream size this test is skipped, and a payload that is too short shows up
    // as a failed read in readWholeBlob.
    if (left >= 0 && payloadLength > uint64_t(left))
    {
        DRUX_ERROR("a payload of %llu bytes runs past the end of the package",
                   static_cast<unsigned long long>(payloadLength));
        return false;
    }
    if (!mDruxRawLengthPlausible(codec, payloadLength, rawLength))
    {
        DRUX_ERROR("a payload of %llu bytes cannot decode to %llu bytes",
                   static_cast<unsigned long long>(payloadLength), static_cast<unsigned long long>(rawLength));
        return false;
    }
    std::vector<unsigned char> payload;
    if (!mDruxReaderDetail::readWholeBlob(reader, payload))
    {
        DRUX_ERROR("a payload is cut short");
        return false;
    }
    return decodePayload(payload, rawLength, method, windowBudget, out);
}

bool mDruxReaderSequential::decodePayload(const std::vector<unsigned char>& payload, uint64_t rawLength,
                                          const mString& method, int32_t windowBudget, std::vector<unsigned char>& out)
{
    const mDruxCodec codec = mDruxCodecForMethod(method);
    if (codec == mDruxCodec::Stored)
        return false;
    mString error;
    // Every exception ends here as an ordinary false, including running out of memory for the
    // output. The index parser and loadBlock thus see one kind of decoding failure.
    try
    {
        if (!mDruxDecode(codec, payload.data(), payload.size(), windowBudget, rawLength, out, error))
        {
            DRUX_ERROR("cannot decode a \"%s\" payload: %s", method.c_str(), error.c_str());
            return false;
        }
    }
    catch (...)
    {
        DRUX_ERROR("cannot decode a \"%s\" payload", method.c_str());
        return false;
    }
    return true;
}

// Can be const and still hand out a mutable section, because the constness of the vector does not
// reach through its unique_ptr elements. The section lookups rely on the range check here, so an
// unknown number gives null.
DruxSectionInfo* mDruxReaderSequential::mutableSection(int64_t section) const
{
    return (section >= 0 && section < int64_t(sections_.size())) ? sections_[size_t(section)].get() : nullptr;
}

const DruxSectionInfo* mDruxReaderSequential::sectionAt(int64_t section) const { return mutableSection(section); }

// A missing key and a key with an empty value give the same result.
mString mDruxReaderSequential::property(const mString& key) const
{
    const mString* value = mPairFind(properties_, key);
    return value ? *value : mString();
}

int64_t mDruxReaderSequential::entryCount(int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    return s ? int64_t(s->entries.count()) : 0;
}

// The index counts through the ordered list that readEntryIndex leaves behind, not through the
// order in which the package lists its entries.
const DruxSegmentInfo* mDruxReaderSequential::entryAt(int64_t index, int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    return (s && index >= 0 && uint64_t(index) < s->entries.count()) ? s->entries.at(uint64_t(index)).second : nullptr;
}

// The list stores pointers, so the lookup yields a pointer to a pointer. The record it leads to is
// owned by the section and lives as long as the reader does.
const DruxSegmentInfo* mDruxReaderSequential::findEntry(const mString& name, int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    if (!s)
        return nullptr;
    DruxSegmentInfo* const* found = mPairFind(s->entries, name);
    return found ? *found : nullptr;
}

mString mDruxReaderSequential::entryProperty(const DruxSegmentInfo* entry, const mString& key) const
{
    const mString* value = entry ? mPairFind(entry->properties, key) : nullptr;
    return value ? *value : mString();
}

int64_t mDruxReaderSequential::entryPropertyCount(const DruxSegmentInfo* entry) const
{
    return entry ? int64_t(entry->properties.count()) : 0;
}

mString mDruxReaderSequential::entryPropertyKey(const DruxSegmentInfo* entry, int64_t index) const
{
    return (entry && index >= 0) ? entry->properties.at(uint64_t(index)).first : mString();
}

mString mDruxReaderSequential::entryPropertyValue(const DruxSegmentInfo* entry, int64_t index) const
{
    return (entry && index >= 0) ? entry->properties.at(uint64_t(index)).second : mString();
}

mString mDruxReaderSequential::sectionProperty(const mString& key, int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    const mString* value = s ? mPairFind(s->properties, key) : nullptr;
    return value ? *value : mString();
}

int64_t mDruxReaderSequential::sectionPropertyCount(int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    return s ? int64_t(s->properties.count()) : 0;
}

mString mDruxReaderSequential::sectionPropertyKey(int64_t index, int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    return (s && index >= 0) ? s->properties.at(uint64_t(index)).first : mString();
}

mString mDruxReaderSequential::sectionPropertyValue(int64_t index, int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    return (s && index >= 0) ? s->properties.at(uint64_t(index)).second : mString();
}

int64_t mDruxReaderSequential::chunkCount(int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    return s ? int64_t(s->chunks.size()) : 0;
}

const DruxChunkInfo* mDruxReaderSequential::chunkAt(int64_t index, int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    return (s && index >= 0 && size_t(index) < s->chunks.size()) ? &s->chunks[size_t(index)] : nullptr;
}

// Gives the caller a fresh parser over the same bytes that parseFormatData has read, for records
// it passed over. Null means an unknown section or one without format data.
std::unique_ptr<BMLReader> mDruxReaderSequential::openFormatData(int64_t section) const
{
    const DruxSectionInfo* s = sectionAt(section);
    if (!s || s->formatData.empty())
        return nullptr;
    auto memory = new mSimpleMemoryStream(static_cast<const void*>(s->formatData.data()), int64_t(s->formatData.size()));
    return std::make_unique<BMLReader>(memory, BMLReader::Reference::Adopt);
}

// Collects records until the payload blob and stops there with the blob still unread, so the
// caller can fetch it or note its position. A false result has two meanings: with failed set the
// header is damaged, without it there is simply no further chunk here.
bool mDruxReaderSequential::readChunkHeader(BMLReader& reader, ChunkHeader& header, bool& failed)
{
    header = ChunkHeader();
    failed = false;
    for (;;)
    {
        // The record that ended the front matter may have been put back and is then the first of
        // the first chunk. Calling next directly on the package's parser would lose it.
        const int type = &reader == bml_.get() ? peekRecord() : reader.next();
        if (reader.truncated())
        {
            failed = true;
            return false;
        }
        // Chunk headers consist of plain records, so an element, such as the start of an index
        // behind the data, ends the run of chunks.
        if (type == 0 || type == BML_ELEMENT)
            return false;
        const int32_t id = reader.id();
        if (id == mDruxId::kChunkSection && type == BML_INT32)
            header.section = reader.int32Value();
        else if (id == mDruxId::kChunkFlags && type == BML_INT32)
            header.flags = uint32_t(reader.int32Value());
        else if (id == mDruxId::kChunkFirstStamp && type == BML_DOUBLE)
            header.firstStamp = reader.doubleValue();
        else if (id == mDruxId::kChunkSecondStamp && type == BML_DOUBLE)
            header.secondStamp = reader.doubleValue();
        else if (id == mDruxId::kChunkRawLength && reader.isInteger())
        {
            header.rawLength = reader.integerValue();
            if (header.rawLength < 0 || uint64_t(header.rawLength) > mDruxMaxDecodedLength)
            {
                failed = true;
                return false;
            }
            // A raw length of 0 is treated as absent; the payload's own length then takes its
            // place.
            header.hasRawLength = header.rawLength > 0;
        }
        else if (id == mDruxId::kChunkPayload && type == BML_BLOB)
        {
            header.payloadLength = reader.blobLength();
            if (!header.hasRawLength)
                header.rawLength = int64_t(std::min<uint64_t>(header.payloadLength, INT64_MAX));
            return true;
        }
    }
}

int64_t mDruxReaderSequential::nextChunk()
{
    mMutexLock lock(lock_);
    if (atEnd_)
        return 0;
    // Drops what was decoded for the previous chunk, so its data has to be fetched before moving
    // on.
    decoded_.clear();
    currentDecoded_ = false;
    decodedPosition_ = 0;
    bool failed = false;
    if (!readChunkHeader(*bml_, current_, failed))
    {
        if (failed)
            DRUX_ERROR("a chunk header is damaged");
        // A damaged header ends the sequence just as the real end does. Later calls return at once
        // until a move to another chunk clears the flag.
        atEnd_ = true;
        return 0;
    }
    return current_.section;
}

// A compressed chunk is decoded whole at the first call and handed out from memory, while other
// data comes straight from the stream. With 10 decoded bytes, successive requests for 4 return 4,
// 4, 2 and then 0.
int64_t mDruxReaderSequential::readChunkData(void* buffer, uint64_t n)
{
    mMutexLock lock(lock_);
    if (atEnd_)
        return 0;
    const DruxSectionInfo* section = sectionAt(current_.section);
    if (section && section->compressed && current_.hasRawLength)
    {
        if (!currentDecoded_)
        {
            // Set before the attempt, because the blob can be read from the stream just once.
            // After a failure decoded_ is empty and further calls return 0 instead of trying
            // again.
            currentDecoded_ = true;
            try
            {
                if (!decodeBlob(*bml_, uint64_t(current_.rawLength), section->method, section->windowBudget, decoded_))
                    decoded_.clear();
            }
            catch (const std::bad_alloc&)
            {
                DRUX_ERROR("out of memory while decoding a chunk");
                decoded_.clear();
            }
        }
        const uint64_t take = std::min<uint64_t>(n, decoded_.size() - decodedPosition_);
        if (take > 0)
            std::memcpy(buffer, decoded_.data() + decodedPosition_, size_t(take));
        decodedPosition_ += take;
        return int64_t(take);
    }
    const int64_t got = bml_->readBlob(buffer, n);
    if (bml_->truncated())
        DRUX_ERROR("a chunk's payload is cut short");
    return got;
}

// ---- mDruxReader ----------------------------------------------------------------------------

mDruxReader::mDruxReader(mSeekableStream* stream, int64_t cacheLimit)
    : mDruxReaderSequential(stream), seekable_(stream), cacheLimit_(cacheLimit)
{
}

mDruxReader::~mDruxReader() = default;

// Takes over the caller's stream reference on success and leaves it with the caller on failure,
// like the sequential reader's open.
mDruxReader* mDruxReader::open(mSeekableStream* stream, int64_t cacheLimit)
{
    mDruxReader* reader = openShared(stream, cacheLimit);
    if (reader)
        stream->release();
    return reader;
}

// Goes through the same first steps as the sequential reader but on an object of this class. It
// then fixes the bounds of the data area, reads an index at the end if there is one, settles the
// cache limit and returns to the first chunk.
mDruxReader* mDruxReader::openShared(mSeekableStream* stream, int64_t cacheLimit)
{
    if (!stream)
        return nullptr;
    try
    {
        auto reader = mRef<mDruxReader>::adopt(new mDruxReader(stream, cacheLimit));
        mDruxReader& r = *reader;
        if (!readHeader(*r.bml_, r.version_, r.flags_) || !r.flagsAllowed())
            return nullptr;
        r.streamSize_ = stream->size();
        r.limitIndex(r.streamSize_);
        if (!r.readFront())
            return nullptr;
        // Chunk offsets in the index count from this position. dataEnd_ is the end of the stream
        // for now, and locateIndex pulls it back to where a trailing index starts.
        r.dataStart_ = stream->tell();
        r.dataEnd_ = r.streamSize_;
        if ((r.flags_ & mDruxIndexFirst) && !r.chunksFit(r.dataEnd_ - r.dataStart_))
            return nullptr;
        if ((r.flags_ & mDruxIndexAtEnd) && !r.locateIndex())
            return nullptr;
        // The result leaves room for two blocks of the largest declared size, up to
        // kMaxCacheLimitFromFormat. A caller's own limit above that value stands.
        int64_t limit = std::max(cacheLimit, kMinimumCacheLimit);
        // Block sizes come from the package: they raise the limit only so far.
        for (const auto& section : r.sections_)
            limit = std::max(limit, std::min(2 * section->blockSize, kMaxCacheLimitFromFormat));
        r.cacheLimit_ = limit;
        // Sequential reading starts at the data area.
        if (stream->seek(r.dataStart_, mSeekableStream::kFromStart) != r.dataStart_)
            return nullptr;
        // Reading the index may have moved the stream and left a record pending; both belong to
        // the old position and must not reach the first nextChunk.
        r.bml_->restart();
        r.pendingRecord_ = -1;
        return reader.detach();
    }
    catch (const std::bad_alloc&)
    {
        DRUX_ERROR("out of memory while opening a package");
        return nullptr;
    }
}

// Finds the index through the last 8 bytes: 4 for its length, then 4 for the magic. In a package
// of 1000 bytes with an index of 100, the index starts at 1000 - 8 - 100 = 892, and that is also
// where the data area ends.
bool mDruxReader::locateIndex()
{
    // Too few bytes for a trailer is not an error; the package opens without sections.
    if (streamSize_ - dataStart_ < mDruxTrailerSize)
        return true;
    unsigned char trailer[mDruxTrailerSize];
    if (seekable_->seek(streamSize_ - mDruxTrailerSize, mSeekableStream::kFromStart) != streamSize_ - mDruxTrailerSize ||
        mReadFully(seekable_, trailer, sizeof trailer) != int64_t(sizeof trailer))
    {
        DRUX_FAIL("cannot read the package trailer");
        return false;
    }
    uint32_t indexLength = 0;
    uint32_t magic = 0;
    // Both numbers are stored with the lowest byte first, so the loop goes from the highest byte
    // down. The bytes 44 01 00 00 (hex) give 0x144 = 324.
    for (int k = 3; k >= 0; --k)
    {
        indexLength = (indexLength << 8) | trailer[k];
        magic = (magic << 8) | trailer[4 + k];
    }
    // Without the magic the package has no usable index: it opens without sections.
    if (magic != mDruxTrailerMagic)
        return true;
    const int64_t indexStart = streamSize_ - mDruxTrailerSize - int64_t(indexLength);
    // Also bounds the buffer below: the length comes from the package, but past this point it
    // cannot exceed what lies between the front matter and the trailer.
    if (indexStart < dataStart_)
    {
        DRUX_FAIL("the package index (%u bytes) does not fit the package", indexLength);
        return false;
    }
    std::vector<unsigned char> index(indexLength);
    if (seekable_->seek(indexStart, mSeekableStream::kFromStart) != indexStart ||
        mReadFully(seekable_, index.data(), indexLength) != int64_t(indexLength))
    {
        DRUX_FAIL("cannot read the package index");
        return false;
    }
    dataEnd_ = indexStart;
    // The size of the data area is known before the index is parsed, so the budget stops a surplus
    // of chunks while they are being listed, without a later chunksFit.
    chunkRecordsLeft_ = std::min(chunkRecordsLeft_, dataEnd_ - dataStart_);
    bml_->restart();
    auto memory = new mSimpleMemoryStream(static_cast<const void*>(index.data()), int64_t(index.size()));
    BMLReader reader(memory, BMLReader::Reference::Adopt);
    return readIndexElements(reader);
}

// Places sequential reading so that the next nextChunk starts at the given chunk. An unknown
// section changes nothing, while an index outside the section's chunks puts the reader into its
// end state.
void mDruxReader::seekToChunk(int64_t chunkIndex, int64_t section)
{
    mMutexLock lock(lock_);
    int64_t target;
    // The first chunk of section 0 is taken to be the start of the data, which works even for a
    // package without a chunk index.
    if (chunkIndex == 0 && section == 0)
        target = dataStart_;
    else
    {
        const DruxSectionInfo* s = sectionAt(section);
        if (!s)
            return;
        if (chunkIndex < 0 || size_t(chunkIndex) >= s->chunks.size())
        {
            atEnd_ = true;
            return;
        }
        target = dataStart_ + s->chunks[size_t(chunkIndex)].offset;
    }
    const bool moved = seekable_->seek(target, mSeekableStream::kFromStart) == target;
    // The parser's state and any pending record belong to the old position, so both are dropped
    // even if the move failed.
    bml_->restart();
    pendingRecord_ = -1;
    atEnd_ = !moved;
    if (!moved)
        DRUX_ERROR("cannot move to a chunk at %lld", static_cast<long long>(target));
}

// Learns a chunk's flags, length and payload position, and checks them against the index and the
// data area. The caller must hold the lock. It leaves prefix_, prefixStart_ and payloadStart_
// describing this chunk, and readPayload depends on them, so no other header may be loaded in
// between. It also moves the shared stream, which loses the place of sequential reading.
bool mDruxReader::loadChunkHeader(DruxChunkInfo& chunk, const DruxSectionInfo& section, ChunkHeader& header)
{
    const int64_t target = dataStart_ + chunk.offset;
    if (chunk.offset < 0 || target >= dataEnd_ || seekable_->seek(target, mSeekableStream::kFromStart) != target)
    {
        DRUX_ERROR("chunk at %lld of section %lld lies outside the package", static_cast<long long>(chunk.offset),
                   static_cast<long long>(section.number));
        return false;
    }
    bml_->restart();
    pendingRecord_ = -1;
    atEnd_ = false;
    // A chunk header is a few records: one read takes it, and it is parsed from memory.
    const int64_t prefixLength = std::min<int64_t>(kHeaderPrefix, dataEnd_ - target);
    // Near the end of the data area the prefix is shorter than kHeaderPrefix, so the read never
    // reaches into a trailing index.
    prefix_.resize(size_t(prefixLength));
    if (mReadFully(seekable_, prefix_.data(), uint64_t(prefixLength)) != prefixLength)
    {
        DRUX_ERROR("cannot read the chunk at %lld", static_cast<long long>(chunk.offset));
        return false;
    }
    bool failed = false;
    bool prefixEnded = false;
    int64_t payloadStart = -1;
    {
        auto* memory = new mSimpleMemoryStream(static_cast<const void*>(prefix_.data()), prefixLength);
        BMLReader reader(memory, BMLReader::Reference::Adopt);
        // The memory stream stands at the first payload byte once the header has been read. For a
        // chunk at 5000 with 20 bytes before the payload this gives 5020.
        if (readChunkHeader(reader, header, failed))
            payloadStart = target + memory->tell();
        else
            prefixEnded = reader.truncated() || reader.reachedStreamEnd();
    }
    // Worth a second try only when a full prefix ran out. A shorter one already extended to the
    // end of the data area, so the stream would hold nothing more of this chunk.
    if (payloadStart < 0 && prefixEnded && prefixLength == kHeaderPrefix &&
        seekable_->seek(target, mSeekableStream::kFromStart) == target)
    {
        // A header that fills the prefix, up to its last byte or beyond, is read from the stream
        // itself: unknown records make headers of any length.
        bml_->restart();
        if (readChunkHeader(*bml_, header, failed))
            payloadStart = seekable_->tell();
    }
    if (payloadStart < 0)
    {
        DRUX_ERROR("chunk at %lld of section %lld has no payload", static_cast<long long>(chunk.offset),
                   static_cast<long long>(section.number));
        return false;
    }
    prefixStart_ = target;
    payloadStart_ = payloadStart;
    // The min keeps the difference from going below zero, which the unsigned cast would turn into
    // a huge allowance. A payload may end exactly at dataEnd_.
    if (payloadStart < 0 || header.payloadLength > uint64_t(dataEnd_ - std::min(dataEnd_, payloadStart)))
    {
        DRUX_ERROR("the payload of chunk at %lld runs past the data area", static_cast<long long>(chunk.offset));
        return false;
    }
    chunk.flags = header.flags;
    chunk.headerKnown = true;
    // The header decides for each chunk: without a raw length, even a chunk in a compressed
    // section holds plain bytes. A length from the index must match exactly here, because it
    // serves as both the decoding target and the block length.
    if (section.compressed && header.hasRawLength)
    {
        chunk.stored = false;
        if (chunk.length == 0)
            chunk.length = header.rawLength;
        else if (chunk.length != header.rawLength)
        {
            DRUX_ERROR("chunk at %lld decodes to %lld bytes but the index says %lld",
                       static_cast<long long>(chunk.offset), static_cast<long long>(header.rawLength),
                       static_cast<long long>(chunk.length));
            return false;
        }
        return true;
    }
    // Plain bytes can be read in windows straight from dataPosition. The index may give less than
    // the payload holds, and just that much is then visible; a claim for more is refused.
    chunk.stored = true;
    chunk.dataPosition = payloadStart;
    if (chunk.length == 0)
        chunk.length = int64_t(header.payloadLength);
    else if (uint64_t(chunk.length) > header.payloadLength)
    {
        DRUX_ERROR("chunk at %lld holds %llu bytes but the index says %lld", static_cast<long long>(chunk.offset),
                   static_cast<unsigned long long>(header.payloadLength), static_cast<long long>(chunk.length));
        return false;
    }
    return true;
}

// Joins the part of the payload already in the prefix with the rest from the stream. With a prefix
// of 100 bytes from 5000 and a payload of 300 bytes at 5020, 80 bytes are copied and the other 220
// are read from 5100.
bool mDruxReader::readPayload(const ChunkHeader& header)
{
    // Its first bytes may already be in the header's prefix.
    payload_.resize(size_t(header.payloadLength));
    const int64_t prefixEnd = prefixStart_ + int64_t(prefix_.size());
    // When the header was longer than the prefix, the payload starts behind it. The difference is
    // then zero or negative, and nothing is copied.
    const uint64_t inPrefix = std::min<uint64_t>(header.payloadLength, uint64_t(std::max<int64_t>(0, prefixEnd - payloadStart_)));
    if (inPrefix > 0)
        std::memcpy(payload_.data(), prefix_.data() + (payloadStart_ - prefixStart_), size_t(inPrefix));
    const int64_t restStart = payloadStart_ + int64_t(inPrefix);
    const uint64_t rest = header.payloadLength - inPrefix;
    // Right after the prefix was read the stream already stands at restStart, so the usual case
    // needs no seek.
    if (rest > 0 && ((seekable_->tell() != restStart && seekable_->seek(restStart, mSeekableStream::kFromStart) != restStart) ||
                     mReadFully(seekable_, payload_.data() + inPrefix, rest) != int64_t(rest)))
    {
        DRUX_ERROR("the payload at %lld is cut short", static_cast<long long>(payloadStart_));
        return false;
    }
    bml_->restart();
    return true;
}

// The caller holds the lock and has checked the index. A length of 0 means unknown until the
// header has been read; headerKnown keeps a chunk that really is empty from being loaded again at
// each call. -1 reports a header that could not be used.
int64_t mDruxReader::chunkLengthLocked(const DruxSectionInfo& section, int64_t chunkIndex)
{
    // What a header reveals is kept in the chunk record itself. The cast is valid because the
    // sections are created as non-const objects owned by this reader.
    DruxChunkInfo& chunk = const_cast<DruxSectionInfo&>(section).chunks[size_t(chunkIndex)];
    if (chunk.length == 0 && !chunk.headerKnown)
    {
        ChunkHeader header;
        if (!loadChunkHeader(chunk, section, header))
            return -1;
    }
    return chunk.length;
}

// Produces a block that covers the offset: the whole chunk if it is compressed, since it decodes
// only as a unit, or one window of a stored chunk. The block comes back without a reference and
// outside the cache; acquireBlock adds both.
DruxCacheBlock* mDruxReader::loadBlock(const DruxSectionInfo& section, int64_t chunkIndex, int64_t offset)
{
    DruxChunkInfo& chunk = const_cast<DruxSectionInfo&>(section).chunks[size_t(chunkIndex)];
    auto block = std::make_unique<DruxCacheBlock>();
    block->section = section.number;
    block->chunk = chunkIndex;
    // A compressed chunk's payload length is known only from its header, read at every load.
    if (!chunk.headerKnown || (section.compressed && !chunk.stored))
    {
        ChunkHeader header;
        if (!loadChunkHeader(chunk, section, header))
            return nullptr;
        // The header just read may show that the chunk is stored after all; control then goes on
        // to the window code below.
        if (!chunk.stored)
        {
            if (!readPayload(header) ||
                !decodePayload(payload_, uint64_t(chunk.length), section.method, section.windowBudget, block->data))
                return nullptr;
            block->start = 0;
            block->length = chunk.length;
            return block.release();
        }
    }
    if (offset >= chunk.length)
        return nullptr;
    // Rounds down to a window boundary, so nearby offsets lead to the same block. Up to a window
    // and a quarter of remaining data is taken as one block instead of leaving a small piece
    // behind.
    int64_t start = offset / kWindow * kWindow;
    int64_t length = chunk.length - start;
    if (length > kWindow + kWindow / 4)
        length = kWindow;
    // A short tail joins the window before it.
    if (length <= 16383 && start > 0)
    {
        // The start stays a multiple of kWindow and the block still covers the requested offset,
        // now together with the full window ahead of the tail.
        start -= kWindow;
        length += kWindow;
    }
    const int64_t at = chunk.dataPosition + start;
    block->data.resize(size_t(length));
    if (seekable_->seek(at, mSeekableStream::kFromStart) != at ||
        mReadFully(seekable_, block->data.data(), uint64_t(length)) != length)
    {
        DRUX_ERROR("cannot read %lld bytes of chunk at %lld", static_cast<long long>(length),
                   static_cast<long long>(chunk.offset));
        // The stream has moved even though the read failed, so the parser is restarted on this
        // path as well.
        bml_->restart();
        return nullptr;
    }
    bml_->restart();
    block->start = start;
    block->length = length;
    return block.release();
}

// Returns the cached or newly loaded block around the offset with one reference added for the
// caller, who gives it back through releaseBlock. Until then the block cannot leave the cache.
// Null means a position outside the chunk or a failed load.
const DruxCacheBlock* mDruxReader::acquireBlock(int64_t chunkIndex, int64_t offset, int64_t section)
{
    mMutexLock lock(lock_);
    const DruxSectionInfo* s = sectionAt(section);
    if (!s || chunkIndex < 0 || size_t(chunkIndex) >= s->chunks.size() || offset < 0)
        return nullptr;
    try
    {
        const int64_t length = chunkLengthLocked(*s, chunkIndex);
        if (length < 0 || offset >= length)
            return nullptr;
        const auto key = mDruxReaderDetail::blockKey(section, chunkIndex, offset);
        // Finds the first block that starts after the offset; the one before it is the nearest
        // that can cover it. With blocks starting at 0 and 100 in one chunk, offset 150 leads to
        // the block at 100, whose length then decides.
        auto after = std::upper_bound(blocks_.begin(), blocks_.end(), key,
                                      [](const auto& k, const std::unique_ptr<DruxCacheBlock>& block) {
                                          return k < mDruxReaderDetail::blockKey(*block);
                                      });
        if (after != blocks_.begin())
        {
            DruxCacheBlock& candidate = **(after - 1);
            // The neighbour may belong to another chunk or section, or end before the offset, so
            // each of these has to be tested.
            if (candidate.section == section && candidate.chunk == chunkIndex && offset >= candidate.start &&
                offset < candidate.start + candidate.length)
            {
                ++candidate.references;
                return &candidate;
            }
        }
        std::unique_ptr<DruxCacheBlock> loaded(loadBlock(*s, chunkIndex, offset));
        if (!loaded)
            return nullptr;
        loaded->references = 1;
        cachedBytes_ += loaded->length;
        // Searched again because the list is ordered by block start, and loadBlock usually picks a
        // start below the requested offset.
        const auto position = std::upper_bound(blocks_.begin(), blocks_.end(), mDruxReaderDetail::blockKey(*loaded),
                                               [](const auto& k, const std::unique_ptr<DruxCacheBlock>& block) {
                                                   return k < mDruxReaderDetail::blockKey(*block);
                                               });
        return blocks_.insert(position, std::move(loaded))->get();
    }
    catch (const std::bad_alloc&)
    {
        DRUX_ERROR("out of memory while reading chunk %lld", static_cast<long long>(chunkIndex));
        return nullptr;
    }
}

// At zero references the block leaves the cache and is destroyed by the erase, so callers must not
// touch the pointer afterwards. The lock must be held.
void mDruxReader::dropReference(DruxCacheBlock* block)
{
    if (--block->references > 0)
        return;
    cachedBytes_ -= block->length;
    const auto found = std::lower_bound(blocks_.begin(), blocks_.end(), mDruxReaderDetail::blockKey(*block),
                                        [](const std::unique_ptr<DruxCacheBlock>& candidate, const auto& k) {
                                            return mDruxReaderDetail::blockKey(*candidate) < k;
                                        });
    // The comparison by address makes sure that this very block is erased, not merely one with an
    // equal key.
    if (found != blocks_.end() && found->get() == block)
        blocks_.erase(found);
}

// Does not give up the reference at once but parks it in a queue, which keeps recently used blocks
// cached for another request. When the queue is full, the oldest reference in it makes room. Null
// is accepted, so callers need not check whether they hold a block.
void mDruxReader::releaseBlock(const DruxCacheBlock* block)
{
    if (!block)
        return;
    mMutexLock lock(lock_);
    if (releaseQueue_.size() >= kReleaseQueueSize)
    {
        dropReference(releaseQueue_.front());
        releaseQueue_.pop_front();
    }
    releaseQueue_.push_back(const_cast<DruxCacheBlock*>(block));
    // Drops the oldest parked references until the size fits. Blocks that callers still hold are
    // not freed by this, so the cache may stay above its limit while they are in use.
    while (cachedBytes_ > cacheLimit_ && !releaseQueue_.empty())
    {
        dropReference(releaseQueue_.front());
        releaseQueue_.pop_front();
    }
}

int64_t mDruxReader::cachedBytes() const
{
    mMutexLock lock(lock_);
    return cachedBytes_;
}

// Carries an offset over chunk ends until it falls inside a chunk, loading headers for lengths not
// yet known. With three chunks of 100 bytes, chunk 0 and offset 250 become chunk 2 and offset 50.
// False means that the position lies at or past the end, or that a length could not be learned.
bool mDruxReader::settleCursor(int64_t section, int64_t& chunkIndex, int64_t& offset)
{
    mMutexLock lock(lock_);
    const DruxSectionInfo* s = sectionAt(section);
    if (!s || chunkIndex < 0 || size_t(chunkIndex) >= s->chunks.size())
        return false;
    for (;;)
    {
        int64_t length;
        try
        {
            length = chunkLengthLocked(*s, chunkIndex);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        if (length < 0)
            return false;
        // Chunks without data are stepped over, as even offset 0 is not below a length of 0.
        if (offset < length)
            return true;
        if (size_t(chunkIndex) + 1 >= s->chunks.size())
        {
            // The cursor rests at the end of the last chunk, so calling again gives the same
            // answer.
            offset = length;
            return false;
        }
        offset -= length;
        ++chunkIndex;
    }
}

// ---- myDruxReaderStream ---------------------------------------------------------------------

myDruxReaderStream* myDruxReaderStream::create(mDruxReader* reader, const DruxSegmentInfo* entry)
{
    if (!reader || !entry)
        return nullptr;
    return new myDruxReaderStream(reader, entry);
}

myDruxReaderStream::myDruxReaderStream(mDruxReader* reader, const DruxSegmentInfo* entry)
    : reader_(mRef<mDruxReader>::share(reader)), entry_(entry), chunkIndex_(entry->startChunk),
      chunkOffset_(entry->offset)
{
}

// The body runs before the members are destroyed, so the reader still exists when it takes the
// block back.
myDruxReaderStream::~myDruxReaderStream() { reader_->releaseBlock(block_); }

// Each round settles the cursor, makes sure of a block that covers it, and copies as much as both
// allow. The result is short at the end of the entry or after a failure. Once failed_ is set,
// further reads return 0.
int64_t myDruxReaderStream::read(void* buffer, uint64_t n)
{
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t delivered = 0;
    while (delivered < n && position_ < entry_->size && !failed_)
    {
        if (!reader_->settleCursor(entry_->section, chunkIndex_, chunkOffset_))
        {
            DRUX_ERROR("entry \"%s\" runs past the chunks of its section", entry_->name.c_str());
            failed_ = true;
            break;
        }
        // The block is kept between calls, so small reads in sequence take the lock just for
        // settling the cursor and not for a cache search each time.
        if (!block_ || block_->chunk != chunkIndex_ || chunkOffset_ < block_->start ||
            chunkOffset_ >= block_->start + block_->length)
        {
            // The old block is given back first. If the next one cannot be had, block_ becomes
            // null and the destructor has nothing left to release twice.
            reader_->releaseBlock(block_);
            block_ = reader_->acquireBlock(chunkIndex_, chunkOffset_, entry_->section);
            if (!block_)
            {
                DRUX_ERROR("cannot read entry \"%s\"", entry_->name.c_str());
                failed_ = true;
                break;
            }
        }
        // The smallest of three limits: room in the buffer, bytes left in the block, bytes left in
        // the entry. For a request of 100 with 40 left in the block and 70 in the entry, 40 are
        // copied now and at most 30 after that.
        const uint64_t take = std::min<uint64_t>({n - delivered, uint64_t(block_->start + block_->length - chunkOffset_),
                                                  uint64_t(entry_->size - position_)});
        std::memcpy(out + delivered, block_->data.data() + (chunkOffset_ - block_->start), size_t(take));
        delivered += take;
        chunkOffset_ += int64_t(take);
        position_ += int64_t(take);
    }
    return int64_t(delivered);
}

int64_t myDruxReaderStream::seek(int64_t offset, int origin)
{
    position_ = mClampedSeekPosition(position_, entry_->size, offset, origin);
    chunkIndex_ = entry_->startChunk;
    // Worked out from the start of the entry rather than from the current chunk, because chunk
    // lengths differ and settleCursor can only move forward.
    chunkOffset_ = entry_->offset + position_;
    // The result may be ignored: at the end of the entry there may be no chunk left to settle in,
    // and read settles again before it copies anything. The block held is left alone, since read
    // checks whether it still covers the cursor.
    reader_->settleCursor(entry_->section, chunkIndex_, chunkOffset_);
    return position_;
}
