/*
 * Encodes records as a tag followed by a value, in the byte forms that BMLReader decodes. The
 * record methods write the tag through writeTag, then the value through the varint methods or as
 * raw bytes. Nothing is buffered or revisited, so a length goes out before its payload and an
 * element is closed by a marker instead of a size. The caller must therefore pair beginElement
 * with endElement.
 */
#include "Drux/src/BMLWriter.h"

#include <cstring>

#include "Drux/src/BMLReader.h"

namespace BMLWriterDetail {

// First byte prefix and payload bits, then count further bytes holding the rest, most significant first.
int encode(unsigned char* out, unsigned prefix, uint64_t value, int followCount)
{
    out[0] = static_cast<unsigned char>(prefix | (value >> (8 * followCount)));
    for (int k = 1; k <= followCount; ++k)
        out[k] = static_cast<unsigned char>(value >> (8 * (followCount - k)));
    return followCount + 1;
}

} // namespace BMLWriterDetail

BMLWriter::BMLWriter(mStream* stream) : givenStream_(stream), stream_(stream)
{
    if (stream_)
    {
        // One reference for each of the two members, since the destructor releases them
        // separately.
        stream_->addRef();
        stream_->addRef();
    }
}

BMLWriter::~BMLWriter()
{
    if (givenStream_)
        givenStream_->release();
    if (stream_)
        stream_->release();
}

void BMLWriter::put(const unsigned char* bytes, int count)
{
    if (stream_)
        stream_->write(bytes, uint64_t(count));
}

// Each further byte adds seven payload bits, as one bit of the first byte goes to the longer
// prefix.
void BMLWriter::writeUInt32(uint32_t v)
{
    unsigned char bytes[5];
    int n;
    if (v < (1u << 7))
        n = BMLWriterDetail::encode(bytes, 0x00, v, 0);
    else if (v < (1u << 14))
        n = BMLWriterDetail::encode(bytes, 0x80, v, 1);
    else if (v < (1u << 21))
        n = BMLWriterDetail::encode(bytes, 0xC0, v, 2);
    else if (v < (1u << 28))
        n = BMLWriterDetail::encode(bytes, 0xE0, v, 3);
    else
    {
        bytes[0] = 0xF0;
        // With a zero prefix and three following bytes, encode writes the value as four plain
        // bytes after the marker.
        n = 1 + BMLWriterDetail::encode(bytes + 1, 0, v, 3);
    }
    put(bytes, n);
}

void BMLWriter::writeUInt64(uint64_t v)
{
    // Below 2^28 both widths share their forms. From there to 2^32 they also agree, because 0xF0
    // then carries zero value bits.
    if (v < (1ull << 28))
        return writeUInt32(uint32_t(v));
    unsigned char bytes[9];
    int n;
    if (v < (1ull << 35))
        n = BMLWriterDetail::encode(bytes, 0xF0, v, 4);
    else if (v < (1ull << 42))
        n = BMLWriterDetail::encode(bytes, 0xF8, v, 5);
    else if (v < (1ull << 49))
        n = BMLWriterDetail::encode(bytes, 0xFC, v, 6);
    else if (v < (1ull << 56))
    {
        bytes[0] = 0xFE;
        n = 1 + BMLWriterDetail::encode(bytes + 1, 0, v, 6);
    }
    else
    {
        bytes[0] = 0xFF;
        n = 1 + BMLWriterDetail::encode(bytes + 1, 0, v, 7);
    }
    put(bytes, n);
}

void BMLWriter::writeInt32(int32_t value)
{
    // Sign and magnitude; the most negative value's magnitude still fits the five-byte form.
    const unsigned sign = value < 0 ? 1 : 0;
    // Negating as unsigned avoids the overflow that -INT32_MIN would cause.
    const uint32_t m = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    unsigned char bytes[5];
    int n;
    // The sign takes one payload bit, so each limit is half the unsigned one: 63 fits one byte,
    // while 64 needs two.
    if (m < (1u << 6))
        n = BMLWriterDetail::encode(bytes, sign << 6, m, 0);
    else if (m < (1u << 13))
        n = BMLWriterDetail::encode(bytes, 0x80 | sign << 5, m, 1);
    else if (m < (1u << 20))
        n = BMLWriterDetail::encode(bytes, 0xC0 | sign << 4, m, 2);
    else if (m < (1u << 27))
        n = BMLWriterDetail::encode(bytes, 0xE0 | sign << 3, m, 3);
    else
    {
        bytes[0] = static_cast<unsigned char>(0xF0 | sign << 2);
        n = 1 + BMLWriterDetail::encode(bytes + 1, 0, m, 3);
    }
    put(bytes, n);
}

void BMLWriter::writeInt64(int64_t value)
{
    const unsigned sign = value < 0 ? 1 : 0;
    const uint64_t m = value < 0 ? 0ull - uint64_t(value) : uint64_t(value);
    if (m < (1ull << 27))
        return writeInt32(int32_t(value));
    unsigned char bytes[9];
    int n;
    if (m < (1ull << 34))
        n = BMLWriterDetail::encode(bytes, 0xF0 | sign << 2, m, 4);
    else if (m < (1ull << 41))
        n = BMLWriterDetail::encode(bytes, 0xF8 | sign << 1, m, 5);
    else if (m < (1ull << 48))
    {
        // The sign fills the one bit left in this first byte, so the magnitude starts in the next
        // byte. The form below works alike, with eight bytes.
        bytes[0] = static_cast<unsigned char>(0xFC | sign);
        n = 1 + BMLWriterDetail::encode(bytes + 1, 0, m, 5);
    }
    else
    {
        bytes[0] = static_cast<unsigned char>(0xFE | sign);
        n = 1 + BMLWriterDetail::encode(bytes + 1, 0, m, 7);
    }
    put(bytes, n);
}

// The id is stored plus one because a zero id part tells the reader that the id follows
// separately. Ids from 0 to 2^29 - 2 survive the shift; id 300 with type 2 gives 2410, written as
// 0x89 0x6A.
void BMLWriter::writeTag(int32_t id, int type) { writeUInt32((uint32_t(id) + 1) << 3 | uint32_t(type)); }

void BMLWriter::writeString(int32_t id, const mString& text)
{
    writeTag(id, BML_STRING);
    // The length counts bytes, including zero bytes inside the text, although the reader's value
    // stops at the first of those.
    writeUInt32(uint32_t(text.length()));
    put(reinterpret_cast<const unsigned char*>(text.c_str()), text.length());
}

void BMLWriter::writeBlob(int32_t id, const void* data, uint64_t n)
{
    writeTag(id, BML_BLOB);
    writeUInt64(n);
    if (stream_ && n > 0)
        stream_->write(data, n);
}

void BMLWriter::writeBlobFromStream(int32_t id, mStream* source, uint64_t n)
{
    writeTag(id, BML_BLOB);
    writeUInt64(n);
    if (!stream_)
        return;
    const int64_t copied = source ? source->copyTo(stream_, n) : 0;
    // The header has already promised n bytes, so a null source, a failed copy or a short one must
    // be made up, or the reader would take later records for payload.
    uint64_t missing = n - uint64_t(copied > 0 ? copied : 0);
    static const unsigned char zeros[4096] = {};
    while (missing > 0)
    {
        const uint64_t piece = missing < sizeof zeros ? missing : sizeof zeros;
        stream_->write(zeros, piece);
        missing -= piece;
    }
}

void BMLWriter::writeInt32Record(int32_t id, int32_t value)
{
    writeTag(id, BML_INT32);
    writeInt32(value);
}

void BMLWriter::writeInt64Record(int32_t id, int64_t value)
{
    writeTag(id, BML_INT64);
    writeInt64(value);
}

void BMLWriter::writeDoubleRecord(int32_t id, double value)
{
    writeTag(id, BML_DOUBLE);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char bytes[8];
    // Least significant byte first, independent of the host: 1.0 ends in 0xF0 0x3F.
    for (int k = 0; k < 8; ++k)
        bytes[k] = static_cast<unsigned char>(bits >> (8 * k));
    put(bytes, 8);
}

void BMLWriter::beginElement(int32_t id) { writeTag(id, BML_ELEMENT); }

void BMLWriter::endElement()
{
    // A zero byte is a tag of type BML_END, which next() reports as 0.
    const unsigned char end = 0;
    put(&end, 1);
}
