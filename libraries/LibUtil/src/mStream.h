#pragma once
// Reference-counted byte streams: the one I/O interface beneath the package container and the
// compressor. Reads return the bytes delivered (0 at the end or on error).

#include <cstdint>

#include "LibUtil/src/mRefCounted.h"

class mStream : public mRefCountedV
{
public:
    static constexpr uint64_t kCopyPiece = 16384;

    virtual bool eof() { return false; }
    // Moves up to n bytes into the destination's write; returns the count moved.
    virtual int64_t copyTo(mStream* destination, uint64_t n);
    virtual int64_t read(void* buffer, uint64_t n) { return 0; }
    virtual void write(const void* data, uint64_t n) {}
    virtual void flush() {}
    // True once a write could not store all of its bytes; writes themselves return nothing.
    virtual bool hasWriteError() const { return false; }
};

class mSeekableStream : public mStream
{
public:
    enum Origin { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

    virtual int64_t size() = 0;
    virtual int64_t tell() = 0;
    // Returns the new position, or -1 when a file cannot seek there.
    virtual int64_t seek(int64_t offset, int origin) = 0;
};

// Repeats reads until n bytes arrived or a read delivers nothing; returns the count read.
int64_t mReadFully(mStream* stream, void* buffer, uint64_t n);
