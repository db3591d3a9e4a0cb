#include "import/ObjText.h"

#include "nodes/NumberText.h"

namespace ObjText
{

const char* skipBlanks(const char* pos, const char* end)
{
    while (pos < end && isBlank(*pos))
        ++pos;
    return pos;
}

const char* skipWord(const char* pos, const char* end)
{
    while (pos < end && !isBlank(*pos))
        ++pos;
    return pos;
}

void trim(const char*& begin, const char*& end)
{
    begin = skipBlanks(begin, end);
    while (end > begin && isBlank(end[-1]))
        --end;
}

namespace
{
// Lead bytes of two- to six-byte sequences, by the structure of the bytes only.
bool isWellFormedUtf8(const unsigned char* p, const unsigned char* end)
{
    while (p < end)
    {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int following = 0;
        if ((lead & 0xE0) == 0xC0)
            following = 1;
        else if ((lead & 0xF0) == 0xE0)
            following = 2;
        else if ((lead & 0xF8) == 0xF0)
            following = 3;
        else if ((lead & 0xFC) == 0xF8)
            following = 4;
        else if ((lead & 0xFE) == 0xFC)
            following = 5;
        else
            return false;
        for (int i = 0; i < following; ++i, ++p)
            if (p >= end || (*p & 0xC0) != 0x80)
                return false;
    }
    return true;
}
} // namespace

std::string toValidUtf8(const char* begin, const char* end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(begin);
    const auto* last = reinterpret_cast<const unsigned char*>(end);
    if (isWellFormedUtf8(bytes, last))
        return std::string(begin, end);
    std::string text;
    text.reserve(size_t(end - begin) * 2);
    for (const unsigned char* p = bytes; p < last; ++p)
    {
        if (*p < 0x80)
        {
            text.push_back(char(*p));
            continue;
        }
        text.push_back(char(0xC0 | (*p >> 6)));
        text.push_back(char(0x80 | (*p & 0x3F)));
    }
    return text;
}

float leadingFloat(const char* begin, const char* end)
{
    float value = 0.0f;
    return NumberText::readFloat(begin, end, value) ? value : 0.0f;
}

int32_t leadingInt(const char* begin, const char* end)
{
    int32_t value = 0;
    return NumberText::readInt(begin, end, value) ? value : 0;
}

} // namespace ObjText
