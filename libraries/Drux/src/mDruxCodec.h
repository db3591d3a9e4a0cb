#pragma once
// The one place where a package's compression methods meet their codecs: chunks and index
// elements are encoded and decoded only through these two functions.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LibUtil/src/mString.h"

enum class mDruxCodec
{
    Stored,
    Lz4,
    Rolz,
};

// "lz4" and "rolz" name codecs; any other method stores its data.
mDruxCodec mDruxCodecForMethod(const mString& method);

// The most raw bytes a package may claim for one chunk or index element; larger claims are
// treated as damage.
constexpr uint64_t mDruxMaxDecodedLength = uint64_t(1) << 30;

// Whether a payload of this length can plausibly decode to rawLength bytes with the codec: within
// the most each codec's format can expand its data by.
bool mDruxRawLengthPlausible(mDruxCodec codec, uint64_t payloadLength, uint64_t rawLength);

// Fills encoded and returns true when the codec makes the data smaller; false means store it.
bool mDruxEncode(mDruxCodec codec, const unsigned char* data, size_t length, int32_t windowBudget,
                 std::vector<unsigned char>& encoded);

// Decodes exactly rawLength bytes into raw. False, with the reason in error, when the payload is
// damaged or does not decode to exactly that length.
bool mDruxDecode(mDruxCodec codec, const unsigned char* payload, size_t payloadLength, int32_t windowBudget,
                 uint64_t rawLength, std::vector<unsigned char>& raw, mString& error);
