#pragma once
// OpenEXR writes an image into memory through this stream.

#include <cstdint>
#include <vector>

#include <OpenEXR/ImfIO.h>

class ExrMemoryOutput : public Imf::OStream
{
public:
    ExrMemoryOutput() : Imf::OStream("memory") {}

    void write(const char c[], int n) override;
    uint64_t tellp() override { return position; }
    void seekp(uint64_t pos) override { position = pos; }

    const std::vector<char>& bytes() const { return written; }

private:
    std::vector<char> written;
    uint64_t position = 0;
};
