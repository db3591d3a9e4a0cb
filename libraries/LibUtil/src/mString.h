/*
 * Declares a byte string that owns its storage, a view that only borrows bytes, and a growable
 * buffer for assembling text. An mString converts implicitly to an mStringRef, so either can be
 * handed to the builder, and toString() turns the result back into an mString. Positions and
 * lengths count bytes, even where a search takes a code point. Editing operations on mString are
 * const and return a new string, while the builder changes its own buffer in place.
 */
#pragma once
// The base library's byte string (UTF-8 by convention) and the builder that assembles text.
// Every empty string shares one static "", so empty strings cost no allocation.

#include <cstdint>
#include <memory>

// A non-owning view of bytes; wherever the builder appends text, a view or a string may be given.
class mStringRef
{
public:
    // Neither copies the bytes nor looks for a terminator, so the memory must outlive the view and
    // may lack a closing NUL.
    mStringRef(const char* text, int32_t length) : text_(text), length_(length) {}
    const char* data() const { return text_; }
    int32_t length() const { return length_; }

private:
    const char* text_;
    int32_t length_;
};

class mString
{
public:
    mString();
    mString(const char* text);
    mString(const char* text, int32_t length);
    // Reserves length bytes for the caller to fill through writableData().
    explicit mString(int32_t length);
    explicit mString(const char32_t* wide);
    mString(const mString& other);
    mString(mString&& other) noexcept;
    ~mString();

    mString& operator=(const mString& other);
    mString& operator=(mString&& other) noexcept;

    const char* c_str() const { return data_; }
    const char* data() const { return data_; }
    char* writableData();
    int32_t length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    // The view borrows data_, so it must not be used after this string is reassigned or destroyed.
    operator mStringRef() const { return mStringRef(data_, length_); }

    friend mString operator+(const mString& a, const mString& b);
    bool operator==(const mString& other) const { return compare(other) == 0; }
    bool operator!=(const mString& other) const { return compare(other) != 0; }
    bool operator<(const mString& other) const { return compare(other) < 0; }

    // The result is a difference of signed bytes, not just -1, 0 or 1; "ab" against "abc" gives 0
    // - 99 = -99. The operators above test only its sign.
    int compare(const mString& other) const;
    int compareNoCase(const mString& other) const;
    bool matchesAt(const mString& other, int32_t index) const;

    // Returns a byte index or -1. A negative count means no limit, and a match must lie inside the
    // given range.
    int32_t find(uint32_t codePoint, int32_t from = 0, int32_t count = -1) const;
    int32_t findString(const mString& text, int32_t from = 0, int32_t count = -1) const;
    int32_t findLast(uint32_t codePoint, int32_t from = -1, int32_t count = -1) const;
    int32_t findLastString(const mString& text, int32_t from = -1, int32_t count = -1) const;

    mString substring(int32_t pos, int32_t count = -1) const;
    mString removed(int32_t pos, int32_t count = -1) const;
    mString replaced(uint32_t fromCodePoint, uint32_t toCodePoint) const;
    mString replacedAll(const mString& find, const mString& replacement) const;
    int32_t span(const mString& set, int32_t from = 0, int32_t count = -1) const;
    // Sets end to the index of the delimiter that stopped the token, so a caller can resume at end
    // + 1.
    mString token(int32_t from, const mString& delimiters, int32_t& end) const;
    mString toUpper() const;
    mString toLower() const;
    mString trimmed() const;

    static mString format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Code points decoded from UTF-8, ended by 0.
    std::unique_ptr<uint32_t[]> toUtf32() const;

    int32_t toInt32() const;
    int64_t toInt64() const;
    double toDouble() const;
    float toFloat() const;

    // UTF-8 bytes of one code point; returns their count (at most 4).
    static int encodeUtf8(uint32_t codePoint, char* out);

private:
    void assignBytes(const char* text, int32_t length);
    void freeData();

    // Points at the shared "" when the string is empty, so in that state it must be neither
    // written through nor freed.
    char* data_;
    int32_t length_;
};

class mStringBuilder
{
public:
    explicit mStringBuilder(int32_t capacity = 256);
    ~mStringBuilder();
    // A memberwise copy would leave two builders holding the same buffer.
    mStringBuilder(const mStringBuilder&) = delete;
    mStringBuilder& operator=(const mStringBuilder&) = delete;

    const char* c_str() const { return data_; }
    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }
    // The text up to its first NUL.
    mString toString() const;

    void append(mStringRef text);
    void assign(mStringRef text);
    void clear();
    void reserve(int32_t n);
    void appendChar(char byte);
    void appendChars(const char* text, int32_t length);
    void appendRepeated(char byte, int32_t count);
    // With minimumDigits 0 the value 0 appends nothing; pass 1 to get "0". Padding stops at ten
    // digits, the longest a 32-bit value can need.
    void appendUInt32(uint32_t value, int32_t minimumDigits = 0);
    void appendUInt64(uint64_t value, int32_t minimumDigits = 0);
    void appendHex(uint64_t value, int32_t minimumDigits = 0);
    void appendInt32(int32_t value, int32_t minimumDigits = 0);
    void appendInt64(int64_t value, int32_t minimumDigits = 0);
    void appendDouble(double value);
    void appendFloatHex(float value);
    void appendDoubleHex(double value);
    void insert(mStringRef text, int32_t pos);
    void replaceRange(mStringRef text, int32_t pos, int32_t count);
    void erase(int32_t pos, int32_t count);

private:
    void appendDigits(uint64_t value, unsigned base, int32_t minimumDigits, int32_t maximumPad);

    char* data_;
    int32_t length_;
    int32_t capacity_;
};
