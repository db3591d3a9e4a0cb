#include "render/ExrMemoryOutput.h"

#include <cstring>

void ExrMemoryOutput::write(const char c[], int n)
{
    if (n <= 0)
        return;
    const uint64_t end = position + uint64_t(n);
    if (end > written.size())
        written.resize(size_t(end));
    std::memcpy(written.data() + position, c, size_t(n));
    position = end;
}
