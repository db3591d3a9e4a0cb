#pragma once
// An open input archive: the entry to its objects and its time samplings. Handles are cheap to
// copy and share one archive; objects and properties taken from it keep it alive.
//
// Closing ends every read: operations that reach the archive's data (children, properties,
// samples) throw Exception afterwards, from any handle and any thread, and a close waits for
// the reads under way. Reads from several threads at once are safe.

#include "AbcTypes.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace AbcReader {

class ArchiveReader;
class IObject;

class IArchive
{
public:
    IArchive() = default;
    explicit IArchive(std::shared_ptr<ArchiveReader> reader);

    // Each throws Exception with a text that names the archive and what failed; an HDF5
    // archive is refused by name. The archive's name in error texts is the path or the name.
    static IArchive openFile(const std::string& path);
    static IArchive openStream(std::unique_ptr<std::istream> stream, const std::string& name);
    static IArchive openMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, const std::string& name);

    bool valid() const { return mReader != nullptr; }
    const std::string& getName() const;
    IObject getTop() const;
    // The archive's own metadata, which its top object carries too.
    const MetaData& getMetaData() const;

    size_t getNumTimeSamplings() const;
    // Throws for an unknown index.
    TimeSamplingPtr getTimeSampling(size_t index) const;
    uint64_t getMaxNumSamplesForTimeSamplingIndex(size_t index) const;

    bool isOpen() const;
    void close();

    const std::shared_ptr<ArchiveReader>& reader() const { return mReader; }

private:
    std::shared_ptr<ArchiveReader> mReader;
};

} // namespace AbcReader
