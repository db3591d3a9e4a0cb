/*
 * Turns false returns from the output file into exceptions that carry its name; empty writes never
 * reach it.
 */
#include "image/ExrFileOStream.h"

#include <cstdio>

#include <OpenEXR/Iex.h>

void ExrFileOStream::write(const char c[], int n)
{
    if (n > 0 && !file.write(c, size_t(n)))
        throw Iex::IoExc(std::string("can't write ") + fileName());
}

void ExrFileOStream::seekp(uint64_t pos)
{
    if (!file.seek(int64_t(pos), SEEK_SET))
        throw Iex::IoExc(std::string("can't seek in ") + fileName());
}
