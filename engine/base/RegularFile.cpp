#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <new>

#include <juce_core/juce_core.h>

namespace regularFileDetail
{
class Descriptor
{
public:
    // Without blocking: opening a pipe for reading would wait for a writer.
    explicit Descriptor(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd;
};

bool readAll(int fd, char* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

// buffer(size) makes room for size bytes and returns where they go.
bool read(const std::string& path, uint64_t maxBytes, const std::function<char*(size_t)>& buffer)
{
    const Descriptor file(path);
    struct stat status;
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        uint64_t(status.st_size) > maxBytes)
        return false;
    try
    {
        return readAll(file.fd, buffer(size_t(status.st_size)), size_t(status.st_size));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
} // namespace regularFileDetail

bool readRegularFile(const std::string& path, uint64_t maxBytes, std::string& out)
{
    std::string bytes;
    if (!regularFileDetail::read(path, maxBytes, [&bytes](size_t size) {
            bytes.resize(size);
            return bytes.data();
        }))
        return false;
    out = std::move(bytes);
    return true;
}

bool readRegularFile(const std::string& path, uint64_t maxBytes, juce::MemoryBlock& out)
{
    juce::MemoryBlock bytes;
    if (!regularFileDetail::read(path, maxBytes, [&bytes](size_t size) {
            bytes.setSize(size, false);
            return static_cast<char*>(bytes.getData());
        }))
        return false;
    out.swapWith(bytes);
    return true;
}
