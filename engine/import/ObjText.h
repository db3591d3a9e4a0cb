#pragma once
// Text helpers of the OBJ and MTL readers: line tokens, trimmed rests of lines and names made
// valid UTF-8, all independent of the process locale.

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
// Bytes that are valid UTF-8 stay as they are; otherwise every byte is taken as a Latin-1
// character, so names never depend on the locale and nothing of them is lost.
std::string toValidUtf8(const char* begin, const char* end);
// The number at the start of a token as atof and atoi read it (0 when there is none), but in
// the C locale and, for integers, clamped to the 32-bit range.
float leadingFloat(const char* begin, const char* end);
int32_t leadingInt(const char* begin, const char* end);
} // namespace ObjText
