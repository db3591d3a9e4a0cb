/*
 * Moves bytes between streams in bounded pieces and gathers short reads into full ones; both loops
 * stop when a read delivers nothing.
 */
#include "LibUtil/src/mStream.h"

int64_t mStream::copyTo(mStream* destination, uint64_t n)
{
    unsigned char buffer[kCopyPiece];
    uint64_t moved = 0;
    while (moved < n)
    {
        const uint64_t want = n - moved < kCopyPiece ? n - moved : kCopyPiece;
        const int64_t got = read(buffer, want);
        if (got <= 0)
            break;
        // The total counts bytes read, not bytes stored; a failed write shows only in the
        // destination's hasWriteError.
        destination->write(buffer, static_cast<uint64_t>(got));
        moved += static_cast<uint64_t>(got);
    }
    return static_cast<int64_t>(moved);
}

int64_t mReadFully(mStream* stream, void* buffer, uint64_t n)
{
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t got = 0;
    while (got < n)
    {
        const int64_t piece = stream->read(out + got, n - got);
        if (piece <= 0)
            break;
        got += static_cast<uint64_t>(piece);
    }
    return static_cast<int64_t>(got);
}
