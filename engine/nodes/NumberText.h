#pragma once
// Locale-independent number text: what is written reads back to the same value, whatever
// locale the process or a client has set.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace NumberText
{
// Shortest text that reads back to exactly the same float ("1", "0.5", "nan", "-inf").
void writeFloat(std::ostream& out, float value);
void writeInt(std::ostream& out, int64_t value);
// printf's "%f" form (six decimals), independent of the C locale.
void appendFixed6(std::string& out, double value);

// Readers over [pos, end): skip C-locale white space, then read one number. On success pos
// moves past the number; on failure pos is left at the first non-blank and false is returned.
// Integers are an optional sign and decimal digits; out-of-range values saturate. Floats are an
// optional sign, digits with an optional point and an optional exponent, or inf/nan.
bool readInt(const char*& pos, const char* end, int32_t& value);
bool readFloat(const char*& pos, const char* end, float& value);
// One white-space-delimited word; false when only blanks are left.
bool readWord(const char*& pos, const char* end, const char*& wordStart, const char*& wordEnd);
bool isBlank(char c);
} // namespace NumberText
