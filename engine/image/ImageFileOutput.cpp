#include "image/ImageFileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/FileName.h"
#include "base/FileReplacement.h"
#include "base/Log.h"

namespace imageFileOutputDetail
{
constexpr int temporaryNameAttempts = 10000;

// File systems without unnamed files answer O_TMPFILE so.
bool lacksUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}
} // namespace imageFileOutputDetail

ImageFileOutput::ImageFileOutput(const std::string& file) : path(file)
{
    target = path.empty() ? std::string() : FileReplacement::target(path);
    struct stat status;
    if (target.empty())
        refuse(path.empty() ? "no file name" : "its symbolic links lead in a circle");
    else if (::stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        refuse(std::strerror(EISDIR));
    else if (const std::string refusal = FileReplacement::writeRefusal(target); !refusal.empty())
        refuse(refusal);
    else if (!openBeside())
    {
        broken = true;
        Log::error("can't write \"%s\": %s", path.c_str(), std::strerror(errno));
    }
    else if (!FileReplacement::keepPermissions(descriptor, target))
        fail("give the permissions of");
}

ImageFileOutput::~ImageFileOutput()
{
    discard();
}

bool ImageFileOutput::openBeside()
{
    using namespace imageFileOutputDetail;
    FileReplacement::removeAbandonedTemporaries(target, nullptr);
    descriptor = ::open(FileReplacement::folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor >= 0 || !lacksUnnamedFiles(errno))
        return descriptor >= 0;
    descriptor = FileReplacement::createBeside(target, temporary, hold);
    return descriptor >= 0;
}

// Links the unnamed content under a temporary name beside the target, the name the rename then
// moves at once. The content is locked first, so that another save of the same target never
// takes the name for an abandoned one; a process killed between the link and the rename leaves
// the name, which the next save of the target removes.
bool ImageFileOutput::nameBeside()
{
    if (!temporary.empty())
        return true;
    struct flock region{};
    region.l_type = F_RDLCK;
    region.l_whence = SEEK_SET;
    if (::fcntl(descriptor, F_OFD_SETLK, &region) != 0)
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    for (int n = 0; n < imageFileOutputDetail::temporaryNameAttempts; ++n)
    {
        const std::string name = FileReplacement::temporaryName(target, n);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        {
            temporary = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

void ImageFileOutput::discard()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
    hold.release();
}

void ImageFileOutput::refuse(const std::string& reason)
{
    broken = true;
    Log::error("can't write \"%s\": %s", path.c_str(), reason.c_str());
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

// The content is on the disk before its name replaces the target's (a crash then finds the old
// image or the new one), and the close comes after: the synced file has nothing left to fail on,
// and its lock holds the temporary name until the rename has moved it.
bool ImageFileOutput::finish()
{
    if (descriptor < 0)
        return false;
    if (!broken && ::fsync(descriptor) != 0)
        fail("write");
    if (!broken && !nameBeside())
        fail("write");
    if (!broken && std::rename(temporary.c_str(), target.c_str()) != 0)
        fail("replace");
    if (!broken)
        temporary.clear();
    const int closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0 && !broken)
        fail("close");
    discard();
    return !broken;
}
