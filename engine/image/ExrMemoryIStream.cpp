/*
 * Serves reads from the caller's bytes by moving one position, which both read calls share.
 */
#include "image/ExrMemoryIStream.h"

#include <cstring>

#include <OpenEXR/Iex.h>

ExrMemoryIStream::ExrMemoryIStream(const void* data, size_t size)
    : Imf::IStream(""), bytes(static_cast<const char*>(data)), length(size)
{
}

bool ExrMemoryIStream::read(char c[], int n)
{
    const char* from = readMemoryMapped(n);
    std::memcpy(c, from, size_t(n));
    return position < length;
}

char* ExrMemoryIStream::readMemoryMapped(int n)
{
    if (position > length)
        throw IEX_NAMESPACE::InputExc("Unexpected end of file.");
    // The check above keeps this subtraction from wrapping: with 10 bytes and position 8, 2
    // remain, so n = 3 throws.
    if (n < 0 || uint64_t(n) > length - position)
        throw IEX_NAMESPACE::InputExc("Reading past end of file.");
    // OpenEXR only reads through the pointer it gets here.
    char* at = const_cast<char*>(bytes + position);
    position += uint64_t(n);
    return at;
}
