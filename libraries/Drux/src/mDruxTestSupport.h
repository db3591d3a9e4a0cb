#pragma once
// Helpers shared by the package container's tests: packages written to memory, read back from
// bytes, temporary folders and the error lines the base library's logger receives.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Drux/src/BMLWriter.h"
#include "Drux/src/mDruxCodec.h"
#include "Drux/src/mDruxReader.h"
#include "Drux/src/mDruxWriter.h"
#include "LibUtil/src/mAllocationMeterTestSupport.h"
#include "LibUtil/src/mLoggerTestSupport.h"
#include "LibUtil/src/mMemoryStream.h"

namespace mDruxTestSupport {

using Bytes = std::vector<unsigned char>;

inline Bytes streamBytes(mSeekableStream* stream)
{
    Bytes bytes(size_t(stream->size()));
    stream->seek(0, mSeekableStream::kFromStart);
    stream->read(bytes.data(), bytes.size());
    return bytes;
}

// A package written by steps into memory; finish's result lands in finished.
inline Bytes writePackage(const char* const* properties, uint32_t flags, const std::function<void(mDruxWriter&)>& steps,
                          bool* finished = nullptr)
{
    auto memory = mRef<mMemoryStream>::adopt(new mMemoryStream());
    auto writer = mRef<mDruxWriter>::adopt(mDruxWriter::createShared(memory.get(), properties, flags));
    steps(*writer);
    const bool ok = writer->finish();
    if (finished)
        *finished = ok;
    writer.reset();
    return streamBytes(memory.get());
}

inline void writeEntry(mDruxWriter& writer, const char* name, int64_t section, const Bytes& content,
                       uint32_t chunkFlags = mDruxChunkIndexed, size_t piece = 0)
{
    DruxSegmentInfo* entry = writer.addEntry(name, section, false);
    ASSERT_NE(entry, nullptr);
    auto stream = mRef<mStream>::adopt(writer.openEntryStream(entry, chunkFlags));
    ASSERT_TRUE(stream);
    const size_t step = piece ? piece : (content.empty() ? 1 : content.size());
    for (size_t at = 0; at < content.size(); at += step)
        stream->write(content.data() + at, std::min(step, content.size() - at));
}

// A reader over its own copy of the bytes (null when they are no package).
struct OpenedPackage
{
    explicit OpenedPackage(Bytes data, int64_t cacheLimit = 16777216) : bytes(std::move(data))
    {
        auto* stream = new mSimpleMemoryStream(static_cast<const void*>(bytes.data()), int64_t(bytes.size()));
        reader = mRef<mDruxReader>::adopt(mDruxReader::open(stream, cacheLimit));
        if (!reader)
            stream->release();
    }
    Bytes bytes;
    mRef<mDruxReader> reader;
};

// The whole content of an entry read in pieces; failed tells whether the stream reported damage.
inline Bytes readEntry(mDruxReader* reader, const DruxSegmentInfo* entry, bool* failed = nullptr, size_t piece = 7777)
{
    auto stream = mRef<myDruxReaderStream>::adopt(myDruxReaderStream::create(reader, entry));
    Bytes content;
    Bytes buffer(piece);
    for (;;)
    {
        const int64_t got = stream->read(buffer.data(), buffer.size());
        if (got <= 0)
            break;
        content.insert(content.end(), buffer.begin(), buffer.begin() + got);
    }
    if (failed)
        *failed = stream->failed();
    return content;
}

inline Bytes pattern(size_t n, unsigned seed)
{
    Bytes bytes(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : bytes)
    {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(x >> 24);
    }
    return bytes;
}

inline Bytes text(size_t n)
{
    Bytes bytes;
    for (int line = 0; bytes.size() < n; ++line)
    {
        const std::string s = "row " + std::to_string(line % 97) + " of a compressible text\n";
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    bytes.resize(n);
    return bytes;
}

using ErrorLines = mLoggerTestSupport::LoggedLines;

// Packages put together record by record, for the shapes the writer never makes: crafted
// indexes, unknown records, names out of order, both index placements.
namespace assemble {

using Records = std::function<void(BMLWriter&)>;

inline Bytes records(const Records& write)
{
    auto memory = mRef<mMemoryStream>::adopt(new mMemoryStream());
    {
        BMLWriter out(memory.get());
        write(out);
    }
    return streamBytes(memory.get());
}

inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
inline Bytes join(Bytes first, const Bytes& second)
{
    append(first, second);
    return first;
}

// An element whose content is already encoded (an index element in its stored form, say).
inline Bytes element(int32_t id, const Bytes& content)
{
    Bytes out = records([&](BMLWriter& w) { w.beginElement(id); });
    append(out, content);
    out.push_back(0);
    return out;
}

// The records of an index element's compressed form (which may be the content of another);
// claimed replaces the true length when not negative.
inline Bytes compressedForm(const char* method, const Bytes& content, int32_t windowBudget = 1 << 16,
                            int64_t claimed = -1)
{
    const mDruxCodec codec = mDruxCodecForMethod(mString(method));
    std::vector<unsigned char> encoded;
    EXPECT_TRUE(mDruxEncode(codec, content.data(), content.size(), windowBudget, encoded)) << method;
    return records([&](BMLWriter& w) {
        w.writeString(mDruxId::kIndexMethod, mString(method));
        w.writeInt64Record(mDruxId::kIndexRawLength, claimed >= 0 ? claimed : int64_t(content.size()));
        if (codec == mDruxCodec::Rolz)
            w.writeInt32Record(mDruxId::kIndexWindowBudget, windowBudget);
        w.writeBlob(mDruxId::kIndexPayload, encoded.data(), encoded.size());
    });
}

inline Bytes compressedElement(int32_t id, const char* method, const Bytes& content, int32_t windowBudget = 1 << 16,
                               int64_t claimed = -1)
{
    return element(id, compressedForm(method, content, windowBudget, claimed));
}

// A chunk: the given header records, then the payload blob that ends it.
inline Bytes chunk(const Bytes& payload, const Records& header = {})
{
    return records([&](BMLWriter& w) {
        if (header)
            header(w);
        w.writeBlob(mDruxId::kChunkPayload, payload.data(), payload.size());
    });
}

// An index element holds one element of the same id per section. These make one section's.
// Its section-list element: method and format data only when a method is named.
inline Bytes section(const char* name, const char* method = "", int32_t blockSize = 0, int32_t windowBudget = 0)
{
    return element(mDruxId::kSectionList, records([&](BMLWriter& w) {
                       w.writeString(mDruxId::kSectionName, mString(name));
                       if (*method)
                       {
                           w.writeString(mDruxId::kSectionMethod, mString(method));
                           const Bytes format = records([&](BMLWriter& f) {
                               f.writeInt32Record(mDruxId::kFormatBlockSize, blockSize);
                               f.writeInt32Record(mDruxId::kFormatWindowBudget, windowBudget);
                           });
                           w.writeBlob(mDruxId::kSectionFormatData, format.data(), format.size());
                       }
                   }));
}

// Its chunk-index element for chunks at the given offsets.
inline Bytes chunkIndex(const std::vector<int64_t>& offsets)
{
    return element(mDruxId::kChunkIndex, records([&](BMLWriter& w) {
                       int64_t previous = 0;
                       for (int64_t offset : offsets)
                       {
                           w.writeInt64Record(mDruxId::kChunkIndexOffsetDelta, offset - previous);
                           previous = offset;
                       }
                   }));
}

struct Entry
{
    std::string name;
    int64_t startChunk = 0, offset = 0, size = 0;
};

// The records of entries, in the order given.
inline Bytes entryRecords(const std::vector<Entry>& entries)
{
    return records([&](BMLWriter& w) {
        for (const Entry& e : entries)
        {
            w.writeInt64Record(mDruxId::kEntryStartChunk, e.startChunk);
            if (e.offset)
                w.writeInt64Record(mDruxId::kEntryOffset, e.offset);
            if (e.size)
                w.writeInt64Record(mDruxId::kEntrySize, e.size);
            w.writeString(mDruxId::kEntryName, mString(e.name.c_str()));
        }
    });
}

// The index of one section "file" (with the method given) over chunks at the offsets given,
// whose entry-index element holds entryContent.
inline Bytes fileIndex(const std::vector<int64_t>& offsets, const Bytes& entryContent, const char* method = "",
                       int32_t blockSize = 0)
{
    Bytes index = element(mDruxId::kSectionList, section("file", method, blockSize));
    append(index, element(mDruxId::kChunkIndex, chunkIndex(offsets)));
    append(index, element(mDruxId::kEntryIndex, element(mDruxId::kEntryIndex, entryContent)));
    return index;
}

// Header, data area and index in the order the flags ask for, with the trailer for an index at
// the end. Both placements at once put the index on both sides of the data.
inline Bytes package(uint32_t flags, const Bytes& data, const Bytes& index)
{
    Bytes out = records([&](BMLWriter& w) {
        w.writeString(mDruxId::kMagic, mString(mDruxMagic));
        w.writeInt32Record(mDruxId::kVersion, mDruxFormatVersion);
        w.writeInt32Record(mDruxId::kFlags, int32_t(flags));
    });
    if (flags & mDruxIndexFirst)
        append(out, index);
    append(out, data);
    if (flags & mDruxIndexAtEnd)
    {
        append(out, index);
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<unsigned char>(index.size() >> (8 * k)));
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<unsigned char>(mDruxTrailerMagic >> (8 * k)));
    }
    else if (!(flags & mDruxIndexFirst))
        append(out, index);
    return out;
}

// A package of one stored "file" section whose entries name bytes of the given chunks.
inline Bytes storedPackage(const std::vector<Bytes>& chunks, const std::vector<Entry>& entries, uint32_t flags = 13)
{
    Bytes data;
    std::vector<int64_t> offsets;
    for (const Bytes& c : chunks)
    {
        offsets.push_back(int64_t(data.size()));
        append(data, c);
    }
    return package(flags, data, fileIndex(offsets, entryRecords(entries)));
}

} // namespace assemble

using AllocationMeter = mAllocationMeterTestSupport::AllocationMeter;

class TempFolder
{
public:
    TempFolder()
    {
        char name[] = "/tmp/mDruxTest.XXXXXX";
        if (mkdtemp(name))
            path_ = name;
    }
    ~TempFolder()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A test that collects the logger's lines and can ask whether a DRUX error line arrived.
class LoggedPackageTest : public ::testing::Test
{
protected:
    void SetUp() override { ErrorLines::install(); }
    void TearDown() override { ErrorLines::uninstall(); }

    static bool hasDruxError()
    {
        for (const auto& line : ErrorLines::take())
            if (line.rfind("ERROR:", 0) == 0 && line.find("DRUX: ") != std::string::npos)
                return true;
        return false;
    }
};

} // namespace mDruxTestSupport
