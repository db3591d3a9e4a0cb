#pragma once
// OpenEXR reads an image held in memory through this stream; the bytes stay the caller's.

#include <cstddef>
#include <cstdint>

#include <OpenEXR/ImfIO.h>

class ExrMemoryInput : public Imf::IStream
{
public:
    ExrMemoryInput(const void* data, size_t size);

    bool isMemoryMapped() const override { return true; }
    bool read(char c[], int n) override;
    char* readMemoryMapped(int n) override;
    uint64_t tellg() override { return position; }
    void seekg(uint64_t pos) override { position = pos; }

private:
    const char* bytes;
    uint64_t length;
    uint64_t position = 0;
};
