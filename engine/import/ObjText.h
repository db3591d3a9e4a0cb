#pragma once
// Text helpers of the OBJ and MTL readers: line tokens, trimmed rests of lines and numbers, all
// independent of the process locale. Names become valid UTF-8 through app/Utf8Text.h.

#include <cstdint>
#include <string>

namespace ObjText
{
// C-locale white space.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
const char* skipBlanks(const char* pos, const char* end);
const char* skipWord(const char* pos, const char* end);
// [begin, end) without leading and trailing white space.
void trim(const char*& begin, const char*& end);
// The number at the start of a token as atof and atoi read it (0 when there is none), but in
// the C locale and, for integers, clamped to the 32-bit range.
float leadingFloat(const char* begin, const char* end);
int32_t leadingInt(const char* begin, const char* end);
} // namespace ObjText
