#pragma once
// Helpers shared by the package container's tests: packages written to memory, read back from
// bytes, temporary folders and the error lines the base library's logger receives.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Drux/src/mDruxReader.h"
#include "Drux/src/mDruxWriter.h"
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
