/*
 * Opens a chunk-indexed entry in a package writer and passes Boost's writes on to its stream.
 */
#include "project/DruxEntrySink.h"

#include "Drux/src/mDruxFormat.h"
#include "Drux/src/mDruxWriter.h"

DruxEntrySink::DruxEntrySink(mDruxWriter& writer, const FileName& name) : entryName(name)
{
    DruxSegmentInfo* entry = writer.addEntry(name.toRelativeString().c_str(), 0, false);
    if (entry)
        stream = mRef<mStream>::adopt(writer.openEntryStream(entry, mDruxChunkIndexed));
}

std::streamsize DruxEntrySink::write(const char* data, std::streamsize count)
{
    if (!stream || count < 0)
        return -1;
    stream->write(data, uint64_t(count));
    // Failure shows only in the stream's error state, so the count is all or nothing.
    return stream->hasWriteError() ? -1 : count;
}
