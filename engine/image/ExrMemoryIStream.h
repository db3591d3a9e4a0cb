#pragma once
// OpenEXR reads an image held in memory through this stream. It is memory-mapped for the
// library, so decoding makes no copy of the compressed data; the bytes stay the caller's. The
// library copies an uncompressed chunk by what its pixels need, whatever bytes it asked for:
// data from outside goes through exrClaimRefusal first, which checks that every chunk holds that.

#include <cstddef>
#include <cstdint>

#include <OpenEXR/ImfIO.h>

class ExrMemoryIStream : public Imf::IStream
{
public:
    ExrMemoryIStream(const void* data, size_t size);

    bool isMemoryMapped() const override { return true; }
    // True while unread bytes remain after the read.
    bool read(char c[], int n) override;
    // Reads that start or end beyond the data throw the library's input exception; position
    // and data stay as they were.
    char* readMemoryMapped(int n) override;
    uint64_t tellg() override { return position; }
    // Unchecked: the next read checks.
    void seekg(uint64_t pos) override { position = pos; }
    void clear() override {}

private:
    const char* bytes;
    uint64_t length;
    uint64_t position = 0;
};
