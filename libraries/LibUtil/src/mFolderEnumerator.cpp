#include "LibUtil/src/mFolderEnumerator.h"

#include <sys/stat.h>

mFolderEnumerator_Posix::mFolderEnumerator_Posix(const mString& path, uint32_t flags)
    : path_(path.replaced('\\', '/')), flags_(flags)
{
}

mFolderEnumerator_Posix::~mFolderEnumerator_Posix()
{
    if (directory_)
        closedir(directory_);
}

bool mFolderEnumerator_Posix::next(mString& name)
{
    if (finished_)
        return false;
    mode_ = 0;
    if (!directory_)
    {
        directory_ = opendir(path_.c_str());
        if (!directory_)
        {
            finished_ = true;
            return false;
        }
    }
    for (;;)
    {
        // One enumerator reads its own directory stream, so readdir is reentrant enough here.
        const dirent* entry = readdir(directory_);
        if (!entry)
        {
            finished_ = true;
            return false;
        }
        mStringBuilder fullPath(256);
        fullPath.append(path_);
        fullPath.appendChar('/');
        fullPath.appendChars(entry->d_name, -1);
        struct stat status {};
        // An entry whose target cannot be read (a dangling link) is described by the link itself.
        if (stat(fullPath.c_str(), &status) != 0 && lstat(fullPath.c_str(), &status) != 0)
            status.st_mode = 0;
        mode_ = status.st_mode;
        const bool directory = S_ISDIR(mode_);
        if (((flags_ & mEnumDirectoriesOnly) && !directory) || ((flags_ & mEnumFilesOnly) && directory))
            continue;
        name = mString(entry->d_name);
        return true;
    }
}

bool mFolderEnumerator_Posix::isDirectory() { return S_ISDIR(mode_); }
