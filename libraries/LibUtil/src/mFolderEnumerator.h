#pragma once
// Lists the entries of a folder one by one ("." and ".." included, like any directory).

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>

#include "LibUtil/src/mRefCounted.h"
#include "LibUtil/src/mString.h"

enum mEnumFlags : uint32_t
{
    mEnumDirectoriesOnly = 1,
    mEnumFilesOnly = 2,
};

class mFolderEnumerator : public mRefCountedV
{
public:
    // Stores the next entry's bare name; false when there are no more (and from then on).
    virtual bool next(mString& name) = 0;
    virtual bool isDirectory() = 0;
};

class mFolderEnumerator_Posix : public mFolderEnumerator
{
public:
    // The folder is opened at the first next.
    mFolderEnumerator_Posix(const mString& path, uint32_t flags);

    bool next(mString& name) override;
    bool isDirectory() override;

protected:
    ~mFolderEnumerator_Posix() override;

private:
    mString path_;
    uint32_t flags_;
    bool finished_ = false;
    DIR* directory_ = nullptr;
    mode_t mode_ = 0;
};
