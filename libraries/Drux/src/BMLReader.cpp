/*
 * Decodes a stream of tagged records one at a time. next() first skips what the caller left of the
 * previous blob, then reads tag, id and value into members that the accessors return. Blobs
 * differ: next() reads just the length, and readBlob or a BMLBlobStream later moves the payload
 * while blobRead_ counts it. Running out of bytes sets truncated_ or streamEnd_, which the caller
 * has to check.
 */
#include "Drux/src/BMLReader.h"

#include <cstring>
#include <string>

namespace BMLReaderDetail {

constexpr uint64_t kSkipPiece = 4096;
// Strings are read in pieces, so a damaged length never sizes more than the stream delivers.
constexpr uint64_t kStringPiece = 65536;

} // namespace BMLReaderDetail

// The two members each own one reference, and the destructor releases both. Under Adopt the
// caller's reference serves as one of them, so a single addRef is enough; Share needs two.
BMLReader::BMLReader(mStream* stream, Reference reference) : givenStream_(stream), stream_(stream)
{
    if (stream_)
    {
        stream_->addRef();
        if (reference == Reference::Share)
            stream_->addRef();
    }
}

BMLReader::~BMLReader()
{
    if (givenStream_)
        givenStream_->release();
    if (stream_)
        stream_->release();
}

// A missing byte reads as zero and sets truncated_, so the decoders run on to a value that means
// nothing until truncated() has been checked.
unsigned BMLReader::readByte()
{
    unsigned char byte = 0;
    if (!stream_ || stream_->read(&byte, 1) != 1)
        truncated_ = true;
    return byte;
}

uint64_t BMLReader::readBigEndian(int byteCount)
{
    uint64_t value = 0;
    for (int k = 0; k < byteCount; ++k)
        value = (value << 8) | readByte();
    return value;
}

uint32_t BMLReader::readUInt32() { return decodeUInt32(readByte()); }

// The leading one bits of the first byte tell how many bytes follow, and its remaining bits are
// the top of the value: 0xC0 0x40 0x00 gives 0x4000, or 16384. From 0xF0 up, the low bits are
// ignored and four whole bytes follow.
uint32_t BMLReader::decodeUInt32(unsigned first)
{
    if (first < 0x80)
        return first;
    if (first < 0xC0)
        return uint32_t((first & 0x3F) << 8 | readBigEndian(1));
    if (first < 0xE0)
        return uint32_t((first & 0x1F) << 16 | readBigEndian(2));
    if (first < 0xF0)
        return uint32_t((first & 0x0F) << 24 | readBigEndian(3));
    return uint32_t(readBigEndian(4));
}

// Agrees with decodeUInt32 below 0xF0. Above that the prefix goes on growing, up to 0xFE with
// seven bytes and 0xFF with eight, where the first byte holds no value bits.
uint64_t BMLReader::readUInt64()
{
    const unsigned first = readByte();
    if (first < 0xF0)
    {
        if (first < 0x80)
            return first;
        if (first < 0xC0)
            return uint64_t(first & 0x3F) << 8 | readBigEndian(1);
        if (first < 0xE0)
            return uint64_t(first & 0x1F) << 16 | readBigEndian(2);
        return uint64_t(first & 0x0F) << 24 | readBigEndian(3);
    }
    if (first < 0xF8)
        return uint64_t(first & 0x07) << 32 | readBigEndian(4);
    if (first < 0xFC)
        return uint64_t(first & 0x03) << 40 | readBigEndian(5);
    if (first < 0xFE)
        return uint64_t(first & 0x01) << 48 | readBigEndian(6);
    return readBigEndian(first == 0xFE ? 7 : 8);
}

// The bit just below the length prefix is the sign and the rest is magnitude, so 0xA0 0x40 reads
// as -64.
int32_t BMLReader::readInt32()
{
    const unsigned first = readByte();
    bool negative;
    uint32_t magnitude;
    if (first < 0x80)
        negative = first & 0x40, magnitude = first & 0x3F;
    else if (first < 0xC0)
        negative = first & 0x20, magnitude = uint32_t((first & 0x1F) << 8 | readBigEndian(1));
    else if (first < 0xE0)
        negative = first & 0x10, magnitude = uint32_t((first & 0x0F) << 16 | readBigEndian(2));
    else if (first < 0xF0)
        negative = first & 0x08, magnitude = uint32_t((first & 0x07) << 24 | readBigEndian(3));
    else
        negative = first & 0x04, magnitude = uint32_t(readBigEndian(4));
    // Negating in unsigned arithmetic keeps the magnitude 0x80000000 defined, which becomes the
    // smallest int32_t; a negative zero becomes plain 0.
    return int32_t(negative ? 0u - magnitude : magnitude);
}

// The forms match readInt32 up to 0xEF. From 0xFC on the lowest bit of the first byte is the sign,
// and six or eight whole bytes of magnitude follow; there is no seven-byte step as in readUInt64.
int64_t BMLReader::readInt64()
{
    const unsigned first = readByte();
    bool negative;
    uint64_t magnitude;
    if (first < 0x80)
        negative = first & 0x40, magnitude = first & 0x3F;
    else if (first < 0xC0)
        negative = first & 0x20, magnitude = uint64_t(first & 0x1F) << 8 | readBigEndian(1);
    else if (first < 0xE0)
        negative = first & 0x10, magnitude = uint64_t(first & 0x0F) << 16 | readBigEndian(2);
    else if (first < 0xF0)
        negative = first & 0x08, magnitude = uint64_t(first & 0x07) << 24 | readBigEndian(3);
    else if (first < 0xF8)
        negative = first & 0x04, magnitude = uint64_t(first & 0x03) << 32 | readBigEndian(4);
    else if (first < 0xFC)
        negative = first & 0x02, magnitude = uint64_t(first & 0x01) << 40 | readBigEndian(5);
    else if (first < 0xFE)
        negative = first & 0x01, magnitude = readBigEndian(6);
    else
        negative = first & 0x01, magnitude = readBigEndian(8);
    return int64_t(negative ? 0ull - magnitude : magnitude);
}

void BMLReader::readString(uint32_t length)
{
    std::string bytes;
    uint64_t remaining = length;
    while (remaining > 0)
    {
        const uint64_t piece = remaining < BMLReaderDetail::kStringPiece ? remaining : BMLReaderDetail::kStringPiece;
        const size_t at = bytes.size();
        bytes.resize(at + piece);
        const int64_t got = mReadFully(stream_, &bytes[at], piece);
        // Trims the piece to what arrived, so a short read leaves no padding in the text.
        bytes.resize(at + size_t(got));
        remaining -= uint64_t(got);
        if (uint64_t(got) < piece)
        {
            truncated_ = true;
            break;
        }
    }
    // The value ends at its first zero byte, as a C text would.
    string_ = mString(bytes.c_str());
}

int BMLReader::next()
{
    // Without this skip the rest of the payload would be parsed as a tag.
    if (blobRead_ < blobLength_)
    {
        unsigned char scratch[BMLReaderDetail::kSkipPiece];
        uint64_t toSkip = blobLength_ - blobRead_;
        while (toSkip > 0)
        {
            const uint64_t piece = toSkip < sizeof scratch ? toSkip : sizeof scratch;
            if (mReadFully(stream_, scratch, piece) != int64_t(piece))
            {
                truncated_ = true;
                break;
            }
            toSkip -= piece;
        }
    }
    id_ = 0;
    blobLength_ = 0;
    blobRead_ = 0;
    if (!stream_ || stream_->eof())
    {
        streamEnd_ = true;
        return 0;
    }
    unsigned char first = 0;
    if (stream_->read(&first, 1) != 1)
    {
        streamEnd_ = true;
        return 0;
    }
    // The first byte was read apart from readByte so that a stream ending here counts as a clean
    // end, not as truncation.
    const uint32_t tag = decodeUInt32(first);

    type_ = int(tag & 7);
    if (type_ == BML_END)
        return 0;
    // The tag holds id + 1 above the three type bits: 0x12 is type 2 with id 1. A zero there means
    // that the id follows as its own varint.
    id_ = (tag >> 3) == 0 ? int32_t(readUInt32()) : int32_t((tag >> 3) - 1);
    switch (type_)
    {
    case BML_INT32: int32_ = readInt32(); break;
    case BML_INT64: int64_ = readInt64(); break;
    case BML_RAW32:
        for (unsigned char& byte : raw32_)
            byte = static_cast<unsigned char>(readByte());
        break;
    case BML_DOUBLE:
    {
        unsigned char bytes[8];
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(readByte());
        uint64_t bits = 0;
        // The bytes arrive least significant first, so the value is built from the last one down,
        // whatever the host's byte order.
        for (int k = 7; k >= 0; --k)
            bits = (bits << 8) | bytes[k];
        std::memcpy(&double_, &bits, sizeof double_);
        break;
    }
    case BML_STRING: readString(readUInt32()); break;
    case BML_BLOB: blobLength_ = readUInt64(); break;
    default: break;
    }
    return type_;
}

int64_t BMLReader::readBlob(void* buffer, uint64_t n)
{
    // Both counters are zero unless the current record is a blob, so a call after another record
    // type returns 0.
    const uint64_t remaining = blobLength_ - blobRead_;
    const uint64_t want = n < remaining ? n : remaining;
    if (want == 0 || !stream_)
        return 0;
    const int64_t got = mReadFully(stream_, buffer, want);
    if (uint64_t(got) < want)
        truncated_ = true;
    blobRead_ += uint64_t(got);
    return got;
}

void BMLReader::discardBlob()
{
    blobLength_ = 0;
    blobRead_ = 0;
}

void BMLReader::restart()
{
    discardBlob();
    truncated_ = false;
    streamEnd_ = false;
}

void BMLReader::skipElement()
{
    // Starts at 1 for the element whose opening record the caller has just read.
    int depth = 1;
    while (depth > 0)
    {
        const int type = next();
        if (type == BML_ELEMENT)
            ++depth;
        else if (type == 0)
            --depth;
        // next() also returns 0 at the end of the stream, so this check stops a cut-off element
        // from looping once for each open level.
        if (streamEnd_ || truncated_)
            return;
    }
}

int64_t BMLReader::BMLBlobStream::copyTo(mStream* destination, uint64_t n)
{
    const uint64_t remaining = reader_.blobLength_ - reader_.blobRead_;
    const uint64_t want = n < remaining ? n : remaining;
    if (want == 0 || !reader_.stream_)
        return 0;
    const int64_t copied = reader_.stream_->copyTo(destination, want);
    // A short copy leaves blobRead_ below blobLength_, so next() still tries to skip the
    // remainder.
    reader_.blobRead_ += uint64_t(copied > 0 ? copied : 0);
    return copied;
}
