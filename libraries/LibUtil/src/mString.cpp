/*
 * Implements an owning, zero-terminated byte string and a growable buffer for building one.
 * Lengths, positions and counts are in bytes; UTF-8 matters only where code points go in or out.
 * The string's searches, number parsing and case folding use small helpers on raw bytes, and its
 * editing methods return new strings instead of changing the object. The builder edits in place,
 * grows through one routine and hands out its text as a string copy. Both types get their blocks
 * from the same allocator, while empty strings can share one static byte.
 */
#include "LibUtil/src/mString.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace mStringDetail {

// Default-constructed and moved-from strings point here and so need no allocation. The byte is
// recognised by its address and must be neither written nor freed.
const char kEmpty[] = "";

char* emptyData() { return const_cast<char*>(kEmpty); }

// Blocks come from malloc because they are later passed to free or, by the builder, to realloc.
// Failure throws, so callers do not test for null.
char* allocateBytes(int64_t size)
{
    auto* block = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (!block)
        throw std::bad_alloc();
    return block;
}

// The range [from, end) that the forward searches scan.
int32_t searchEnd(int32_t length, int32_t from, int32_t count)
{
    // A negative or too large count means up to the end. The sum is formed in 64 bits because from
    // + count could overflow 32.
    if (count < 0 || int64_t(from) + count > length)
        return length;
    return from + count;
}

// Tests whether all n bytes fit at index before comparing, so callers may try positions close to
// the end.
bool bytesAt(const char* data, int32_t length, int32_t index, const char* bytes, int32_t n)
{
    if (index < 0 || int64_t(index) + n > length)
        return false;
    return std::memcmp(data + index, bytes, static_cast<size_t>(n)) == 0;
}

// The count limits where a match may start, not where it ends: searching "abcd" for "cd" with from
// 0 and count 3 finds index 2 although the match runs to 4. An empty needle is found at from,
// provided that lies inside the range; in an empty text the answer is -1.
int32_t forwardSearch(const char* data, int32_t length, const char* bytes, int32_t n, int32_t from, int32_t count)
{
    if (from < 0)
        from = 0;
    const int32_t end = searchEnd(length, from, count);
    if (from >= end)
        return -1;
    if (n == 0)
        return from;
    for (int32_t i = from; i < end; ++i)
        if (bytesAt(data, length, i, bytes, n))
            return i;
    return -1;
}

// Walks down from from, and a position outside the text means the last byte. The lower bound is
// included: from 5 with count 2 tries 5, 4 and 3. For an empty text from becomes -1, which is
// below the bound, so the result is -1.
int32_t backwardSearch(const char* data, int32_t length, const char* bytes, int32_t n, int32_t from, int32_t count)
{
    if (from < 0 || from >= length)
        from = length - 1;
    const int32_t lower = (count < 0 || int64_t(from) - count < 0) ? 0 : from - count;
    if (from < lower)
        return -1;
    for (int32_t i = from; i >= lower; --i)
        if (bytesAt(data, length, i, bytes, n))
            return i;
    return -1;
}

// Tab, line feed, carriage return and space; other control characters are kept.
bool isTrimmedSpace(char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// Folds ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged.
char foldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
char foldUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Wrapping arithmetic is done unsigned so that overflowing texts give a defined value.
template <typename Unsigned>
Unsigned parseMagnitude(const char* data, int32_t length, bool& negative)
{
    // A prefix is recognised only at the very start, so "-0x10" is read as decimal: the 0 is
    // taken, the x stops the loop and the result is 0. Leading spaces stop the parse at once as
    // well.
    negative = length > 0 && data[0] == '-';
    const bool hex = length >= 2 && data[0] == '0' && data[1] == 'x';
    int32_t i = hex ? 2 : (negative ? 1 : 0);
    Unsigned value = 0;
    for (; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (hex)
        {
            // Setting bit 0x20 maps A-F onto a-f, so one range test covers both cases.
            const unsigned char folded = c | 0x20;
            if (folded >= 'a' && folded <= 'f')
                value = Unsigned(value * 16 + (folded - 'a' + 10));
            else if (c >= '0' && c <= '9')
                value = Unsigned(value * 16 + (c - '0'));
            else
                break;
        }
        else if (c >= '0' && c <= '9')
            value = Unsigned(value * 10 + (c - '0'));
        else
            break;
    }
    return value;
}

} // namespace mStringDetail

// ---- mString ------------------------------------------------------------------------------

mString::mString() : data_(mStringDetail::emptyData()), length_(0) {}

// Null and empty text both stay on the shared byte.
mString::mString(const char* text) : data_(mStringDetail::emptyData()), length_(0)
{
    if (text && *text)
        assignBytes(text, static_cast<int32_t>(std::strlen(text)));
}

mString::mString(const char* text, int32_t length) : data_(mStringDetail::emptyData()), length_(0)
{
    if (length < 0)
        length = 0;
    // Allocates even for length 0, so an empty string can own a block. Test the length for
    // emptiness, not the data pointer. Zero bytes inside the text are copied like others.
    data_ = mStringDetail::allocateBytes(int64_t(length) + 1);
    if (length > 0)
        std::memcpy(data_, text, static_cast<size_t>(length));
    data_[length] = 0;
    length_ = length;
}

// Gives a zero-filled string of the wanted length, which operator+ then fills in place.
mString::mString(int32_t length) : data_(mStringDetail::emptyData()), length_(0)
{
    if (length <= 0)
        return;
    data_ = mStringDetail::allocateBytes(int64_t(length) + 1);
    std::memset(data_, 0, static_cast<size_t>(length) + 1);
    length_ = length;
}

mString::mString(const char32_t* wide) : data_(mStringDetail::emptyData()), length_(0)
{
    if (!wide || !*wide)
        return;
    std::string bytes;
    for (const char32_t* p = wide; *p; ++p)
    {
        char encoded[4];
        // The encoder writes no terminator, so the returned count decides how many bytes are
        // taken.
        bytes.append(encoded, static_cast<size_t>(encodeUtf8(*p, encoded)));
    }
    assignBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

mString::mString(const mString& other) : data_(mStringDetail::emptyData()), length_(0)
{
    if (other.length_ > 0)
        assignBytes(other.data_, other.length_);
}

mString::mString(mString&& other) noexcept : data_(other.data_), length_(other.length_)
{
    // Without this reset both objects would free the same block.
    other.data_ = mStringDetail::emptyData();
    other.length_ = 0;
}

mString::~mString()
{
    freeData();
    data_ = nullptr;
}

mString& mString::operator=(const mString& other)
{
    if (this != &other)
    {
        // The copy is made before anything is released, so a failed allocation leaves this string
        // as it was.
        mString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

mString& mString::operator=(mString&& other) noexcept
{
    if (this != &other)
    {
        freeData();
        data_ = other.data_;
        length_ = other.length_;
        other.data_ = mStringDetail::emptyData();
        other.length_ = 0;
    }
    return *this;
}

void mString::freeData()
{
    if (data_ && data_ != mStringDetail::emptyData())
        std::free(data_);
    // Going back to the shared byte keeps the object usable and makes a second call harmless.
    data_ = mStringDetail::emptyData();
    length_ = 0;
}

void mString::assignBytes(const char* text, int32_t length)
{
    // The new block is filled before the old one is freed, so text may point into this string's
    // own data.
    char* block = mStringDetail::allocateBytes(int64_t(length) + 1);
    std::memcpy(block, text, static_cast<size_t>(length));
    block[length] = 0;
    freeData();
    data_ = block;
    length_ = length;
}

char* mString::writableData()
{
    // Null tells the caller that there is no block of its own to write to.
    return data_ == mStringDetail::emptyData() ? nullptr : data_;
}

mString operator+(const mString& a, const mString& b)
{
    const int64_t total = int64_t(a.length_) + b.length_;
    // Returning early matters: a zero-length result would point at the shared byte, which is not
    // for writing.
    if (total == 0)
        return mString();
    mString result(static_cast<int32_t>(total));
    std::memcpy(result.data_, a.data_, static_cast<size_t>(a.length_));
    std::memcpy(result.data_ + a.length_, b.data_, static_cast<size_t>(b.length_));
    return result;
}

int mString::compare(const mString& other) const
{
    // Bytes compare as signed 8-bit values, so bytes 0x80-0xFF sort before ASCII.
    for (int32_t i = 0;; ++i)
    {
        // A text reads as 0 past its end, so "ab" against "abc" gives 0 - 99 = -99.
        const auto a = static_cast<signed char>(i < length_ ? data_[i] : 0);
        const auto b = static_cast<signed char>(i < other.length_ ? other.data_[i] : 0);
        if (a != b || i >= length_ || i >= other.length_)
            return int(a) - int(b);
    }
}

int mString::compareNoCase(const mString& other) const
{
    for (int32_t i = 0;; ++i)
    {
        // Folding goes to lower case, which decides where the characters between Z and a sort: '_'
        // (95) comes after 'Z' (90) in compare, but before it here, where Z counts as 122.
        const auto a = static_cast<signed char>(mStringDetail::foldLower(i < length_ ? data_[i] : 0));
        const auto b = static_cast<signed char>(mStringDetail::foldLower(i < other.length_ ? other.data_[i] : 0));
        if (a != b || i >= length_ || i >= other.length_)
            return int(a) - int(b);
    }
}

bool mString::matchesAt(const mString& other, int32_t index) const
{
    // An empty text matches only at the very end, not at every index.
    if (other.length_ == 0)
        return index == length_;
    return mStringDetail::bytesAt(data_, length_, index, other.data_, other.length_);
}

// Writes one to four bytes without a terminator and returns their number, so out must have room
// for four. U+20AC takes the three-byte branch: 0x20AC >> 12 is 2, giving E2, and the two lower
// groups of six bits give 82 and AC.
int mString::encodeUtf8(uint32_t cp, char* out)
{
    if (cp < 0x80)
    {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    // Above the Basic Multilingual Plane: the standard four-byte form (code points past U+10FFFF
    // are cut to 21 bits).
    out[0] = char(0xF0 | ((cp >> 18) & 0x07));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// The code point is searched as its UTF-8 bytes, and the result is a byte offset, not a character
// index.
int32_t mString::find(uint32_t codePoint, int32_t from, int32_t count) const
{
    char bytes[4];
    const int n = encodeUtf8(codePoint, bytes);
    return mStringDetail::forwardSearch(data_, length_, bytes, n, from, count);
}

int32_t mString::findString(const mString& text, int32_t from, int32_t count) const
{
    return mStringDetail::forwardSearch(data_, length_, text.data_, text.length_, from, count);
}

int32_t mString::findLast(uint32_t codePoint, int32_t from, int32_t count) const
{
    char bytes[4];
    const int n = encodeUtf8(codePoint, bytes);
    return mStringDetail::backwardSearch(data_, length_, bytes, n, from, count);
}

int32_t mString::findLastString(const mString& text, int32_t from, int32_t count) const
{
    return mStringDetail::backwardSearch(data_, length_, text.data_, text.length_, from, count);
}

mString mString::substring(int32_t pos, int32_t count) const
{
    if (pos < 0 || pos >= length_)
        return mString();
    // A negative count, or one that runs past the end, takes everything from pos.
    if (count < 0 || int64_t(pos) + count > length_)
        count = length_ - pos;
    return count == 0 ? mString() : mString(data_ + pos, count);
}

mString mString::removed(int32_t pos, int32_t count) const
{
    // A pos outside the text gives an empty string, not an unchanged copy.
    if (pos < 0 || pos >= length_)
        return mString();
    if (count < 0 || int64_t(pos) + count > length_)
        count = length_ - pos;
    std::string kept(data_, static_cast<size_t>(pos));
    kept.append(data_ + pos + count, static_cast<size_t>(length_ - pos - count));
    return kept.empty() ? mString() : mString(kept.data(), static_cast<int32_t>(kept.size()));
}

mString mString::replaced(uint32_t fromCodePoint, uint32_t toCodePoint) const
{
    // With two ASCII characters the length stays the same, and no byte of a multi-byte UTF-8
    // character is below 0x80, so single bytes can be swapped in place. An empty copy may sit on
    // the shared byte, but then the loop does not run.
    if (fromCodePoint < 128 && toCodePoint < 128)
    {
        mString copy(*this);
        for (int32_t i = 0; i < copy.length_; ++i)
            if (copy.data_[i] == char(fromCodePoint))
                copy.data_[i] = char(toCodePoint);
        return copy;
    }
    char fromBytes[4];
    char toBytes[4];
    const int fromCount = encodeUtf8(fromCodePoint, fromBytes);
    const int toCount = encodeUtf8(toCodePoint, toBytes);
    return replacedAll(mString(fromBytes, fromCount), mString(toBytes, toCount));
}

// Scans left to right and continues behind each match, so matches do not overlap and replacements
// are not searched again: replacing "aa" by "b" in "aaa" gives "ba".
mString mString::replacedAll(const mString& find, const mString& replacement) const
{
    // An empty needle would match without advancing, and the loops below would not end.
    if (find.length_ == 0)
        return *this;
    int64_t occurrences = 0;
    for (int32_t i = 0; i < length_;)
    {
        if (mStringDetail::bytesAt(data_, length_, i, find.data_, find.length_))
        {
            ++occurrences;
            i += find.length_;
        }
        else
            ++i;
    }
    if (occurrences == 0)
        return *this;
    std::string out;
    // The first pass exists to size the result: for "aaa" above it is 3 - 1 * (2 - 1) = 2. Both
    // passes must step in the same way for the count to fit.
    out.reserve(static_cast<size_t>(length_ - occurrences * (find.length_ - replacement.length_)));
    for (int32_t i = 0; i < length_;)
    {
        if (mStringDetail::bytesAt(data_, length_, i, find.data_, find.length_))
        {
            out.append(replacement.data_, static_cast<size_t>(replacement.length_));
            i += find.length_;
        }
        else
            out.push_back(data_[i++]);
    }
    return out.empty() ? mString() : mString(out.data(), static_cast<int32_t>(out.size()));
}

// Returns how many bytes in a row, starting at from, belong to the set; this is a length, not a
// position. The set is a collection of single bytes, so a multi-byte character in it counts as its
// separate bytes.
int32_t mString::span(const mString& set, int32_t from, int32_t count) const
{
    if (set.length_ == 0)
        return 0;
    int32_t i = from < 0 ? 0 : (from < length_ ? from : length_);
    int32_t spanned = 0;
    for (; i < length_ && (count < 0 || spanned < count); ++i, ++spanned)
        if (!std::memchr(set.data_, data_[i], static_cast<size_t>(set.length_)))
            break;
    return spanned;
}

// Sets end to the delimiter that stopped the token, or to the text's length, and the caller goes
// on at end + 1. For "a,b" a call at 0 gives "a" with end 1, and a call at 2 gives "b" with end 3.
// Adjacent delimiters give empty tokens, so an empty result alone does not mean the text is used
// up.
mString mString::token(int32_t from, const mString& delimiters, int32_t& end) const
{
    if (from < 0)
        from = 0;
    if (from >= length_)
    {
        end = from;
        return mString();
    }
    int32_t i = from;
    while (i < length_ && !std::memchr(delimiters.data_, data_[i], static_cast<size_t>(delimiters.length_)))
        ++i;
    end = i;
    return substring(from, i - from);
}

mString mString::toUpper() const
{
    mString copy(*this);
    for (int32_t i = 0; i < copy.length_; ++i)
        copy.data_[i] = mStringDetail::foldUpper(copy.data_[i]);
    return copy;
}

mString mString::toLower() const
{
    mString copy(*this);
    for (int32_t i = 0; i < copy.length_; ++i)
        copy.data_[i] = mStringDetail::foldLower(copy.data_[i]);
    return copy;
}

mString mString::trimmed() const
{
    int32_t begin = 0;
    int32_t end = length_;
    while (begin < end && mStringDetail::isTrimmedSpace(data_[begin]))
        ++begin;
    // The test against begin stops a text made only of spaces from being trimmed past its start;
    // the range is then empty.
    while (end > begin && mStringDetail::isTrimmedSpace(data_[end - 1]))
        --end;
    return substring(begin, end - begin);
}

mString mString::format(const char* format, ...)
{
    if (!format)
        return mString();
    // The result is cut to what fits: a format of "%s" gets 1024 + 2 * 2 = 1028 bytes, so at most
    // 1027 characters and the terminator.
    const size_t bufferSize = 1024 + 2 * std::strlen(format);
    std::vector<char> buffer(bufferSize);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), bufferSize, format, args);
    va_end(args);
    return mString(buffer.data());
}

std::unique_ptr<uint32_t[]> mString::toUtf32() const
{
    // Each output value uses up at least one input byte, so length + 1 entries always hold the
    // result and its closing zero. The number of values is not returned; the zero marks the end.
    std::unique_ptr<uint32_t[]> out(new uint32_t[static_cast<size_t>(length_) + 1]);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_);
    int32_t written = 0;
    for (int32_t i = 0; i < length_;)
    {
        const unsigned lead = bytes[i];
        int follow = -1;
        uint32_t cp = 0;
        if (lead < 0x80)
            follow = 0, cp = lead;
        else if ((lead & 0xE0) == 0xC0)
            follow = 1, cp = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0)
            follow = 2, cp = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0)
            follow = 3, cp = lead & 0x07;
        // A sequence cut off by the end of the text is as invalid as a bad lead byte.
        if (follow < 0 || int64_t(i) + follow >= length_)
        {
            // Only the offending byte is skipped, so decoding picks up again at the next one.
            out[written++] = '?';
            ++i;
            continue;
        }
        // Each following byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        for (int k = 1; k <= follow; ++k)
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        out[written++] = cp;
        i += follow + 1;
    }
    out[written] = 0;
    return out;
}

int32_t mString::toInt32() const
{
    bool negative = false;
    const uint32_t value = mStringDetail::parseMagnitude<uint32_t>(data_, length_, negative);
    // Negating as unsigned also covers the smallest value: "-2147483648" has magnitude 0x80000000,
    // which negates to itself and converts to INT32_MIN.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int64_t mString::toInt64() const
{
    bool negative = false;
    const uint64_t value = mStringDetail::parseMagnitude<uint64_t>(data_, length_, negative);
    return static_cast<int64_t>(negative ? 0ull - value : value);
}

// Reads digits as it meets them and applies the sign last: "-12.5e2" builds 12, adds 5 * 0.1,
// multiplies by 100 and returns -1250. Text with the 0x prefix is read as an integer instead.
double mString::toDouble() const
{
    if (length_ >= 2 && data_[0] == '0' && data_[1] == 'x')
        return static_cast<double>(toInt64());
    double value = 0.0;
    double scale = 1.0;
    bool inFraction = false;
    bool negative = false;
    for (int32_t i = 0; i < length_; ++i)
    {
        const char c = data_[i];
        if (c == '-')
            negative = true;
        else if (c == '.')
            inFraction = true;
        else if (c >= '0' && c <= '9')
        {
            if (inFraction)
            {
                scale *= 0.1;
                value += (c - '0') * scale;
            }
            else
                value = value * 10 + (c - '0');
        }
        else if (c == 'e' || c == 'E')
        {
            // The rest of the text after the e is the exponent. If nothing follows, it reads as 0
            // and the value is multiplied by 1.
            const int64_t exponent = substring(i + 1).toInt64();
            value *= std::pow(10.0, static_cast<double>(exponent));
            break;
        }
        else
            break;
    }
    return negative ? -value : value;
}

float mString::toFloat() const { return static_cast<float>(toDouble()); }

// ---- mStringBuilder -------------------------------------------------------------------------

mStringBuilder::mStringBuilder(int32_t capacity)
    : data_(nullptr), length_(0), capacity_(capacity < 1 ? 1 : capacity)
{
    // The capacity is at least 1, so the terminator fits from the start. The other methods keep
    // this rule: length_ stays below capacity_ and data_[length_] is 0.
    data_ = mStringDetail::allocateBytes(capacity_);
    data_[0] = 0;
}

mStringBuilder::~mStringBuilder() { std::free(data_); }

// Copies up to the first zero byte, because the length is not passed on.
mString mStringBuilder::toString() const { return mString(data_); }

void mStringBuilder::reserve(int32_t n)
{
    // Rounds the needed length up to a multiple of 256. The comparison is strict, so returning
    // early leaves at least one byte for the terminator.
    const int64_t need = (int64_t(length_) + n + 255) & ~int64_t(255);
    if (need < capacity_)
        return;
    // Doubling keeps repeated small appends cheap. A new builder of capacity 1 that needs 10 bytes
    // has need 256 and grows to 512; at 512 with a need of 768 it grows to 1024.
    const int64_t grown = need < 2 * int64_t(capacity_) ? 2 * int64_t(capacity_) : need + 256;
    if (grown > INT32_MAX)
        throw std::bad_alloc();
    // A failed realloc leaves the old block valid, so members change only after the check.
    auto* block = static_cast<char*>(std::realloc(data_, static_cast<size_t>(grown)));
    if (!block)
        throw std::bad_alloc();
    data_ = block;
    capacity_ = static_cast<int32_t>(grown);
}

void mStringBuilder::appendChars(const char* text, int32_t length)
{
    // A length of -1 asks for the text to be measured; then null counts as empty. Other negative
    // lengths append nothing.
    if (length == -1)
        length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (length <= 0)
        return;
    // The text may lie inside this builder's own block, which reserve can move.
    if (text >= data_ && text < data_ + capacity_)
    {
        // The copy lies outside the block, so the nested call goes straight on to the append.
        const std::string copy(text, static_cast<size_t>(length));
        appendChars(copy.data(), length);
        return;
    }
    reserve(length);
    std::memcpy(data_ + length_, text, static_cast<size_t>(length));
    length_ += length;
    data_[length_] = 0;
}

void mStringBuilder::append(mStringRef text) { appendChars(text.data(), text.length()); }

void mStringBuilder::assign(mStringRef text)
{
    // The text may be a view of this builder, which clear would cut short, so it is copied first.
    const std::string copy(text.data(), static_cast<size_t>(text.length() > 0 ? text.length() : 0));
    clear();
    appendChars(copy.data(), static_cast<int32_t>(copy.size()));
}

void mStringBuilder::clear()
{
    length_ = 0;
    data_[0] = 0;
}

void mStringBuilder::appendChar(char byte)
{
    reserve(1);
    data_[length_++] = byte;
    data_[length_] = 0;
}

void mStringBuilder::appendRepeated(char byte, int32_t count)
{
    // Callers rely on this check: the padding computed in appendDigits is negative when a number
    // already has enough digits.
    if (count <= 0)
        return;
    reserve(count);
    std::memset(data_ + length_, byte, static_cast<size_t>(count));
    length_ += count;
    data_[length_] = 0;
}

// Collects the digits lowest first and writes them in reverse after the padding: 42 with at least
// 5 digits and a limit of 10 gets three zeros and becomes 00042. Zero yields no digits of its own,
// so its "0" comes from a minimum of 1 or more.
void mStringBuilder::appendDigits(uint64_t value, unsigned base, int32_t minimumDigits, int32_t maximumPad)
{
    char digits[64];
    int n = 0;
    for (; value != 0; value /= base)
        digits[n++] = "0123456789abcdef"[value % base];
    const int32_t pad = (minimumDigits < maximumPad ? minimumDigits : maximumPad) - n;
    appendRepeated('0', pad);
    reserve(n);
    while (n > 0)
        data_[length_++] = digits[--n];
    data_[length_] = 0;
}

// The limits 10, 20 and 16 are the most digits that the type can need in that base, so a larger
// minimum does not pad further.
void mStringBuilder::appendUInt32(uint32_t value, int32_t minimumDigits) { appendDigits(value, 10, minimumDigits, 10); }
void mStringBuilder::appendUInt64(uint64_t value, int32_t minimumDigits) { appendDigits(value, 10, minimumDigits, 20); }
void mStringBuilder::appendHex(uint64_t value, int32_t minimumDigits) { appendDigits(value, 16, minimumDigits, 16); }

void mStringBuilder::appendInt32(int32_t value, int32_t minimumDigits)
{
    if (value < 0)
        appendChar('-');
    // The sign is written before the padding, so -5 with three digits becomes -005. Negating as
    // unsigned gives the smallest value its magnitude, 2147483648, without overflow.
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    appendDigits(magnitude, 10, minimumDigits, 10);
}

void mStringBuilder::appendInt64(int64_t value, int32_t minimumDigits)
{
    if (value < 0)
        appendChar('-');
    const uint64_t magnitude = value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    appendDigits(magnitude, 10, minimumDigits, 20);
}

void mStringBuilder::appendDouble(double x)
{
    reserve(24);
    if (std::isnan(x))
        return append(mStringRef("nan", 3));
    if (std::isinf(x))
        return append(x > 0 ? mStringRef("+inf", 4) : mStringRef("-inf", 4));
    const double magnitude = std::fabs(x);
    // Whole numbers below 1e16 are written as plain integers, with no point or exponent. The bound
    // also keeps the conversion to uint64_t in range.
    if (magnitude > 1e-6 && magnitude < 1e16 && x == std::floor(x))
    {
        if (x < 0)
            appendChar('-');
        appendDigits(static_cast<uint64_t>(magnitude), 10, 1, 20);
        return;
    }
    if (x < 0)
        appendChar('-');
    // The logarithm of zero is not finite: zero is written as the whole number it is.
    if (magnitude == 0.0)
        return appendChar('0');
    int e = static_cast<int>(std::floor(std::log10(magnitude)));
    int digits = 16;
    // Exponents from -3 to 5 are written out in full. 1234.5 has e = 3, so 13 decimals remain, and
    // setting e to 0 turns off both the scaling and the exponent suffix.
    if (e >= -3 && e <= 5)
    {
        digits = e > 0 ? 16 - e : 16;
        e = 0;
    }
    // Subnormals scale in two steps so that 10^-e does not overflow.
    const double m = e < -300 ? (magnitude * 1e16) * std::pow(10.0, -e - 16) : magnitude * std::pow(10.0, -e);
    const double ip = std::floor(m);
    appendDigits(static_cast<uint64_t>(ip), 10, 1, 20);
    appendChar('.');
    double f = m - ip;
    int pendingZeros = 0;
    for (int k = 0; k < digits; ++k)
    {
        f *= 10;
        const double d = std::floor(f);
        f -= d;
        // Zeros are held back until a non-zero digit follows, so trailing zeros are not written:
        // .0625 holds one zero, then writes 0, 6, 2 and 5, and the zeros after that are dropped.
        if (d == 0)
        {
            ++pendingZeros;
            continue;
        }
        appendRepeated('0', pendingZeros);
        pendingZeros = 0;
        appendChar(char('0' + static_cast<int>(d)));
    }
    if (e != 0)
    {
        appendChar('e');
        appendInt32(e);
    }
}

void mStringBuilder::appendFloatHex(float value)
{
    reserve(10);
    uint32_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    if (b >> 31)
        appendChar('-');
    append(mStringRef("1.", 2));
    // The 23 mantissa bits get one zero bit below them to make six hex digits, which are emitted
    // from lowest to highest: 1.5 gives 1.000008p0.
    const uint32_t nibbles[6] = {(b << 1) & 0xE, (b >> 3) & 0xF, (b >> 7) & 0xF,
                                 (b >> 11) & 0xF, (b >> 15) & 0xF, (b >> 19) & 0xF};
    for (uint32_t nibble : nibbles)
        appendChar("0123456789abcdef"[nibble]);
    appendChar('p');
    appendInt32(int32_t((b >> 23) & 0xFF) - 127, 1);
}

void mStringBuilder::appendDoubleHex(double value)
{
    reserve(17);
    uint64_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    if (b >> 63)
        appendChar('-');
    append(mStringRef("1.", 2));
    // Thirteen steps of four bits cover the 52 mantissa bits, again lowest first, so 1.5 gives
    // twelve zeros and then an 8.
    for (int shift = 0; shift <= 48; shift += 4)
        appendChar("0123456789abcdef"[(b >> shift) & 0xF]);
    appendChar('p');
    appendInt32(int32_t((b >> 52) & 0x7FF) - 1023, 1);
}

void mStringBuilder::insert(mStringRef text, int32_t pos)
{
    // A pos equal to the length is allowed and appends.
    if (pos < 0 || pos > length_ || text.length() <= 0)
        return;
    replaceRange(text, pos, 0);
}

void mStringBuilder::replaceRange(mStringRef text, int32_t pos, int32_t count)
{
    if (pos < 0 || pos > length_)
        return;
    if (count < 0)
        count = 0;
    if (int64_t(pos) + count > length_)
        count = length_ - pos;
    // Both pieces are copied before the text is cut, because the appends overwrite the old tail
    // and may move the block, and text may be a view of it. Replacing 3 bytes at 2 in "abcdef"
    // with "X" leaves "ab" and appends "X" and "f".
    const std::string insertion(text.data(), static_cast<size_t>(text.length() > 0 ? text.length() : 0));
    const std::string tail(data_ + pos + count, static_cast<size_t>(length_ - pos - count));
    length_ = pos;
    data_[length_] = 0;
    appendChars(insertion.data(), static_cast<int32_t>(insertion.size()));
    appendChars(tail.data(), static_cast<int32_t>(tail.size()));
}

void mStringBuilder::erase(int32_t pos, int32_t count)
{
    // A negative count erases nothing here, unlike in substring, where it means up to the end.
    if (pos < 0 || pos >= length_ || count <= 0)
        return;
    if (int64_t(pos) + count > length_)
        count = length_ - pos;
    // Source and target can overlap, which memmove allows and memcpy does not.
    std::memmove(data_ + pos, data_ + pos + count, static_cast<size_t>(length_ - pos - count));
    length_ -= count;
    data_[length_] = 0;
}
