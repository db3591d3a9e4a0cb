#include "base/Gzip.h"

#include "base/Log.h"

#include <juce_core/juce_core.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace gzipDetail
{

constexpr size_t outputBufferSize = 8196;

// Owns a deflate state for one run: a failed or cancelled run still releases it.
struct DeflateState
{
    z_stream stream{};
    ~DeflateState()
    {
        if (stream.state != nullptr)
            deflateEnd(&stream);
    }
};

bool writeOut(juce::OutputStream& output, const unsigned char* bytes, size_t count)
{
    return count == 0 || output.write(bytes, count);
}

// Runs deflate with the given flush until it reports something other than Z_OK, writing the
// output buffer whenever it is full; returns that last result, or Z_ERRNO when a write fails.
int deflateUntilDone(z_stream& state, int flush, unsigned char* buffer, juce::OutputStream& output)
{
    int result;
    do
    {
        result = deflate(&state, flush);
        if (state.avail_out == 0)
        {
            if (!writeOut(output, buffer, outputBufferSize))
                return Z_ERRNO;
            state.next_out = buffer;
            state.avail_out = outputBufferSize;
        }
    } while (result == Z_OK);
    return result;
}

// Fills the buffer as far as the stream gives bytes: a stream may return fewer than asked.
size_t readFully(juce::InputStream& input, char* buffer, size_t wanted)
{
    size_t got = 0;
    while (got < wanted)
    {
        const int read = input.read(buffer + got, static_cast<int>(wanted - got));
        if (read <= 0)
            break;
        got += static_cast<size_t>(read);
    }
    return got;
}

} // namespace gzipDetail

bool gzipChunk(z_stream_s& state, const void* bytes, size_t length, juce::OutputStream& output, size_t chunkCount,
               size_t chunkIndex)
{
    unsigned char buffer[gzipDetail::outputBufferSize];
    state.next_out = buffer;
    state.avail_out = gzipDetail::outputBufferSize;

    if (chunkIndex == 0)
    {
        state.zalloc = Z_NULL;
        state.zfree = Z_NULL;
        state.opaque = Z_NULL;
        // Window bits 31: a gzip header and trailer instead of a zlib one.
        if (deflateInit2(&state, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        {
            reportError("Error while initializing Zlib compression buffer");
            return false;
        }
    }

    // zlib counts input in 32 bits: a longer buffer goes in in slices.
    auto* next = static_cast<Bytef*>(const_cast<void*>(bytes));
    size_t left = length;
    while (left > 0 || state.avail_in > 0)
    {
        if (state.avail_in == 0)
        {
            const size_t slice = std::min<size_t>(left, std::numeric_limits<uInt>::max());
            state.next_in = next;
            state.avail_in = static_cast<uInt>(slice);
            next += slice;
            left -= slice;
        }
        if (deflate(&state, Z_NO_FLUSH) != Z_OK)
        {
            reportError("Error while deflating input buffer");
            return false;
        }
        if (state.avail_out == 0)
        {
            if (!gzipDetail::writeOut(output, buffer, gzipDetail::outputBufferSize))
                return false;
            state.next_out = buffer;
            state.avail_out = gzipDetail::outputBufferSize;
        }
    }

    const bool lastChunk = chunkIndex + 1 == chunkCount;
    const int result = gzipDetail::deflateUntilDone(state, lastChunk ? Z_FINISH : Z_NO_FLUSH, buffer, output);
    if (result == Z_ERRNO)
        return false;
    if (lastChunk)
    {
        if (result != Z_STREAM_END)
        {
            reportError("The stream should be at its end at this point");
            return false;
        }
        if (deflateEnd(&state) != Z_OK)
        {
            reportError("Error finalizing compression block");
            return false;
        }
    }
    return gzipDetail::writeOut(output, buffer, gzipDetail::outputBufferSize - state.avail_out);
}

bool gzipStream(juce::InputStream& input, juce::OutputStream& output, const GzipProgress& progress)
{
    const int64_t remaining = input.getNumBytesRemaining();
    if (remaining < 0)
    {
        reportError("Cannot compress a stream of unknown length");
        return false;
    }
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[gzipChunkSize]);
    if (!chunk)
    {
        reportError("Out of memory for the compression buffer");
        return false;
    }

    // An empty input still becomes one (empty) gzip stream: no bytes at all is not a valid
    // gzip file, and a receiver would fail to decompress it.
    const auto total = static_cast<uint64_t>(remaining);
    const size_t chunkCount = total == 0 ? 1 : static_cast<size_t>((total + gzipChunkSize - 1) / gzipChunkSize);

    gzipDetail::DeflateState state;
    bool result = true;
    int64_t consumed = 0;
    for (size_t index = 0; index < chunkCount && result; ++index)
    {
        if (progress && !progress(consumed))
        {
            result = false;
            break;
        }
        const size_t length = gzipDetail::readFully(input, chunk.get(), gzipChunkSize);
        consumed += static_cast<int64_t>(length);
        result = gzipChunk(state.stream, chunk.get(), length, output, chunkCount, index);
    }
    output.flush();
    return result;
}

bool gzipBuffer(const void* bytes, size_t length, juce::OutputStream& output)
{
    gzipDetail::DeflateState state;
    return gzipChunk(state.stream, bytes, length, output, 1, 0);
}
