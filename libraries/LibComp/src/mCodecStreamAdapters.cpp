/*
 * Forwards codec reads and writes to base library streams; a negative read result becomes 0, the
 * end of data.
 */
#include "LibComp/src/mCodecStreamAdapters.h"

#include "LibUtil/src/mStream.h"

namespace LibComp {

void mCodecStreamSink::write(const uint8_t* data, size_t count)
{
    mTarget.write(data, count);
}

size_t mCodecStreamSource::read(uint8_t* data, size_t count)
{
    const int64_t n = mSource.read(data, count);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

} // namespace LibComp
