/*
 * Supplies the steps for saving a file through a temporary one beside it: finding the real file
 * behind links, telling why it may not be written, creating the temporary and giving it the
 * permissions of the target. A FileLock on the temporary marks a save in progress, and
 * removeAbandonedTemporaries relies on that mark to delete only leftovers that nobody holds.
 * Creation and cleanup therefore have to agree on the name pattern and on the lock.
 */
#include "base/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileLock.h"
#include "base/FileName.h"

namespace fileReplacementDetail
{
using FileReplacement::folderOf;

// As the kernel's own bound on links in one lookup.
constexpr int maxLinkHops = 40;
// Gives the numbers 0 to 9999, well inside the nine digits that allDigits accepts at cleanup.
constexpr int temporaryNameAttempts = 10000;

std::string leafOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readLink(const std::string& path, std::string& out)
{
    std::vector<char> buffer(PATH_MAX);
    for (;;)
    {
        // readlink neither ends the text with a zero nor tells when it cuts it off. A completely
        // filled buffer may hold a shortened path, so it is doubled and read again.
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (size_t(length) < buffer.size())
        {
            out.assign(buffer.data(), size_t(length));
            // An empty link counts as a failure, which lets target look at the first character
            // without a check.
            return !out.empty();
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The path with its folder's links resolved; as it is when the folder does not exist (the save
// then fails where it creates its file).
std::string withRealFolder(const std::string& path)
{
    // With a null buffer realpath allocates the result, so it has to be freed with free.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folderOf(path).c_str(), nullptr), &std::free);
    if (!real)
        return path;
    const std::string folder(real.get());
    // Without the special case a file in the root would become "//name".
    return (folder == "/" ? "" : folder) + "/" + leafOf(path);
}

bool allDigits(const std::string& text)
{
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Removes the file when it is a regular file that no save holds, checked on the very file the
// name names at the removal (a save that made a new file under the name meanwhile keeps it).
void removeIfAbandoned(const std::string& path)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a named pipe from
    // stalling it.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return;
    struct stat opened;
    struct stat named;
    // Zero start and length cover the whole file, and the F_OFD commands require a zero l_pid.
    struct flock region{};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    // F_OFD_GETLK only asks and takes no lock. An exclusive request conflicts even with the shared
    // lock of a FileLock, and l_type turns to F_UNLCK only when nothing stands in its way.
    const bool unheld = ::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
                        ::fcntl(descriptor, F_OFD_GETLK, &region) == 0 && region.l_type == F_UNLCK;
    if (unheld && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlink(path.c_str());
    ::close(descriptor);
}

mode_t permissionBits(mode_t mode)
{
    return mode & (S_ISUID | S_ISGID | S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO);
}
} // namespace fileReplacementDetail

// "scene" gives ".", "/scene" gives "/" and "/a/scene" gives "/a".
std::string FileReplacement::folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows links by hand so that a link to a file not yet there still yields the path to create.
// Empty when a link cannot be read or the chain is too long, as in a loop.
std::string FileReplacement::target(const std::string& path)
{
    using namespace fileReplacementDetail;
    std::string current = path;
    for (int hop = 0; hop <= maxLinkHops; ++hop)
    {
        struct stat status;
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return withRealFolder(current);
        std::string link;
        if (!readLink(current, link))
            return std::string();
        // A relative link counts from the folder of the link itself: "/p/a" pointing to "d/b"
        // leads to "/p/d/b".
        current = link.front() == '/' ? link : folderOf(current) + "/" + link;
    }
    return std::string();
}

// The cleanup recognises "saving-" and digits after the target's name, so both must change
// together.
std::string FileReplacement::temporaryName(const std::string& target, int n)
{
    return target + ".saving-" + std::to_string(n);
}

// On success the caller owns the returned descriptor, and hold keeps its own lock on the file. On
// failure the result is -1 and temporary is empty. The target must be absolute, as the lock
// refuses relative names.
int FileReplacement::createBeside(const std::string& target, std::string& temporary, FileLock& hold)
{
    for (int n = 0; n < fileReplacementDetail::temporaryNameAttempts; ++n)
    {
        temporary = temporaryName(target, n);
        // Readable as well: image encoders read back what they wrote.
        const int descriptor = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
        {
            if (hold.lockForReading(FileName(temporary)))
                return descriptor;
            ::close(descriptor);
            ::unlink(temporary.c_str());
            break;
        }
        // Only a taken name is worth another number; a missing folder or denied access would fail
        // the same way each time.
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return -1;
}

void FileReplacement::removeAbandonedTemporaries(const std::string& target, LegacyTemporaryCheck legacyCheck)
{
    using namespace fileReplacementDetail;
    if (target.empty())
        return;
    const std::string folder = folderOf(target);
    const std::string prefix = leafOf(target) + ".";
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
    if (!listing)
        return;
    // Names are collected first, because deleting entries while readdir runs leaves open what it
    // still returns.
    std::vector<std::string> abandoned;
    while (const dirent* entry = ::readdir(listing.get()))
    {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        // compare fails on a rest shorter than "saving-", so substr(7) is reached only when it is
        // in range.
        const bool saving = rest.compare(0, 7, "saving-") == 0 && allDigits(rest.substr(7));
        // A name ending in bare digits may be a user's own file, so it goes only if the caller's
        // check claims it.
        if (saving || (allDigits(rest) && legacyCheck != nullptr && legacyCheck(path)))
            abandoned.push_back(path);
    }
    for (const std::string& path : abandoned)
        removeIfAbandoned(path);
}

// An empty result means that no reason was found, not that the write will succeed.
std::string FileReplacement::writeRefusal(const std::string& target)
{
    struct stat status;
    // A file that is not there, or cannot be reached, is for the save itself to fail on.
    if (target.empty() || ::stat(target.c_str(), &status) != 0)
        return std::string();
    // Comes before the access check, which a privileged user passes even when no write bit is set.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "the file is read-only: its permissions let no one write it";
    // AT_EACCESS asks for the effective user, the one that opening a file goes by; the default is
    // the real user.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
        return std::string();
    if (errno == EROFS)
        return "the file lies on a read-only file system";
    return errno == EACCES || errno == EPERM ? "the file's permissions do not let this user write it" : std::string();
}

bool FileReplacement::keepPermissions(int descriptor, const std::string& target)
{
    struct stat status;
    // With no target yet there is nothing to copy, and the new file keeps the mode it was created
    // with.
    if (::stat(target.c_str(), &status) != 0)
        return errno == ENOENT;
    // Unlike the mode given to open, this one is not reduced by the umask.
    return ::fchmod(descriptor, fileReplacementDetail::permissionBits(status.st_mode)) == 0;
}

// The same rule for a caller that has the temporary's name rather than an open descriptor.
bool FileReplacement::keepPermissions(const std::string& temporary, const std::string& target)
{
    struct stat status;
    if (::stat(target.c_str(), &status) != 0)
        return errno == ENOENT;
    return ::chmod(temporary.c_str(), fileReplacementDetail::permissionBits(status.st_mode)) == 0;
}
