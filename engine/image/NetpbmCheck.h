#pragma once
// The header and samples of a portable bitmap, greymap or pixmap (P1 to P6) or float map (PF,
// Pf), read as the image library's reader reads them, before it does: it reads every number
// into an int without a bound (a width of 4294967294 became -2 and its decode wrote past its
// row buffer), takes a sample above the maximum for a product that overflows, and copies the
// float map's scale line into a fixed buffer it then reads as text up to the first null byte.

#include <cstddef>
#include <cstdint>
#include <string>

struct NetpbmHeader
{
    char kind = 0; // the letter after the P
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t maxValue = 1; // 1 for bitmaps and float maps
    size_t pixelsStart = 0;
    // Of the samples as the file codes them.
    uint64_t bitsPerPixel() const;
};

// The largest side we read; the library's own ints hold it, and so does any product of sides.
constexpr uint64_t maxNetpbmSide = uint64_t(1) << 28;

// False with why not when the header does not read as the library would read it, or holds a
// number out of range.
bool readNetpbmHeader(const uint8_t* bytes, size_t size, NetpbmHeader& header, std::string& refusal);
// Empty when the header reads and the samples after it are all there (as text, each at most the
// maximum); otherwise why not.
std::string netpbmRefusal(const uint8_t* bytes, size_t size);
