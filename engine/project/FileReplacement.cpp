#include "project/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileReplacementDetail
{
// As the kernel's own bound on links in one lookup.
constexpr int maxLinkHops = 40;
constexpr int temporaryNameAttempts = 10000;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (size_t(length) < buffer.size())
        {
            out.assign(buffer.data(), size_t(length));
            return !out.empty();
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The path with its folder's links resolved; as it is when the folder does not exist (the save
// then fails where it creates its file).
std::string withRealFolder(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folderOf(path).c_str(), nullptr), &std::free);
    if (!real)
        return path;
    const std::string folder(real.get());
    return (folder == "/" ? "" : folder) + "/" + leafOf(path);
}

mode_t permissionBits(mode_t mode)
{
    return mode & (S_ISUID | S_ISGID | S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO);
}
} // namespace fileReplacementDetail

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
        current = link.front() == '/' ? link : folderOf(current) + "/" + link;
    }
    return std::string();
}

int FileReplacement::createBeside(const std::string& target, std::string& temporary)
{
    for (int n = 0; n < fileReplacementDetail::temporaryNameAttempts; ++n)
    {
        temporary = target + ".saving-" + std::to_string(n);
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return descriptor;
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return -1;
}

bool FileReplacement::keepPermissions(int descriptor, const std::string& target)
{
    struct stat status;
    if (::stat(target.c_str(), &status) != 0)
        return errno == ENOENT;
    return ::fchmod(descriptor, fileReplacementDetail::permissionBits(status.st_mode)) == 0;
}

bool FileReplacement::keepPermissions(const std::string& temporary, const std::string& target)
{
    struct stat status;
    if (::stat(target.c_str(), &status) != 0)
        return errno == ENOENT;
    return ::chmod(temporary.c_str(), fileReplacementDetail::permissionBits(status.st_mode)) == 0;
}
