/*
 * Collects writes in a growing block, where extent marks the bytes in use and position the next
 * write.
 */
#include "image/ExrMemoryOStream.h"

#include <algorithm>
#include <cstring>

#include <OpenEXR/Iex.h>

void ExrMemoryOStream::grow(uint64_t size)
{
    // The block grows only when smaller than size, so with this limit its doubling cannot
    // overflow.
    if (size > SIZE_MAX / 2)
        throw IEX_NAMESPACE::IoExc("EXR data too large for memory");
    // The block doubles, so writing a file line by line copies it only a few times.
    if (size > block.getSize())
        block.setSize(size_t(std::max<uint64_t>(size, uint64_t(block.getSize()) * 2)), false);
    extent = std::max(extent, size);
}

void ExrMemoryOStream::write(const char c[], int n)
{
    if (n <= 0)
        return;
    grow(position + uint64_t(n));
    std::memcpy(static_cast<char*>(block.getData()) + position, c, size_t(n));
    position += uint64_t(n);
}

void ExrMemoryOStream::seekp(uint64_t pos)
{
    grow(pos);
    position = pos;
}

void ExrMemoryOStream::takeData(juce::MemoryBlock& out)
{
    // Writes of 64 and then 36 bytes leave a block of 128, cut here to 100.
    block.setSize(size_t(extent), false);
    block.swapWith(out);
    block.reset();
    extent = position = 0;
}
