/*
 * Turns raw bytes into compressed payloads and back for the "lz4" and "rolz" methods. A method
 * name is first mapped to a codec value, which then picks the branch in both directions. Encoding
 * reports false when compression gains nothing, so that the caller keeps the raw bytes. Decoding
 * first weighs the claimed length against what the payload could hold, then demands exactly that
 * many bytes. LZ4 works on whole blocks in one call, ROLZ through streaming reader and writer
 * objects, and no state survives a call.
 */
#include "Drux/src/mDruxCodec.h"

#include "LibComp/src/mFastCodecReader.h"
#include "LibComp/src/mFastCodecWriter.h"
#include "LibUtil/src/mException.h"

#include <lz4.h>

#include <algorithm>
#include <climits>
#include <new>

namespace mDruxCodecDetail {

// An LZ4 block cannot expand its input by more than 255 to 1 (plus a few bytes of framing).
constexpr uint64_t kLz4MaxRatio = 255;
// Lets very short payloads pass the ratio test: one payload byte admits up to 1 * 255 + 64 = 319
// raw bytes.
constexpr uint64_t kLz4Slack = 64;

// The package configuration of the LibComp codec: ROLZ matching, the optimal parse with a nice
// length of 512, order-1 literals.
constexpr int kRolzNiceLength = 512;
// Decoded bytes are appended in pieces, so that a damaged length claim costs no memory up front.
constexpr size_t kRolzDecodePiece = size_t(1) << 20;

bool encodeRolz(const unsigned char* data, size_t length, int32_t windowBudget, std::vector<unsigned char>& encoded)
{
    // The writer emits into this sink, and encoded is assigned only after the result has proved
    // smaller, so a refused attempt leaves the caller's vector as it was.
    LibComp::mCodecMemorySink sink;
    try
    {
        auto writer = LibComp::mFastCodecWriter::create(sink, windowBudget, kRolzNiceLength, true, false);
        if (!writer)
            return false;
        writer->write(data, length);
        writer->finish();
    }
    catch (const mException&)
    {
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Equal size counts as no gain: 100 bytes that encode to 100 are refused, 99 are accepted.
    // Empty input ends here too, since no size is below zero.
    if (sink.bytes.size() >= length)
        return false;
    encoded.assign(sink.bytes.begin(), sink.bytes.end());
    return true;
}

bool decodeRolz(const unsigned char* payload, size_t payloadLength, int32_t windowBudget, uint64_t rawLength,
                std::vector<unsigned char>& raw, mString& error)
{
    LibComp::mCodecMemorySource source(payload, payloadLength);
    // Takes the same window budget and the same true, false pair as the writer in encodeRolz, so
    // both ends are set up alike.
    auto reader = LibComp::mFastCodecReader::create(source, windowBudget, true, false, rawLength);
    if (!reader)
    {
        error = mString::format("the window budget %d cannot hold a \"rolz\" stream", int(windowBudget));
        return false;
    }
    raw.clear();
    try
    {
        while (raw.size() < rawLength)
        {
            const size_t at = raw.size();
            // Grows by one piece at most: a rawLength of 2.5 MiB is asked for as 1 MiB, 1 MiB and
            // 0.5 MiB.
            raw.resize(at + size_t(std::min<uint64_t>(kRolzDecodePiece, rawLength - at)));
            const size_t got = reader->read(raw.data() + at, raw.size() - at);
            // Trims to what arrived, so that raw.size() is the true decoded count for the next
            // round and for the final check.
            raw.resize(at + got);
            // Without this exit a stream that ran dry early would keep the loop going forever.
            if (got == 0)
                break;
        }
    }
    catch (const std::bad_alloc&)
    {
        raw.clear();
        error = mString("no memory for the decoded \"rolz\" data");
        return false;
    }
    if (reader->damaged() || raw.size() != rawLength)
    {
        error = mString::format("\"rolz\" data is damaged after %zu of %llu bytes", raw.size(),
                                static_cast<unsigned long long>(rawLength));
        raw.clear();
        return false;
    }
    return true;
}

} // namespace mDruxCodecDetail

// An empty or unknown name yields Stored, which the decoding callers take to mean that there is
// nothing to decode.
mDruxCodec mDruxCodecForMethod(const mString& method)
{
    if (method == mString("lz4"))
        return mDruxCodec::Lz4;
    if (method == mString("rolz"))
        return mDruxCodec::Rolz;
    return mDruxCodec::Stored;
}

bool mDruxRawLengthPlausible(mDruxCodec codec, uint64_t payloadLength, uint64_t rawLength)
{
    constexpr uint64_t kRolzMaxRatio = LibComp::kFastCodecMaxExpansion;
    if (rawLength > mDruxMaxDecodedLength)
        return false;
    switch (codec)
    {
    case mDruxCodec::Stored: return rawLength == payloadLength;
    case mDruxCodec::Lz4:
        // For example, 100 payload bytes admit at most 100 * 255 + 64 = 25564 raw bytes.
        return rawLength <= payloadLength * mDruxCodecDetail::kLz4MaxRatio + mDruxCodecDetail::kLz4Slack &&
               rawLength <= uint64_t(LZ4_MAX_INPUT_SIZE);
    case mDruxCodec::Rolz:
        // Four bytes of slack for the shortest streams, whose coder start and end dominate.
        return (rawLength + kRolzMaxRatio - 1) / kRolzMaxRatio <= payloadLength + 4;
    }
    return false;
}

bool mDruxEncode(mDruxCodec codec, const unsigned char* data, size_t length, int32_t windowBudget,
                 std::vector<unsigned char>& encoded)
{
    switch (codec)
    {
    case mDruxCodec::Stored: return false;
    case mDruxCodec::Lz4:
    {
        // LZ4 takes its lengths as int, so anything larger is refused before the casts below.
        if (length == 0 || length > size_t(LZ4_MAX_INPUT_SIZE))
            return false;
        // Room for the worst case, so that the compressor cannot fail for lack of space; the later
        // resize trims it.
        encoded.resize(size_t(LZ4_compressBound(int(length))));
        const int size = LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(encoded.data()),
                                              int(length), int(encoded.size()));
        // On this return encoded still has its worst-case size and holds no usable result.
        if (size <= 0 || size_t(size) >= length)
            return false;
        encoded.resize(size_t(size));
        return true;
    }
    case mDruxCodec::Rolz: return mDruxCodecDetail::encodeRolz(data, length, windowBudget, encoded);
    }
    return false;
}

bool mDruxDecode(mDruxCodec codec, const unsigned char* payload, size_t payloadLength, int32_t windowBudget,
                 uint64_t rawLength, std::vector<unsigned char>& raw, mString& error)
{
    // Runs before any allocation, so it also bounds the buffer that the LZ4 branch sizes from
    // rawLength.
    if (!mDruxRawLengthPlausible(codec, payloadLength, rawLength))
    {
        error = mString::format("a payload of %zu bytes cannot hold %llu raw bytes", payloadLength,
                                static_cast<unsigned long long>(rawLength));
        return false;
    }
    switch (codec)
    {
    case mDruxCodec::Stored:
        raw.assign(payload, payload + payloadLength);
        return true;
    case mDruxCodec::Lz4:
    {
        if (payloadLength > size_t(INT_MAX))
        {
            error = mString("an LZ4 payload is too large");
            return false;
        }
        raw.resize(size_t(rawLength));
        // The capacity passed is rawLength, and LZ4 returns a negative value rather than write
        // past it. A payload that holds more than claimed therefore fails, and one that holds less
        // is caught by the comparison below.
        const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(payload), reinterpret_cast<char*>(raw.data()),
                                                int(payloadLength), int(rawLength));
        if (decoded < 0 || uint64_t(decoded) != rawLength)
        {
            error = mString::format("LZ4 data decodes to %d bytes instead of %llu", decoded,
                                    static_cast<unsigned long long>(rawLength));
            raw.clear();
            return false;
        }
        return true;
    }
    case mDruxCodec::Rolz: return mDruxCodecDetail::decodeRolz(payload, payloadLength, windowBudget, rawLength, raw, error);
    }
    return false;
}
