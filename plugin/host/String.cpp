/*
 * Holds text as one char32_t per character, so lengths, positions and cuts count characters, while
 * bytes appear only at the borders. Incoming UTF-8 is decoded with bad bytes replaced, and
 * outgoing text is encoded again on request. Number parsing goes through the UTF-8 form, and
 * number formatting builds a byte string first and decodes that. Copies handed out as C strings
 * come from malloc and belong to the caller.
 */
#include "String.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>

void HostFreeMemory(void* p)
{
    // Matches the malloc in GetCStringCopy; delete would not be a valid way to release that
    // memory.
    std::free(p);
}

namespace {

void appendUtf8(std::string& out, char32_t c)
{
    // The limits are the largest values that fit in one, two and three bytes. U+20AC takes the
    // third branch and becomes E2 82 AC.
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Malformed sequences become U+FFFD, one per byte that starts no valid sequence.
std::u32string decodeUtf8(const char* s, size_t n)
{
    std::u32string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that can't start one,
        // such as a continuation byte.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // A sequence that would run past the end is refused before its missing bytes are read.
        bool ok = len > 0 && i + size_t(len) <= n;
        for (int k = 1; ok && k < len; ++k)
        {
            const unsigned char t = static_cast<unsigned char>(s[i + size_t(k)]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects values written in more bytes than needed, such as C0 80 for zero, as well as
        // surrogates and values above U+10FFFF.
        if (ok && (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok)
        {
            out += U'\uFFFD';
            // Moving on by one byte lets decoding pick up at the next good character: E2 82 41
            // gives two U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out += c;
        i += size_t(len);
    }
    return out;
}

std::string trimmedAscii(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\n' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\n' || s[b - 1] == '\r'))
        --b;
    return s.substr(a, b - a);
}

} // namespace

String::String(const char* utf8)
{
    SetCString(utf8);
}

String::String(const char* text, Int byteCount, STRINGENCODING encoding)
{
    SetCString(text, byteCount, encoding);
}

String::String(const std::string& utf8) : text_(decodeUtf8(utf8.data(), utf8.size())) {}

String::String(Int count, UInt32 fill)
{
    if (count > 0)
        text_.assign(size_t(count), char32_t(fill));
}

void String::SetCString(const char* text, Int byteCount, STRINGENCODING encoding)
{
    text_.clear();
    if (text == nullptr)
        return;
    // A negative byteCount reads up to the terminating zero. With an explicit count, zero bytes
    // inside the text are kept as characters.
    const size_t n = byteCount < 0 ? std::strlen(text) : size_t(byteCount);
    if (encoding == STRINGENCODING_UTF8)
    {
        text_ = decodeUtf8(text, n);
        return;
    }
    // Seven and eight bit texts map byte to character (Latin-1).
    for (size_t i = 0; i < n; ++i)
        text_ += char32_t(static_cast<unsigned char>(text[i]));
}

String String::IntToString(Int64 value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return String(std::string(buf, r.ptr));
}

String String::UIntToString(UInt64 value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return String(std::string(buf, r.ptr));
}

String String::FloatToString(Float value, Int32 digitsBeforePoint, Int32 digitsAfterPoint)
{
    char buf[512];
    std::to_chars_result r;
    // Zero or more digitsAfterPoint asks for fixed notation with that many decimals, at most 300.
    // A negative value asks for the shortest text that reads back as the same number, which may
    // use an exponent.
    if (digitsAfterPoint >= 0)
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digitsAfterPoint > 300 ? 300 : digitsAfterPoint);
    else
        r = std::to_chars(buf, buf + sizeof buf, value);
    if (r.ec != std::errc())
        return String("0");
    std::string s(buf, r.ptr);
    if (digitsBeforePoint > 0)
    {
        const bool negative = !s.empty() && s[0] == '-';
        const size_t digitsStart = negative ? 1 : 0;
        // The integer part ends at the point or the exponent, and zeros go in after the sign: -3.5
        // with digitsBeforePoint 3 becomes -003.5.
        const size_t point = s.find_first_of(".e", digitsStart);
        const size_t intDigits = (point == std::string::npos ? s.size() : point) - digitsStart;
        if (intDigits < size_t(digitsBeforePoint) && digitsBeforePoint < 300)
            s.insert(digitsStart, size_t(digitsBeforePoint) - intDigits, '0');
    }
    return String(s);
}

String String::VectorToString(const Vector64& v)
{
    return String("(") + FloatToString(v.x) + String(", ") + FloatToString(v.y) + String(", ") + FloatToString(v.z) + String(")");
}

String String::HexToString(UInt64 value, Bool prefix0x)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    return String((prefix0x ? std::string("0x") : std::string()) + std::string(buf, r.ptr));
}

String String::SubStr(Int start, Int count) const
{
    const Int len = GetLength();
    // The end is computed before start is raised to 0, so characters before the text use up part
    // of count: SubStr(-2, 5) returns the first three.
    Int end = start + (count < 0 ? 0 : count);
    if (start < 0)
        start = 0;
    if (end > len)
        end = len;
    String s;
    if (start < end)
        s.text_ = text_.substr(size_t(start), size_t(end - start));
    return s;
}

Bool String::FindFirst(const String& what, Int32* pos, Int start) const
{
    const size_t at = start < 0 ? 0 : size_t(start);
    const size_t found = at > text_.size() ? std::u32string::npos : text_.find(what.text_, at);
    // A failed search still writes pos, as -1.
    if (pos)
        *pos = found == std::u32string::npos ? -1 : Int32(found);
    return found != std::u32string::npos;
}

Bool String::FindLast(const String& what, Int32* pos, Int start) const
{
    // start is the last position where a match may begin; a negative one searches from the end. In
    // "abcabc", looking for "abc" with start 3 finds 3, with start 2 finds 0.
    const size_t at = start < 0 ? std::u32string::npos : size_t(start);
    const size_t found = text_.rfind(what.text_, at);
    if (pos)
        *pos = found == std::u32string::npos ? -1 : Int32(found);
    return found != std::u32string::npos;
}

void String::Insert(Int pos, const String& text)
{
    // Clamped at both ends, since the standard insert throws for a position beyond the end.
    const size_t at = pos < 0 ? 0 : (size_t(pos) > text_.size() ? text_.size() : size_t(pos));
    text_.insert(at, text.text_);
}

void String::Delete(Int pos, Int count)
{
    if (pos < 0 || count <= 0 || size_t(pos) >= text_.size())
        return;
    // A count reaching past the end removes just what is there.
    text_.erase(size_t(pos), size_t(count));
}

String String::ToUpper() const
{
    String s = *this;
    // Maps one character to one, so the length never changes. The mapping follows the current C
    // locale, and characters above U+FFFF stay as they are because wint_t can be 16 bits wide.
    for (char32_t& c : s.text_)
        if (c < 0x10000)
            c = char32_t(std::towupper(wint_t(c)));
    return s;
}

String String::ToLower() const
{
    String s = *this;
    for (char32_t& c : s.text_)
        if (c < 0x10000)
            c = char32_t(std::towlower(wint_t(c)));
    return s;
}

namespace {
// The whole text (blanks around it and a leading '+' allowed) as one number.
template <typename T>
T parseWhole(const std::string& text, Int32* error)
{
    // std::from_chars accepts neither leading blanks nor a '+', so both are removed first. It
    // ignores the locale, so the decimal separator is a point.
    std::string s = trimmedAscii(text);
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    T value {};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number must use up the whole text and fit the type: "12abc" fails, and so do "1.5" and
    // "3000000000" as Int32. Failure returns zero, so only error tells it from a real 0.
    const bool ok = !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    if (error)
        *error = ok ? 0 : 1;
    return ok ? value : T {};
}
} // namespace

Float String::ParseToFloat(Int32* error) const
{
    return parseWhole<Float>(GetStdString(), error);
}

Int32 String::ParseToInt32(Int32* error) const
{
    return parseWhole<Int32>(GetStdString(), error);
}

Float String::ToFloat(Bool* error) const
{
    Int32 e = 0;
    const Float v = ParseToFloat(&e);
    if (error)
        *error = e != 0;
    return v;
}

Int32 String::ToInt32(Bool* error) const
{
    Int32 e = 0;
    const Int32 v = ParseToInt32(&e);
    if (error)
        *error = e != 0;
    return v;
}

std::string String::GetStdString() const
{
    std::string out;
    // One byte per character is the least needed; the string grows for non-ASCII text.
    out.reserve(text_.size());
    for (char32_t c : text_)
        appendUtf8(out, c);
    return out;
}

char* String::GetCStringCopy(STRINGENCODING encoding) const
{
    std::string bytes;
    // The other encodings write one byte per character, with '?' for those above 0xFF.
    if (encoding == STRINGENCODING_UTF8)
        bytes = GetStdString();
    else
        for (char32_t c : text_)
            bytes += c < 0x100 ? char(c) : '?';
    // The extra byte holds the terminating zero. The caller releases the copy with HostFreeMemory,
    // and null means the allocation failed.
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

Int String::GetCString(char* buffer, Int maxBytes, STRINGENCODING encoding) const
{
    // Without room for even the terminator, the buffer is left untouched.
    if (buffer == nullptr || maxBytes <= 0)
        return 0;
    char* copy = GetCStringCopy(encoding);
    if (copy == nullptr)
    {
        buffer[0] = 0;
        return 0;
    }
    // The length stops at the first zero character, so text after an embedded zero isn't copied.
    // The returned count leaves out the terminator.
    size_t n = std::strlen(copy);
    if (n > size_t(maxBytes - 1))
    {
        // For bytes 61 C3 A9 and maxBytes 3, n starts at 2, where A9 is a continuation byte, so it
        // drops to 1 and only 'a' is written.
        n = size_t(maxBytes - 1);
        // Never cut a UTF-8 sequence in two.
        if (encoding == STRINGENCODING_UTF8)
            while (n > 0 && (static_cast<unsigned char>(copy[n]) & 0xC0) == 0x80)
                --n;
    }
    std::memcpy(buffer, copy, n);
    buffer[n] = 0;
    std::free(copy);
    return Int(n);
}

String String::operator+(const String& o) const
{
    String s = *this;
    s.text_ += o.text_;
    return s;
}

String& String::operator+=(const String& o)
{
    // Appending a string to itself works, as the standard append allows it.
    text_ += o.text_;
    return *this;
}
