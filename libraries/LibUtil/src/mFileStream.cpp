/*
 * Implements a seekable stream over one POSIX descriptor, which the object owns and closes. Reads,
 * writes, tell and eof all work on the descriptor's single file position, so a seek affects
 * whichever comes next. Failed writes and flushes are remembered in a flag that stays set, instead
 * of being returned.
 */
#include "LibUtil/src/mFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "LibUtil/src/mString.h"

int mFileStream_Posix::platformFlags(uint32_t flags)
{
    // Without a write flag the file opens read-only. Write, create and truncate together (2 + 4 +
    // 8 = 14) give O_WRONLY | O_CREAT | O_TRUNC.
    int platform = O_RDONLY;
    if ((flags & mOpenWrite) && (flags & mOpenRead))
        platform = O_RDWR;
    else if (flags & mOpenWrite)
        platform = O_WRONLY;
    if (flags & mOpenCreate)
    {
        platform |= O_CREAT;
        // POSIX leaves O_EXCL without O_CREAT undefined, so the exclusive flag counts just when
        // creating.
        if (flags & mOpenExclusive)
            platform |= O_EXCL;
    }
    if (flags & mOpenTruncate)
        platform |= O_TRUNC;
    // Keeps the descriptor from leaking into programs started with exec.
    return platform | O_CLOEXEC;
}

mFileStream_Posix* mFileStream_Posix::open(const char* path, uint32_t flags)
{
    if (!path)
        return nullptr;
    const mString platformPath = mString(path).replaced('\\', '/');
    const int descriptor = ::open(platformPath.c_str(), platformFlags(flags), 0666);
    if (descriptor < 0)
        return nullptr;
    return new mFileStream_Posix(descriptor);
}

mFileStream_Posix::~mFileStream_Posix()
{
    if (descriptor_ != -1)
        ::close(descriptor_);
}

int64_t mFileStream_Posix::read(void* buffer, uint64_t n)
{
    const size_t want = n > uint64_t(SSIZE_MAX) ? size_t(SSIZE_MAX) : size_t(n);
    ssize_t got;
    do
        got = ::read(descriptor_, buffer, want);
    while (got < 0 && errno == EINTR);
    // An error yields 0, the same value as the end of the file.
    return got < 0 ? 0 : got;
}

void mFileStream_Posix::write(const void* data, uint64_t n)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The system may accept part of a piece: if 4 of 10 bytes are taken, the next round offers the
    // remaining 6.
    while (n > 0)
    {
        const size_t piece = n > uint64_t(SSIZE_MAX) ? size_t(SSIZE_MAX) : size_t(n);
        const ssize_t written = ::write(descriptor_, bytes, piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            writeError_ = true;
            return;
        }
        bytes += written;
        n -= uint64_t(written);
    }
}

void mFileStream_Posix::flush()
{
    // EINVAL means that the descriptor, such as a pipe, does not support syncing, so it does not
    // count as a write error.
    if (descriptor_ != -1 && ::fsync(descriptor_) != 0 && errno != EINVAL)
        writeError_ = true;
}

int64_t mFileStream_Posix::tell() { return ::lseek(descriptor_, 0, SEEK_CUR); }

int64_t mFileStream_Posix::size()
{
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0)
        return -1;
    return status.st_size;
}

int64_t mFileStream_Posix::seek(int64_t offset, int origin)
{
    const int whence = origin == kFromCurrent ? SEEK_CUR : (origin == kFromEnd ? SEEK_END : SEEK_SET);
    return ::lseek(descriptor_, offset, whence);
}

// True as soon as the position reaches the size, without a read having to hit the end first.
bool mFileStream_Posix::eof() { return tell() >= size(); }

uint64_t mFileStream_Posix::accessTime()
{
    struct stat status {};
    return ::fstat(descriptor_, &status) == 0 ? fromUnixSeconds(status.st_atime) : 0;
}

uint64_t mFileStream_Posix::modificationTime()
{
    struct stat status {};
    return ::fstat(descriptor_, &status) == 0 ? fromUnixSeconds(status.st_mtime) : 0;
}

void mFileStream_Posix::setTimes(uint64_t accessTicks, bool accessExact, uint64_t modificationTicks,
                                 bool modificationExact)
{
    // Takes the 1601 scale back to Unix time. 116444736015000000 ticks are 11644473601 s; less the
    // offset of 11644473600 s that leaves 1 s, and the remaining 5000000 ticks become 500000
    // microseconds. The subtraction is signed so that times before 1970 come out negative.
    auto toTimeval = [](uint64_t ticks, bool exact) {
        timeval value{};
        value.tv_sec = time_t(int64_t(ticks / kTicksPerSecond) - int64_t(kEpochOffset / kTicksPerSecond));
        value.tv_usec = exact ? suseconds_t((ticks % kTicksPerSecond) / 10) : 0;
        return value;
    };
    const timeval times[2] = {toTimeval(accessTicks, accessExact), toTimeval(modificationTicks, modificationExact)};
    ::futimes(descriptor_, times);
}

// futimes sets both times at once, so the one not being changed is read back and passed along in
// whole seconds.
void mFileStream_Posix::setAccessTime(uint64_t time) { setTimes(time, true, modificationTime(), false); }
void mFileStream_Posix::setModificationTime(uint64_t time) { setTimes(accessTime(), false, time, true); }
