#include "render/ExrMemoryInput.h"

#include <cstring>

#include <OpenEXR/Iex.h>

ExrMemoryInput::ExrMemoryInput(const void* data, size_t size)
    : Imf::IStream("memory"), bytes(static_cast<const char*>(data)), length(size)
{
}

bool ExrMemoryInput::read(char c[], int n)
{
    if (n < 0 || position > length || uint64_t(n) > length - position)
        throw IEX_NAMESPACE::InputExc("Unexpected end of file.");
    std::memcpy(c, bytes + position, size_t(n));
    position += uint64_t(n);
    return position < length;
}

char* ExrMemoryInput::readMemoryMapped(int n)
{
    if (n < 0 || position > length || uint64_t(n) > length - position)
        throw IEX_NAMESPACE::InputExc("Unexpected end of file.");
    // OpenEXR only reads through the pointer it gets here.
    char* at = const_cast<char*>(bytes + position);
    position += uint64_t(n);
    return at;
}
