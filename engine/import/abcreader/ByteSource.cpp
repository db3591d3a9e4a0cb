/*
 * Serves positional reads from a file, a stream or memory behind one interface. The file and
 * stream sources share a small page cache for short reads and differ just in how they fetch bytes
 * directly; memory is copied without a cache. Each constructor settles mSize before the source is
 * handed out, and both the callers' range checks and the length of the last page depend on it. A
 * paged read walks page by page under one lock, while a larger one skips that lock and goes to
 * readDirect.
 */
#include "ByteSource.h"

#include "AbcException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <mutex>

namespace AbcReader {

namespace byteSourceDetail {

// Small reads (size words, digests, group counts, short samples) come from a few pages read
// once: an archive walk asks for many of them, mostly near each other, and one read call each
// would cost more than all the decoding. Larger reads go straight into the caller's memory.
class PagedSource : public ByteSource
{
public:
    static constexpr size_t kPageSize = 4096;
    static constexpr size_t kPages = 16;
    // Being smaller than a page, a paged read touches at most two pages.
    static constexpr size_t kLargestPagedRead = 1024;

    void read(uint64_t offset, void* out, size_t n) const final
    {
        // 1024 bytes still go through the pages; 1025 go direct and neither look at the cached
        // pages nor wait for their lock.
        if (n > kLargestPagedRead)
        {
            readDirect(offset, out, n);
            return;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        auto* bytes = static_cast<uint8_t*>(out);
        while (n > 0)
        {
            // A read of 12 bytes at 4090 takes 6 bytes from the page at 0, then offset becomes
            // 4096 and the other 6 come from the start of the next page.
            const uint64_t start = offset - offset % kPageSize;
            // The reference holds only until the next pageAt call, which may refill the same page,
            // so the bytes are copied out before the loop goes on.
            const Page& page = pageAt(start);
            const size_t from = size_t(offset - start);
            const size_t count = std::min(n, page.bytes.size() - from);
            std::memcpy(bytes, page.bytes.data() + from, count);
            bytes += count;
            offset += count;
            n -= count;
        }
    }

protected:
    // Must fill all n bytes or throw, and must cope with calls from several threads, since large
    // reads arrive here without mMutex.
    virtual void readDirect(uint64_t offset, void* out, size_t n) const = 0;

private:
    struct Page
    {
        // Marks a page that holds nothing: it is no multiple of kPageSize, so no lookup can match
        // it.
        uint64_t start = UINT64_MAX;
        uint64_t lastUse = 0;
        std::vector<uint8_t> bytes;
    };

    // The page from start, read when no page holds it, in place of the least recently used.
    const Page& pageAt(uint64_t start) const
    {
        // The first lookup gets 1, so pages never filled, still at 0, are replaced before any that
        // were used.
        ++mUses;
        Page* oldest = &mPages[0];
        for (Page& page : mPages)
        {
            if (page.start == start)
            {
                page.lastUse = mUses;
                return page;
            }
            if (page.lastUse < oldest->lastUse)
                oldest = &page;
        }
        // Emptied before the refill: if the read throws, the page must not keep its old start over
        // overwritten bytes.
        oldest->start = UINT64_MAX;
        // The last page is cut at the end of the source: with 12411 bytes, the page at 12288 holds
        // 123.
        oldest->bytes.resize(size_t(std::min<uint64_t>(kPageSize, mSize - start)));
        readDirect(start, oldest->bytes.data(), oldest->bytes.size());
        oldest->start = start;
        oldest->lastUse = mUses;
        return *oldest;
    }

    // Guards the pages and the use counter, and stays held while a missing page is read.
    mutable std::mutex mMutex;
    mutable Page mPages[kPages];
    mutable uint64_t mUses = 0;
};

class FileSource : public PagedSource
{
public:
    explicit FileSource(const std::string& path) : mPath(path)
    {
        mDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (mDescriptor < 0)
            throw Exception(path + ": cannot open: " + std::strerror(errno));
        struct stat status{};
        // Closed by hand because the destructor does not run when a constructor throws.
        if (::fstat(mDescriptor, &status) != 0 || !S_ISREG(status.st_mode))
        {
            ::close(mDescriptor);
            throw Exception(path + ": not a regular file");
        }
        mSize = uint64_t(status.st_size);
    }

    ~FileSource() override { ::close(mDescriptor); }

private:
    void readDirect(uint64_t offset, void* out, size_t n) const override
    {
        auto* bytes = static_cast<uint8_t*>(out);
        while (n > 0)
        {
            // pread takes its own offset and leaves the descriptor's position alone, so threads
            // need no lock here. It may return fewer bytes than asked, hence the loop.
            const ssize_t got = ::pread(mDescriptor, bytes, n, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file ended early, for instance because it shrank after the size was
            // taken; without this the loop would never finish.
            if (got <= 0)
                throw Exception(mPath + ": read failed at offset " + std::to_string(offset));
            bytes += got;
            offset += uint64_t(got);
            n -= size_t(got);
        }
    }

    std::string mPath;
    int mDescriptor = -1;
};

class StreamSource : public PagedSource
{
public:
    explicit StreamSource(std::unique_ptr<std::istream> stream) : mStream(std::move(stream))
    {
        if (!mStream || !mStream->seekg(0, std::ios::end))
            throw Exception("the stream cannot seek");
        const std::streamoff end = mStream->tellg();
        if (end < 0 || !mStream->seekg(0, std::ios::beg))
            throw Exception("the stream cannot seek");
        mSize = uint64_t(end);
    }

private:
    void readDirect(uint64_t offset, void* out, size_t n) const override
    {
        std::lock_guard<std::mutex> lock(mStreamMutex);
        // An earlier failed read leaves error bits set, and the seek would fail on them.
        mStream->clear();
        if (!mStream->seekg(std::streamoff(offset))
            || !mStream->read(static_cast<char*>(out), std::streamsize(n)))
            throw Exception("stream read failed at offset " + std::to_string(offset));
    }

    // Seek and read must stay together, as the stream has one position. A paged read takes mMutex
    // first and then this one; a large read takes this one alone.
    mutable std::mutex mStreamMutex;
    std::unique_ptr<std::istream> mStream;
};

class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::shared_ptr<const std::vector<uint8_t>> bytes) : mBytes(std::move(bytes))
    {
        // A null pointer gives a source of size zero, from which only empty reads are valid.
        mSize = mBytes ? mBytes->size() : 0;
    }

    void read(uint64_t offset, void* out, size_t n) const override
    {
        // An empty read must not touch mBytes, which may be null.
        if (n > 0)
            std::memcpy(out, mBytes->data() + offset, n);
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> mBytes;
};

} // namespace byteSourceDetail

std::unique_ptr<ByteSource> ByteSource::openFile(const std::string& path)
{
    return std::make_unique<byteSourceDetail::FileSource>(path);
}

std::unique_ptr<ByteSource> ByteSource::fromStream(std::unique_ptr<std::istream> stream)
{
    return std::make_unique<byteSourceDetail::StreamSource>(std::move(stream));
}

std::unique_ptr<ByteSource> ByteSource::fromMemory(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    return std::make_unique<byteSourceDetail::MemorySource>(std::move(bytes));
}

} // namespace AbcReader
