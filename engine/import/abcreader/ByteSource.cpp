#include "ByteSource.h"

#include "AbcException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <mutex>

namespace AbcReader {

namespace byteSourceDetail {

class FileSource : public ByteSource
{
public:
    explicit FileSource(const std::string& path) : mPath(path)
    {
        mDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (mDescriptor < 0)
            throw Exception(path + ": cannot open: " + std::strerror(errno));
        struct stat status{};
        if (::fstat(mDescriptor, &status) != 0 || !S_ISREG(status.st_mode))
        {
            ::close(mDescriptor);
            throw Exception(path + ": not a regular file");
        }
        mSize = uint64_t(status.st_size);
    }

    ~FileSource() override { ::close(mDescriptor); }

    void read(uint64_t offset, void* out, size_t n) const override
    {
        auto* bytes = static_cast<uint8_t*>(out);
        while (n > 0)
        {
            const ssize_t got = ::pread(mDescriptor, bytes, n, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw Exception(mPath + ": read failed at offset " + std::to_string(offset));
            bytes += got;
            offset += uint64_t(got);
            n -= size_t(got);
        }
    }

private:
    std::string mPath;
    int mDescriptor = -1;
};

class StreamSource : public ByteSource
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

    void read(uint64_t offset, void* out, size_t n) const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStream->clear();
        if (!mStream->seekg(std::streamoff(offset))
            || !mStream->read(static_cast<char*>(out), std::streamsize(n)))
            throw Exception("stream read failed at offset " + std::to_string(offset));
    }

private:
    mutable std::mutex mMutex;
    std::unique_ptr<std::istream> mStream;
};

class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::shared_ptr<const std::vector<uint8_t>> bytes) : mBytes(std::move(bytes))
    {
        mSize = mBytes ? mBytes->size() : 0;
    }

    void read(uint64_t offset, void* out, size_t n) const override
    {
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
