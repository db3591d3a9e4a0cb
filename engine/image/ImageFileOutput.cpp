#include "image/ImageFileOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Log.h"

ImageFileOutput::ImageFileOutput(const std::string& file) : path(file)
{
    if (!path.empty())
        descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        broken = true;
        Log::error("can't write \"%s\": %s", path.c_str(), std::strerror(errno));
    }
}

ImageFileOutput::~ImageFileOutput()
{
    if (descriptor < 0)
        return;
    ::close(descriptor);
    std::remove(path.c_str());
}

void ImageFileOutput::fail(const char* what)
{
    if (!broken)
        Log::error("can't %s \"%s\": %s", what, path.c_str(), std::strerror(errno));
    broken = true;
}

bool ImageFileOutput::write(const void* data, size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    while (!broken && length > 0)
    {
        const ssize_t count = ::write(descriptor, bytes, length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            if (count == 0)
                errno = ENOSPC;
            fail("write");
            break;
        }
        bytes += count;
        length -= size_t(count);
        position += count;
    }
    return !broken;
}

size_t ImageFileOutput::read(void* data, size_t length)
{
    if (broken)
        return 0;
    ssize_t count;
    do
        count = ::read(descriptor, data, length);
    while (count < 0 && errno == EINTR);
    if (count < 0)
    {
        fail("read back");
        return 0;
    }
    position += count;
    return size_t(count);
}

bool ImageFileOutput::seek(int64_t offset, int whence)
{
    if (broken)
        return false;
    const off_t at = ::lseek(descriptor, off_t(offset), whence);
    if (at < 0)
    {
        fail("seek in");
        return false;
    }
    position = int64_t(at);
    return true;
}

bool ImageFileOutput::finish()
{
    if (descriptor < 0)
        return false;
    if (::close(descriptor) != 0 && !broken)
        fail("close");
    descriptor = -1;
    if (broken)
        std::remove(path.c_str());
    return !broken;
}
