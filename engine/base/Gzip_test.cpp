/*
 * Compresses generated or literal input through gzipStream and gzipBuffer, then inflates the
 * result with zlib directly and compares it with the input, so the compressor is not judged by its
 * own code. Two tests also hand the output to the command-line gzip. The failure tests use stub
 * streams that refuse writes or hide their length, and count the error lines that a log callback
 * gathers in a shared vector. Each of them clears that vector before registering the callback and
 * removes the callback before checking the lines.
 */
#include "base/Gzip.h"

#include "base/Log.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gGzipLogLines;
void recordGzipLogLine(const char* line) { gGzipLogLines.emplace_back(line); }

// Somewhat compressible bytes, so that deflate has matches to find and literals to code.
juce::MemoryBlock makeGzipInput(size_t size)
{
    juce::MemoryBlock block(size);
    auto* bytes = static_cast<uint8_t*>(block.getData());
    // The seed must not be zero: xor and shifts of zero give zero again, and the noise would
    // vanish.
    uint32_t state = 2463534242u;
    for (size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Each run of 64 bytes shares one base value and the noise touches only the low four bits.
        // For i = 130 the base is 130 / 64 = 2, so the byte lies between 0 and 15.
        bytes[i] = uint8_t((i / 64) % 251) ^ uint8_t(state & 0x0F);
    }
    return block;
}

std::vector<uint8_t> gunzip(const juce::MemoryBlock& compressed)
{
    z_stream stream{};
    // Adding 16 to the window bits makes inflate accept only a gzip header; a zlib or raw deflate
    // stream fails here.
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(compressed.getData()));
    stream.avail_in = static_cast<uInt>(compressed.getSize());
    std::vector<uint8_t> out;
    uint8_t buffer[65536];
    int result = Z_OK;
    // Ends at the stream's end or at an error. Truncated input ends it too, since inflate reports
    // Z_BUF_ERROR once it can make no progress.
    while (result == Z_OK)
    {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    }
    EXPECT_EQ(result, Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u); // one gzip stream, nothing after it
    inflateEnd(&stream);
    return out;
}

// The system's own gzip must accept what we write.
bool gzipToolAccepts(const juce::MemoryBlock& compressed)
{
    const juce::TemporaryFile file(".gz");
    EXPECT_TRUE(file.getFile().replaceWithData(compressed.getData(), compressed.getSize()));
    // The quotes keep a path with spaces as one shell argument.
    const std::string command = "gzip -t '" + file.getFile().getFullPathName().toStdString() + "'";
    return std::system(command.c_str()) == 0;
}

class RefusingOutputStream : public juce::OutputStream
{
public:
    // Counted because gzipStream must flush even after a failed write.
    void flush() override { ++flushes; }
    bool setPosition(juce::int64) override { return false; }
    juce::int64 getPosition() override { return 0; }
    bool write(const void*, size_t) override { return false; }
    int flushes = 0;
};

class UnknownLengthInputStream : public juce::InputStream
{
public:
    // A negative length makes the remaining byte count negative, which gzipStream refuses.
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return true; }
    int read(void*, int) override { return 0; }
    juce::int64 getPosition() override { return 0; }
    bool setPosition(juce::int64) override { return false; }
};

} // namespace

TEST(Gzip, StreamsOfEverySizeRoundTripAndPassTheGzipTool)
{
    struct Case
    {
        size_t size;
        std::vector<juce::int64> askedAt;
    };
    const size_t chunk = gzipChunkSize;
    // Empty input still takes one chunk, an exact multiple adds no empty last one, and 4 * chunk +
    // 1 bytes take five, the last holding a single byte.
    const Case cases[] = {
        {0, {0}},
        {chunk, {0}},
        {4 * chunk + 1, {0, juce::int64(chunk), juce::int64(2 * chunk), juce::int64(3 * chunk), juce::int64(4 * chunk)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        const auto input = makeGzipInput(c.size);
        juce::MemoryInputStream in(input, false);
        juce::MemoryBlock compressed;
        juce::MemoryOutputStream out(compressed, false);
        std::vector<juce::int64> askedAt;
        ASSERT_TRUE(gzipStream(in, out, [&](int64_t consumed) {
            askedAt.push_back(consumed);
            return true;
        }));
        EXPECT_EQ(askedAt, c.askedAt);
        const auto restored = gunzip(compressed);
        ASSERT_EQ(restored.size(), c.size);
        EXPECT_TRUE(c.size == 0 || std::memcmp(restored.data(), input.getData(), c.size) == 0);
        EXPECT_TRUE(gzipToolAccepts(compressed));
    }
}

TEST(Gzip, CompressesFromTheStreamPositionOn)
{
    const std::string text = "skip-this|compress this text";
    juce::MemoryInputStream in(text.data(), text.size(), false);
    // The prefix up to and including the bar is ten bytes long.
    in.setPosition(10);
    juce::MemoryBlock compressed;
    juce::MemoryOutputStream out(compressed, false);
    ASSERT_TRUE(gzipStream(in, out));
    const auto restored = gunzip(compressed);
    EXPECT_EQ(std::string(restored.begin(), restored.end()), "compress this text");
}

TEST(Gzip, BufferBecomesOneCompleteStream)
{
    const std::string text(100000, 'z');
    juce::MemoryBlock compressed;
    juce::MemoryOutputStream out(compressed, false);
    ASSERT_TRUE(gzipBuffer(text.data(), text.size(), out));
    // gzipBuffer does not flush, and the memory stream trims its block to the written size only on
    // a flush; gunzip would otherwise see spare bytes after the stream.
    out.flush();
    const auto restored = gunzip(compressed);
    EXPECT_EQ(std::string(restored.begin(), restored.end()), text);
    EXPECT_TRUE(gzipToolAccepts(compressed));
}

TEST(Gzip, CancelAndRefusedWritesEndWithFalseAndFlush)
{
    const auto input = makeGzipInput(2 * gzipChunkSize);
    {
        juce::MemoryInputStream in(input, false);
        juce::MemoryBlock compressed;
        juce::MemoryOutputStream out(compressed, false);
        int asked = 0;
        // The first call returns true and lets chunk 0 through; the second returns false before
        // chunk 1 is read.
        EXPECT_FALSE(gzipStream(in, out, [&](int64_t) { return ++asked < 2; }));
        EXPECT_EQ(asked, 2);
    }
    {
        juce::MemoryInputStream in(input, false);
        RefusingOutputStream out;
        gGzipLogLines.clear();
        ASSERT_TRUE(Log::addCallback(recordGzipLogLine));
        EXPECT_FALSE(gzipStream(in, out));
        EXPECT_FALSE(gzipBuffer("abc", 3, out));
        Log::removeCallback(recordGzipLogLine);
        // The single flush comes from gzipStream; gzipBuffer leaves flushing to its caller.
        EXPECT_EQ(out.flushes, 1);
        EXPECT_TRUE(gGzipLogLines.empty()); // a refused write is no zlib failure
    }
}

TEST(Gzip, StreamOfUnknownLengthIsRefusedWithAnErrorLine)
{
    UnknownLengthInputStream in;
    juce::MemoryBlock compressed;
    juce::MemoryOutputStream out(compressed, false);
    gGzipLogLines.clear();
    ASSERT_TRUE(Log::addCallback(recordGzipLogLine));
    EXPECT_FALSE(gzipStream(in, out));
    Log::removeCallback(recordGzipLogLine);
    EXPECT_EQ(gGzipLogLines.size(), 1u);
    // The refusal comes before anything is written, so not even a gzip header appears.
    EXPECT_EQ(compressed.getSize(), 0u);
}
