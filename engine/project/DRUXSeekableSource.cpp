/*
 * Reads and seeks one package entry for Boost.Iostreams and keeps a process-wide list of live
 * sources by package path. Constructors add the source to the list and the destructor takes it
 * out. A save can collect the sources of a path with sourcesOf and call rebind on each, which
 * moves the source to another stream and lists it under the new package's path. Each source's own
 * lock guards its stream, while one mutex guards the list.
 */
#include "project/DRUXSeekableSource.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <juce_core/juce_core.h>

#include "LibUtil/src/mStream.h"
#include "project/FileReference.h"
#include "project/Package.h"

namespace druxSeekableSourceDetail
{
std::mutex registryMutex;
std::map<FileName, std::vector<DRUXSeekableSource*>, ExactFileNameLess>& registry()
{
    // Allocated once and never deleted, so a source destroyed during static destruction can still
    // unregister.
    static auto* sources = new std::map<FileName, std::vector<DRUXSeekableSource*>, ExactFileNameLess>;
    return *sources;
}
} // namespace druxSeekableSourceDetail

DRUXSeekableSource::DRUXSeekableSource(Package* package, const FileName& entryName, mSeekableStream* entryStream)
    : name(entryName), owner(package), lock(std::make_unique<juce::ReadWriteLock>()), stream(entryStream)
{
    if (stream)
        stream->addRef();
    registerSource();
}

// Boost.Iostreams keeps its own copy of a device, so a copy must be listed too. It shares the
// stream, and with it the read position, but has its own lock.
DRUXSeekableSource::DRUXSeekableSource(const DRUXSeekableSource& other)
    : name(other.name), owner(other.owner), lock(std::make_unique<juce::ReadWriteLock>()), stream(other.stream)
{
    if (stream)
        stream->addRef();
    registerSource();
}

DRUXSeekableSource::~DRUXSeekableSource()
{
    unregisterSource();
    if (stream)
        stream->release();
}

std::streamsize DRUXSeekableSource::read(char* buffer, std::streamsize count)
{
    const juce::ScopedReadLock reading(*lock);
    if (!stream || count <= 0)
        return -1;
    const int64_t got = stream->read(buffer, uint64_t(count));
    // Boost reads -1 as the end of the sequence.
    return got > 0 ? std::streamsize(got) : -1;
}

std::streampos DRUXSeekableSource::seek(boost::iostreams::stream_offset offset, std::ios_base::seekdir direction)
{
    const juce::ScopedWriteLock writing(*lock);
    if (!stream)
        return std::streampos(-1);
    if (direction == std::ios_base::beg)
        stream->seek(offset, mSeekableStream::kFromStart);
    else if (direction == std::ios_base::cur)
        stream->seek(offset, mSeekableStream::kFromCurrent);
    else if (direction == std::ios_base::end)
        stream->seek(offset, mSeekableStream::kFromEnd);
    return std::streampos(stream->tell());
}

void DRUXSeekableSource::rebind(Package* package, const FileName& entryName, mSeekableStream* entryStream)
{
    const juce::ScopedWriteLock writing(*lock);
    // Must come before owner changes, because the list entry is looked up by the old owner's path.
    unregisterSource();
    if (entryStream)
    {
        // The old position is read before the old stream is released: a source at byte 500 goes on
        // at byte 500 of the new one.
        if (stream)
            entryStream->seek(stream->tell(), mSeekableStream::kFromStart);
        // Taken before the release below, so passing the stream already held cannot free it.
        entryStream->addRef();
    }
    if (stream)
        stream->release();
    stream = entryStream;
    name = entryName;
    owner = RefPtr<Package>(package);
    registerSource();
}

void DRUXSeekableSource::registerSource()
{
    if (!owner)
        return;
    std::lock_guard<std::mutex> guard(druxSeekableSourceDetail::registryMutex);
    druxSeekableSourceDetail::registry()[owner->path()].push_back(this);
}

void DRUXSeekableSource::unregisterSource()
{
    if (!owner)
        return;
    std::lock_guard<std::mutex> guard(druxSeekableSourceDetail::registryMutex);
    auto& registry = druxSeekableSourceDetail::registry();
    auto list = registry.find(owner->path());
    if (list == registry.end())
        return;
    auto& sources = list->second;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    // Empty lists are dropped, so openPackages reports only paths that have a live source.
    if (sources.empty())
        registry.erase(list);
}

// Appends to out without clearing it. The pointers carry no ownership and the mutex is released on
// return, so they are good only while those sources live.
void DRUXSeekableSource::sourcesOf(const FileName& packagePath, std::vector<DRUXSeekableSource*>& out)
{
    std::lock_guard<std::mutex> guard(druxSeekableSourceDetail::registryMutex);
    auto& registry = druxSeekableSourceDetail::registry();
    auto list = registry.find(packagePath);
    if (list != registry.end())
        out.insert(out.end(), list->second.begin(), list->second.end());
}

void DRUXSeekableSource::openPackages(std::vector<FileName>& out)
{
    std::lock_guard<std::mutex> guard(druxSeekableSourceDetail::registryMutex);
    for (const auto& entry : druxSeekableSourceDetail::registry())
        out.push_back(entry.first);
}
