#include "Drux/src/mDruxCodec.h"

#include <lz4.h>

#include <climits>
#include <new>

namespace mDruxCodecDetail {

// An LZ4 block cannot expand its input by more than 255 to 1 (plus a few bytes of framing).
constexpr uint64_t kLz4MaxRatio = 255;
constexpr uint64_t kLz4Slack = 64;

} // namespace mDruxCodecDetail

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
    if (rawLength > mDruxMaxDecodedLength)
        return false;
    switch (codec)
    {
    case mDruxCodec::Stored: return rawLength == payloadLength;
    case mDruxCodec::Lz4:
        return rawLength <= payloadLength * mDruxCodecDetail::kLz4MaxRatio + mDruxCodecDetail::kLz4Slack &&
               rawLength <= uint64_t(LZ4_MAX_INPUT_SIZE);
    case mDruxCodec::Rolz: return true;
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
        if (length == 0 || length > size_t(LZ4_MAX_INPUT_SIZE))
            return false;
        encoded.resize(size_t(LZ4_compressBound(int(length))));
        const int size = LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(encoded.data()),
                                              int(length), int(encoded.size()));
        if (size <= 0 || size_t(size) >= length)
            return false;
        encoded.resize(size_t(size));
        return true;
    }
    case mDruxCodec::Rolz:
        // The LibComp codec is not linked into this build: such data is stored.
        return false;
    }
    return false;
}

bool mDruxDecode(mDruxCodec codec, const unsigned char* payload, size_t payloadLength, int32_t windowBudget,
                 uint64_t rawLength, std::vector<unsigned char>& raw, mString& error)
{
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
    case mDruxCodec::Rolz:
        error = mString("the \"rolz\" codec is not available in this build");
        return false;
    }
    return false;
}
