#pragma once
// OpenEXR writes an image into memory through this stream; the caller takes the bytes out when
// the file is complete.

#include <cstdint>

#include <OpenEXR/ImfIO.h>
#include <juce_core/juce_core.h>

class ExrMemoryOStream : public Imf::OStream
{
public:
    ExrMemoryOStream() : Imf::OStream("") {}

    void write(const char c[], int n) override;
    uint64_t tellp() override { return position; }
    // Grows the data to at least that many bytes.
    void seekp(uint64_t pos) override;

    // Swaps the written bytes (the largest extent written) into the caller's block.
    void takeData(juce::MemoryBlock& out);

private:
    void grow(uint64_t size);

    juce::MemoryBlock block;
    uint64_t extent = 0;
    uint64_t position = 0;
};
