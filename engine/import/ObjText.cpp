/*
 * Scans a character range that needs no terminating zero, as each loop tests the end before it
 * reads a character. Number parsing is left to NumberText, and a failure it reports becomes zero.
 */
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
    // A range of nothing but blanks is already empty here, so end[-1] is read only while a
    // character is left.
    while (end > begin && isBlank(end[-1]))
        --end;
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
