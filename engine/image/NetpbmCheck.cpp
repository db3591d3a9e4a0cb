#include "image/NetpbmCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace netpbmCheckDetail
{
bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

enum class NumberRead
{
    FOUND,
    AT_END,
    TOO_LONG,
};

// The library's number reader: it passes over every byte up to a digit, a '#' starting a
// comment up to the end of its line, reads the digits, and takes the byte after them as well.
// Nine digits stay below what its int holds (leading zeros count too, as they do there).
NumberRead readNumber(const uint8_t* b, size_t n, size_t& pos, uint64_t& value)
{
    while (pos < n && !isDigit(b[pos]))
    {
        if (b[pos] == '#')
        {
            const void* end = std::memchr(b + pos, '\n', n - pos);
            if (!end)
                return NumberRead::AT_END;
            pos = size_t(static_cast<const uint8_t*>(end) - b);
        }
        ++pos;
    }
    value = 0;
    int digits = 0;
    for (; pos < n && isDigit(b[pos]); ++pos)
    {
        if (++digits > 9)
            return NumberRead::TOO_LONG;
        value = value * 10 + (b[pos] - '0');
    }
    // The reader fails when no byte follows the number.
    if (pos >= n)
        return NumberRead::AT_END;
    ++pos;
    return NumberRead::FOUND;
}

// A header number, or false with why not.
bool readHeaderNumber(const uint8_t* b, size_t n, size_t& pos, uint64_t& value, const char* what,
                      std::string& refusal)
{
    switch (readNumber(b, n, pos, value))
    {
    case NumberRead::FOUND: return true;
    case NumberRead::AT_END: refusal = std::string("no ") + what; return false;
    default: refusal = std::string("a ") + what + " of more than 9 digits"; return false;
    }
}

bool isFloatMap(char kind)
{
    return kind == 'F' || kind == 'f';
}

bool isText(char kind)
{
    return kind >= '1' && kind <= '3';
}

// Samples a pixel has in the file: three for pixmaps and colour float maps.
uint64_t channels(char kind)
{
    return kind == '3' || kind == '6' || kind == 'F' ? 3 : 1;
}

// The float map's scale factor is on the rest of the line: the library copies at most 256
// bytes of it, up to its end, into a buffer of 256 it reads as text up to a null byte, so the
// line must end within 255 of them.
bool readScaleLine(const uint8_t* b, size_t n, size_t& pos, std::string& refusal)
{
    const size_t longest = 255;
    const void* end = std::memchr(b + pos, '\n', std::min(n - pos, longest));
    if (!end)
    {
        refusal = "a scale line longer than " + std::to_string(longest) + " bytes";
        return false;
    }
    const size_t stop = size_t(static_cast<const uint8_t*>(end) - b);
    std::string line(reinterpret_cast<const char*>(b + pos), stop - pos);
    // Read as the library reads it: a float at the line's start, after blanks.
    float scale = 0;
    if (line.find('\0') != std::string::npos || std::sscanf(line.c_str(), "%f", &scale) != 1)
    {
        refusal = "no scale factor";
        return false;
    }
    pos = stop + 1;
    return true;
}

// Every sample of a text map as a number of at most the maximum value.
std::string textSamplesRefusal(const NetpbmHeader& header, const uint8_t* b, size_t n)
{
    const uint64_t samples = header.width * header.height * channels(header.kind);
    size_t pos = header.pixelsStart;
    for (uint64_t i = 0; i < samples; ++i)
    {
        uint64_t value = 0;
        // The library reads each sample as it read the header numbers.
        const NumberRead read = readNumber(b, n, pos, value);
        if (read == NumberRead::AT_END)
            return "sample data cut short after " + std::to_string(i) + " of " + std::to_string(samples) + " samples";
        if (read == NumberRead::TOO_LONG)
            return "a sample of more than 9 digits";
        if (value > header.maxValue)
            return "a sample of " + std::to_string(value) + " above the maximum of " + std::to_string(header.maxValue);
    }
    return {};
}
// Every sample of a raw greymap or pixmap at most the maximum value: the reader scales 16-bit
// samples by it in floating point and converts what comes out of range to a 16-bit integer.
std::string rawSamplesRefusal(const NetpbmHeader& header, const uint8_t* b)
{
    const bool wide = header.maxValue > 255;
    const uint64_t samples = header.width * header.height * channels(header.kind);
    const uint8_t* p = b + header.pixelsStart;
    for (uint64_t i = 0; i < samples; ++i)
    {
        const uint64_t value = wide ? uint64_t(p[2 * i]) << 8 | p[2 * i + 1] : p[i];
        if (value > header.maxValue)
            return "a sample of " + std::to_string(value) + " above the maximum of " + std::to_string(header.maxValue);
    }
    return {};
}
} // namespace netpbmCheckDetail

uint64_t NetpbmHeader::bitsPerPixel() const
{
    using namespace netpbmCheckDetail;
    if (kind == '1' || kind == '4')
        return 1;
    if (isFloatMap(kind))
        return 32 * channels(kind);
    return (maxValue > 255 ? 16 : 8) * channels(kind);
}

bool readNetpbmHeader(const uint8_t* b, size_t n, NetpbmHeader& header, std::string& refusal)
{
    using namespace netpbmCheckDetail;
    if (!b || n < 3 || b[0] != 'P' || !std::strchr("123456Ff", b[1]) || b[1] == 0)
    {
        refusal = "no signature of the format";
        return false;
    }
    header = NetpbmHeader();
    header.kind = char(b[1]);
    size_t pos = 2;
    if (!readHeaderNumber(b, n, pos, header.width, "width", refusal)
        || !readHeaderNumber(b, n, pos, header.height, "height", refusal))
        return false;
    if (header.width == 0 || header.height == 0 || header.width > maxNetpbmSide || header.height > maxNetpbmSide)
    {
        refusal = "a size of " + std::to_string(header.width) + " x " + std::to_string(header.height);
        return false;
    }
    const bool bitmap = header.kind == '1' || header.kind == '4';
    if (!bitmap && !isFloatMap(header.kind))
    {
        if (!readHeaderNumber(b, n, pos, header.maxValue, "maximum value", refusal))
            return false;
        if (header.maxValue == 0 || header.maxValue > 65535)
        {
            refusal = "a maximum value of " + std::to_string(header.maxValue);
            return false;
        }
    }
    if (isFloatMap(header.kind) && !readScaleLine(b, n, pos, refusal))
        return false;
    header.pixelsStart = pos;
    return true;
}

std::string netpbmRefusal(const uint8_t* b, size_t n)
{
    using namespace netpbmCheckDetail;
    NetpbmHeader header;
    std::string refusal;
    if (!readNetpbmHeader(b, n, header, refusal))
        return refusal;
    if (isText(header.kind))
        return textSamplesRefusal(header, b, n);
    const uint64_t rowBits = header.width * header.bitsPerPixel();
    const uint64_t needs = (rowBits + 7) / 8 * header.height;
    const uint64_t holds = n - header.pixelsStart;
    if (needs > holds)
        return "pixel data cut short: " + std::to_string(needs) + " bytes needed, " + std::to_string(holds) + " there";
    const bool scaled = header.kind == '5' || header.kind == '6';
    return scaled ? rawSamplesRefusal(header, b) : std::string();
}
