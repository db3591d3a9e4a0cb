/*
 * Converts numbers to and from text with to_chars and from_chars, which ignore the locale. The
 * writers format into a stack buffer and pass on exactly the characters produced. The readers
 * share one cursor scheme: blanks are skipped and pos is moved there at once, then a local pointer
 * scans ahead and pos follows it only after a number was accepted.
 */
#include "NumberText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <limits>
#include <ostream>

namespace NumberText
{

bool isBlank(char c)
{
    // A fixed set is used because isspace depends on the C locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void writeFloat(std::ostream& out, float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.write(buffer, result.ptr - buffer);
}

void writeInt(std::ostream& out, int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.write(buffer, result.ptr - buffer);
}

void appendFixed6(std::string& out, double value)
{
    // In fixed form the largest double has 309 digits before the point; with sign, point and six
    // decimals that makes 317 characters, so the buffer cannot run out.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr - buffer);
}

namespace
{
const char* numberTextSkipBlanks(const char* pos, const char* end)
{
    while (pos < end && isBlank(*pos))
        ++pos;
    return pos;
}
} // namespace

bool readInt(const char*& pos, const char* end, int32_t& value)
{
    const char* p = numberTextSkipBlanks(pos, end);
    pos = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    // A lone sign or a non-digit fails here, with pos still in front of the sign.
    if (p == digits)
        return false;
    int64_t magnitude = 0;
    // The limit is 2147483648, the magnitude of the smallest int32. The loop stops once it is
    // exceeded, so magnitude stays below 21474836490 and cannot overflow, however many digits
    // follow. "2147483648" becomes 2147483647, while "-2147483648" is kept exactly.
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (const char* d = digits; d < p && magnitude <= limit; ++d)
        magnitude = magnitude * 10 + (*d - '0');
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    else if (signedValue < std::numeric_limits<int32_t>::min())
        value = std::numeric_limits<int32_t>::min();
    else
        value = int32_t(signedValue);
    // p is already behind the whole digit run, so digits ignored by saturation are consumed too.
    pos = p;
    return true;
}

bool readFloat(const char*& pos, const char* end, float& value)
{
    const char* p = numberTextSkipBlanks(pos, end);
    pos = p;
    if (p < end && *p == '+')
    {
        ++p;
        // from_chars takes no '+', and a second sign after it is no number
        if (p < end && *p == '-')
            return false;
    }
    float parsed = 0.0f;
    const auto result = std::from_chars(p, end, parsed, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
    {
        // beyond the float range: the C library gives infinity or a signed zero, as a reader of
        // text would expect; its C locale keeps the decimal point a point
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        // On a range error ptr still marks the end of the matched number and parsed is unchanged.
        // The copy gives strtof_l a terminated string of just that number: "1e50" becomes infinity
        // and "-1e-50" becomes -0.
        const std::string copy(p, result.ptr);
        parsed = strtof_l(copy.c_str(), nullptr, cLocale);
    }
    value = parsed;
    pos = result.ptr;
    return true;
}

bool readWord(const char*& pos, const char* end, const char*& wordStart, const char*& wordEnd)
{
    const char* p = numberTextSkipBlanks(pos, end);
    wordStart = p;
    while (p < end && !isBlank(*p))
        ++p;
    wordEnd = p;
    pos = p;
    // With only blanks left, both word pointers and pos equal end.
    return wordEnd != wordStart;
}

} // namespace NumberText
