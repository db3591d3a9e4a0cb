#include "TransformListReader.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#include <juce_core/juce_core.h>

namespace
{
// Beyond the float range a number becomes an infinity rather than an undefined conversion.
float transformListToFloat(double value)
{
    if (value > double(FLT_MAX))
        return HUGE_VALF;
    if (value < -double(FLT_MAX))
        return -HUGE_VALF;
    return float(value);
}

// The number at the start of a run of number characters: optional sign, digits with an optional
// point, optional exponent; a run without one reads 0. Read in the C locale's form; an exponent
// past the double range saturates to an infinity or zero, as the C library reads it.
double leadingNumber(const char* begin, const char* end)
{
    const char* p = begin;
    if (p < end && *p == '+' && ++p < end && (*p == '+' || *p == '-'))
        return 0.0;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (error == std::errc::result_out_of_range)
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return strtod_l(std::string(begin, stop).c_str(), nullptr, cLocale);
    }
    return value;
}
} // namespace

bool isNumberCharacter(uint32_t c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

void readTransformList(const char* start, const char* end, DynArray<Zizuza::Matrix<float>>& out)
{
    if (start == nullptr)
        return;
    // Number characters are ASCII and UTF-8 continuation bytes never are, so walking bytes
    // separates numbers exactly as walking code points does.
    auto atEnd = [end](const char* p) { return (end != nullptr && p >= end) || *p == '\0'; };
    float group[12];
    int filled = 0;
    const char* p = start;
    while (true)
    {
        while (!atEnd(p) && !isNumberCharacter(uint8_t(*p)))
            ++p;
        if (atEnd(p))
            break;
        const char* runEnd = p;
        while (!atEnd(runEnd) && isNumberCharacter(uint8_t(*runEnd)))
            ++runEnd;
        group[filled++] = transformListToFloat(leadingNumber(p, runEnd));
        if (filled == 12)
        {
            Zizuza::Matrix<float> m;
            for (int i = 0; i < 12; ++i)
                (&m.m[0].x)[i] = group[i];
            out.append(m);
            filled = 0;
        }
        p = runEnd;
    }
}

void readTransformListFromText(const char* text, DynArray<Zizuza::Matrix<float>>& out)
{
    readTransformList(text, nullptr, out);
}

void readTransformListFromMemory(const void* data, size_t size, DynArray<Zizuza::Matrix<float>>& out)
{
    const char* start = static_cast<const char*>(data);
    readTransformList(start, start + size, out);
}

bool readTransformListFromFile(const juce::File& file, DynArray<Zizuza::Matrix<float>>& out)
{
    juce::MemoryBlock block;
    if (!file.loadFileAsData(block))
        return false;
    readTransformListFromMemory(block.getData(), block.getSize(), out);
    return true;
}
