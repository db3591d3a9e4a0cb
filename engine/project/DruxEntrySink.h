#pragma once
// A stream sink over one new entry of a package being written: an entry's bytes can be written
// through std::ostream by way of boost::iostreams::stream<DruxEntrySink>.

#include <ios>

#include <boost/iostreams/categories.hpp>

#include "LibUtil/src/mRefCounted.h"
#include "LibUtil/src/mStream.h"
#include "base/FileName.h"

class mDruxWriter;

class DruxEntrySink
{
public:
    using char_type = char;
    using category = boost::iostreams::sink_tag;

    // Adds the entry to the writer's first section and opens its stream.
    DruxEntrySink(mDruxWriter& writer, const FileName& name);

    // The count written, or -1 when the entry could not be opened or the write failed.
    std::streamsize write(const char* data, std::streamsize count);

    bool isOpen() const { return stream.get() != nullptr; }
    const FileName& name() const { return entryName; }

private:
    FileName entryName;
    mRef<mStream> stream;
};
