#pragma once
// Reads BML, the tagged binary encoding of the package container: records of a small integer id
// and one of eight types, with varints, strings, blobs and nested elements. A blob's payload stays
// in the stream until the caller reads it, streams it or moves on.

#include <cstdint>

#include "LibUtil/src/mStream.h"
#include "LibUtil/src/mString.h"

enum BMLType
{
    BML_END = 0,
    BML_ELEMENT = 1,
    BML_INT32 = 2,
    BML_INT64 = 3,
    BML_RAW32 = 4,
    BML_DOUBLE = 5,
    BML_STRING = 6,
    BML_BLOB = 7,
};

class BMLReader
{
public:
    enum class Reference { Adopt, Share };

    // Adopt takes over the caller's reference to the stream; Share adds one of its own.
    BMLReader(mStream* stream, Reference reference);
    ~BMLReader();
    BMLReader(const BMLReader&) = delete;
    BMLReader& operator=(const BMLReader&) = delete;

    // The next record's type; 0 at the end of an element and at the end of the stream.
    int next();

    int type() const { return type_; }
    int32_t id() const { return id_; }
    int32_t int32Value() const { return int32_; }
    int64_t int64Value() const { return int64_; }
    const unsigned char* raw32Value() const { return raw32_; }
    double doubleValue() const { return double_; }
    const mString& stringValue() const { return string_; }
    // An integer record of either width, as several package fields allow.
    bool isInteger() const { return type_ == BML_INT32 || type_ == BML_INT64; }
    int64_t integerValue() const { return type_ == BML_INT32 ? int32_ : int64_; }

    uint64_t blobLength() const { return blobLength_; }
    uint64_t blobRead() const { return blobRead_; }
    int64_t readBlob(void* buffer, uint64_t n);
    // Forgets the current blob without touching the stream (after the caller moved the stream).
    void discardBlob();
    // Forgets the blob and the end and truncation marks, after the caller moved the stream.
    void restart();
    void skipElement();

    uint32_t readUInt32();
    uint64_t readUInt64();
    int32_t readInt32();
    int64_t readInt64();

    // True once a record or blob ended early because the stream ran out inside it.
    bool truncated() const { return truncated_; }
    // True once next met the end of the stream where a record should start.
    bool reachedStreamEnd() const { return streamEnd_; }
    mStream* stream() const { return stream_; }

    // An mStream over the current blob, to hand the payload to a decoder without copying it. The
    // reader must outlive it.
    class BMLBlobStream : public mStream
    {
    public:
        explicit BMLBlobStream(BMLReader& reader) : reader_(reader) {}
        bool eof() override { return reader_.blobRead_ >= reader_.blobLength_; }
        int64_t read(void* buffer, uint64_t n) override { return reader_.readBlob(buffer, n); }
        int64_t copyTo(mStream* destination, uint64_t n) override;

    protected:
        ~BMLBlobStream() override = default;

    private:
        BMLReader& reader_;
    };

private:
    unsigned readByte();
    uint32_t decodeUInt32(unsigned first);
    uint64_t readBigEndian(int byteCount);
    void readString(uint32_t length);

    mStream* givenStream_;
    mStream* stream_;
    int type_ = 0;
    int32_t id_ = 0;
    int32_t int32_ = 0;
    int64_t int64_ = 0;
    unsigned char raw32_[4] = {};
    double double_ = 0.0;
    mString string_;
    uint64_t blobLength_ = 0;
    uint64_t blobRead_ = 0;
    bool truncated_ = false;
    bool streamEnd_ = false;
};
