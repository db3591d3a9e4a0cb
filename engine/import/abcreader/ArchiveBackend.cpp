/*
 * Implements what the back ends share: the lock that keeps reads and closing apart, error texts,
 * child paths and property lookup by name.
 */
#include "ArchiveBackend.h"

#include "AbcException.h"

namespace AbcReader {

std::shared_lock<std::shared_mutex> ArchiveReader::readLock() const
{
    std::shared_lock<std::shared_mutex> lock(mMutex);
    // Checked under the lock, so the archive cannot close between this test and the caller's read.
    if (!mOpen)
        throw Exception(mName + ": the archive is closed");
    return lock;
}

bool ArchiveReader::isOpen() const
{
    std::shared_lock<std::shared_mutex> lock(mMutex);
    return mOpen;
}

void ArchiveReader::close()
{
    std::unique_lock<std::shared_mutex> lock(mMutex);
    // A repeated close ends here, so releaseData runs once.
    if (!mOpen)
        return;
    mOpen = false;
    releaseData();
}

void ArchiveReader::fail(const std::string& where, const std::string& what) const
{
    throw Exception(mName + ": " + where + ": " + what);
}

ObjectHeader ObjectReader::childHeader(size_t index) const
{
    ObjectHeader child;
    child.name = childName(index);
    // The top object's "/" is dropped to avoid a double slash: "/" gives "/a", and "/a" gives
    // "/a/b".
    child.fullName = (header().fullName == "/" ? "" : header().fullName) + "/" + child.name;
    child.metaData = childMetaData(index);
    return child;
}

const PropertyHeader* CompoundReader::findProperty(const std::string& name, size_t* index) const
{
    for (size_t i = 0, n = numProperties(); i < n; ++i)
    {
        const PropertyHeader& header = propertyHeader(i);
        if (header.name == name)
        {
            // Left untouched when nothing matches.
            if (index)
                *index = i;
            return &header;
        }
    }
    return nullptr;
}

} // namespace AbcReader
