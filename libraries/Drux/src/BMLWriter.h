#pragma once
// Writes BML records (see BMLReader.h) to a stream, always in the shortest varint forms.

#include <cstdint>

#include "LibUtil/src/mStream.h"
#include "LibUtil/src/mString.h"

class BMLWriter
{
public:
    // Adds a reference of its own; the stream may be null (nothing is written then).
    explicit BMLWriter(mStream* stream);
    ~BMLWriter();
    BMLWriter(const BMLWriter&) = delete;
    BMLWriter& operator=(const BMLWriter&) = delete;

    void writeUInt32(uint32_t value);
    void writeUInt64(uint64_t value);
    void writeInt32(int32_t value);
    void writeInt64(int64_t value);

    void writeTag(int32_t id, int type);
    void writeString(int32_t id, const mString& text);
    void writeBlob(int32_t id, const void* data, uint64_t n);
    // Copies n bytes from the source; bytes it cannot deliver are written as zeros, so the record
    // always holds n payload bytes.
    void writeBlobFromStream(int32_t id, mStream* source, uint64_t n);

    void writeInt32Record(int32_t id, int32_t value);
    void writeInt64Record(int32_t id, int64_t value);
    void writeDoubleRecord(int32_t id, double value);
    void beginElement(int32_t id);
    void endElement();

    mStream* stream() const { return stream_; }

private:
    void put(const unsigned char* bytes, int count);

    mStream* givenStream_;
    mStream* stream_;
};
