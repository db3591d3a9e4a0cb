/*
 * Holds a shared lock on a whole file for as long as a FileLock keeps its descriptor open, and can
 * ask whether an exclusive lock would be possible. The locks belong to the open file, not the
 * process, so closing the probe's descriptor leaves a lock held elsewhere in this process intact,
 * and such a lock also counts as a conflict. A descriptor of -1 means that nothing is held.
 */
#include "base/FileLock.h"

#include "base/FileName.h"
#include "base/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace fileLockDetail {

// The whole file, however it grows.
struct flock wholeFile(short type)
{
    struct flock region{};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 0;
    region.l_pid = 0; // must be 0 for locks owned by the open file
    return region;
}

// Close-on-exec: a child program must not keep the file, and with it the lock, alive.
int openForReading(const FileName& name) { return ::open(name.toString().c_str(), O_RDONLY | O_CLOEXEC); }

bool requireAbsolute(const FileName& name)
{
    if (name.isAbsolute())
        return true;
    reportError("File name must be absolute.");
    return false;
}

} // namespace fileLockDetail

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept : mDescriptor(std::exchange(other.mDescriptor, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    // Without this test a self-move would close the descriptor and lose the lock.
    if (this != &other)
    {
        release();
        mDescriptor = std::exchange(other.mDescriptor, -1);
    }
    return *this;
}

bool FileLock::lockForReading(const FileName& name)
{
    if (!fileLockDetail::requireAbsolute(name))
        return false;
    // An earlier lock is given up before the new attempt, so a failed open or lock leaves none; a
    // relative name returns earlier and keeps it.
    release();
    mDescriptor = fileLockDetail::openForReading(name);
    if (mDescriptor < 0)
        return false;
    struct flock region = fileLockDetail::wholeFile(F_RDLCK);
    // Does not wait: a conflicting write lock makes the call fail at once.
    if (::fcntl(mDescriptor, F_OFD_SETLK, &region) == 0)
        return true;
    release();
    return false;
}

void FileLock::release()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
    mDescriptor = -1;
}

bool FileLock::canLockForWriting(const FileName& name)
{
    if (!fileLockDetail::requireAbsolute(name))
        return false;
    const int descriptor = fileLockDetail::openForReading(name);
    // A file that does not exist has no lock in the way; other open errors count as busy.
    if (descriptor < 0)
        return errno == ENOENT;
    struct flock region = fileLockDetail::wholeFile(F_WRLCK);
    // Only asks and takes no lock, so a read-only descriptor is enough. The kernel overwrites
    // region with a conflicting lock, or sets its type to F_UNLCK when there is none.
    if (::fcntl(descriptor, F_OFD_GETLK, &region) != 0)
        region.l_type = F_WRLCK; // an unanswered question counts as busy
    const bool unlocked = region.l_type == F_UNLCK;
    std::printf("result is %d, so result is %s.\n", region.l_type, unlocked ? "success" : "fail");
    ::close(descriptor);
    return unlocked;
}
