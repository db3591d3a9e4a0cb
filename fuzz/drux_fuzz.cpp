// The DRUX package container over arbitrary bytes: the sequential reader walks every chunk, the
// indexed reader serves every entry of every section through its stream, with the properties of
// the package, its sections and entries.
#include <vector>

#include "Drux/src/BMLReader.h"
#include "Drux/src/mDruxReader.h"
#include "FuzzSupport.h"
#include "LibUtil/src/mMemoryStream.h"

namespace druxFuzz
{
// What one input may have served, beyond which the reader hands out bytes it does not hold.
constexpr int64_t servedLimit = int64_t(256) << 20;

void readSequentially(const uint8_t* bytes, size_t size)
{
    auto* stream = new mSimpleMemoryStream(static_cast<const void*>(bytes), int64_t(size));
    mDruxReaderSequential* sequential = mDruxReaderSequential::open(stream);
    if (sequential == nullptr)
    {
        stream->release();
        return;
    }
    unsigned char piece[4096];
    int64_t served = 0;
    while (sequential->nextChunk(), !sequential->atEnd())
        for (int64_t got; (got = sequential->readChunkData(piece, sizeof piece)) > 0;)
            fuzzSupport::require((served += got) <= servedLimit, "chunks hold no more than the package decodes to");
    sequential->release();
}

void readEntries(mDruxReader& reader)
{
    std::vector<unsigned char> buffer(65536);
    int64_t served = 0;
    for (int64_t section = 0; section < reader.sectionCount(); ++section)
    {
        for (int64_t p = 0; p < reader.sectionPropertyCount(section); ++p)
            reader.sectionPropertyKey(p, section), reader.sectionPropertyValue(p, section);
        reader.openFormatData(section);
        for (int64_t index = 0; index < reader.entryCount(section); ++index)
        {
            const DruxSegmentInfo* entry = reader.entryAt(index, section);
            for (int64_t p = 0; p < reader.entryPropertyCount(entry); ++p)
                reader.entryPropertyKey(entry, p), reader.entryPropertyValue(entry, p);
            myDruxReaderStream* stream = myDruxReaderStream::create(&reader, entry);
            if (stream == nullptr)
                continue;
            for (int64_t got; (got = stream->read(buffer.data(), buffer.size())) > 0;)
                fuzzSupport::require((served += got) <= servedLimit,
                                     "entries hold no more than the package decodes to");
            // A seek back to the middle finds its chunk again.
            stream->seek(stream->size() / 2, mSeekableStream::kFromStart);
            stream->read(buffer.data(), 16);
            stream->release();
        }
    }
}
} // namespace druxFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    druxFuzz::readSequentially(bytes, size);
    auto* stream = new mSimpleMemoryStream(static_cast<const void*>(bytes), int64_t(size));
    mDruxReader* reader = mDruxReader::open(stream, mDruxReader::kMinimumCacheLimit);
    if (reader == nullptr)
    {
        stream->release();
        return 0;
    }
    druxFuzz::readEntries(*reader);
    reader->release();
    return 0;
}
