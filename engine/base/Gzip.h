#pragma once
// gzip compression of streams and buffers in fixed 5 MiB input chunks, so that a large upload
// is never held twice in memory.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace juce { class InputStream; class OutputStream; }
struct z_stream_s;

// Asked before every chunk with the input bytes consumed so far; false cancels.
using GzipProgress = std::function<bool(int64_t bytesConsumed)>;

constexpr size_t gzipChunkSize = 5242880;

// Compresses everything from the input's position to its end into one gzip stream, then
// flushes the output (also after a failure or a cancel). The input must know its length.
bool gzipStream(juce::InputStream& input, juce::OutputStream& output, const GzipProgress& progress = nullptr);

// One step of gzipStream: index 0 starts the deflate state, index chunkCount - 1 finishes the
// gzip stream and releases the state.
bool gzipChunk(z_stream_s& state, const void* bytes, size_t length, juce::OutputStream& output,
               size_t chunkCount, size_t chunkIndex);

// One buffer as one complete gzip stream.
bool gzipBuffer(const void* bytes, size_t length, juce::OutputStream& output);
