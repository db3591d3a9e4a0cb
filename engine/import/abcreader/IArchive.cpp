/*
 * Turns a path, stream or memory block into a byte source, has openOgawaArchive build a reader on
 * it, and wraps that reader in a handle. The getters pass through one check that throws for a
 * handle without a reader, whereas isOpen and close accept such a handle.
 */
#include "IArchive.h"

#include "AbcException.h"
#include "ArchiveBackend.h"
#include "ByteSource.h"
#include "IObject.h"
#include "OgawaArchive.h"
#include "TimeSampling.h"

#include <istream>

namespace AbcReader {

namespace iArchiveDetail {

const ArchiveReader& checked(const std::shared_ptr<ArchiveReader>& reader)
{
    if (!reader)
        throw Exception("an invalid archive was used");
    return *reader;
}

} // namespace iArchiveDetail

IArchive::IArchive(std::shared_ptr<ArchiveReader> reader) : mReader(std::move(reader)) {}

IArchive IArchive::openFile(const std::string& path)
{
    return IArchive(openOgawaArchive(ByteSource::openFile(path), path));
}

IArchive IArchive::openStream(std::unique_ptr<std::istream> stream, const std::string& name)
{
    std::unique_ptr<ByteSource> source;
    try
    {
        source = ByteSource::fromStream(std::move(stream));
    }
    catch (const Exception& error)
    {
        // The stream source does not know the archive's name, so it is put in front here; errors
        // from openFile already start with the path.
        throw Exception(name + ": " + error.what());
    }
    return IArchive(openOgawaArchive(std::move(source), name));
}

IArchive IArchive::openMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, const std::string& name)
{
    return IArchive(openOgawaArchive(ByteSource::fromMemory(std::move(bytes)), name));
}

const std::string& IArchive::getName() const
{
    return iArchiveDetail::checked(mReader).name();
}

IObject IArchive::getTop() const
{
    // Called just for its exception, before the reader is handed on.
    iArchiveDetail::checked(mReader);
    return IObject::top(mReader);
}

const MetaData& IArchive::getMetaData() const
{
    return *iArchiveDetail::checked(mReader).metaData();
}

size_t IArchive::getNumTimeSamplings() const
{
    return iArchiveDetail::checked(mReader).timeSamplings().size();
}

TimeSamplingPtr IArchive::getTimeSampling(size_t index) const
{
    const ArchiveReader& reader = iArchiveDetail::checked(mReader);
    // Checked here so that the error names the archive's time samplings and the index asked for.
    if (index >= reader.timeSamplings().size())
        reader.fail("time samplings", "no time sampling " + std::to_string(index));
    return reader.timeSamplings()[index];
}

uint64_t IArchive::getMaxNumSamplesForTimeSamplingIndex(size_t index) const
{
    return iArchiveDetail::checked(mReader).maxSamples(index);
}

bool IArchive::isOpen() const
{
    return mReader && mReader->isOpen();
}

void IArchive::close()
{
    // The reader is closed but not released, so valid() stays true and copies of the handle see
    // the closed state.
    if (mReader)
        mReader->close();
}

} // namespace AbcReader
