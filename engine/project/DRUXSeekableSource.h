#pragma once
// One package entry as a Boost.Iostreams seekable source, for readers built on standard
// streams (OBJ, Alembic). Every live source is listed under its package's path, so that a save
// can find the sources over a package it rewrites and move them to the new file.

#include <iosfwd>
#include <memory>
#include <vector>

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/positioning.hpp>

#include "base/FileName.h"
#include "nodes/RefCounter.h"

namespace juce { class ReadWriteLock; }
class mSeekableStream;
class Package;

class DRUXSeekableSource
{
public:
    using char_type = char;
    struct category : boost::iostreams::input_seekable, boost::iostreams::device_tag
    {
    };

    // Holds a reference to the package and one to the entry stream.
    DRUXSeekableSource(Package* package, const FileName& entryName, mSeekableStream* entryStream);
    DRUXSeekableSource(const DRUXSeekableSource& other);
    DRUXSeekableSource& operator=(const DRUXSeekableSource&) = delete;
    virtual ~DRUXSeekableSource();

    std::streamsize read(char* buffer, std::streamsize count);
    std::streampos seek(boost::iostreams::stream_offset offset, std::ios_base::seekdir direction);
    // Moves the source to the same entry of another (rewritten) package, keeping its position.
    void rebind(Package* package, const FileName& entryName, mSeekableStream* entryStream);

    const FileName& entryName() const { return name; }
    Package* package() const { return owner.get(); }

    static void sourcesOf(const FileName& packagePath, std::vector<DRUXSeekableSource*>& out);
    static void openPackages(std::vector<FileName>& out);

private:
    void registerSource();
    void unregisterSource();

    FileName name;
    RefPtr<Package> owner;
    std::unique_ptr<juce::ReadWriteLock> lock;
    mSeekableStream* stream;
};
