/*
 * Pins down the observable behaviour of the string and its builder, including results at the edges
 * of ranges that callers may depend on. Each test runs small literal inputs and compares exact
 * text, indexes or capacities. Results are turned into std::string first, so a failure prints
 * readable text. The string tests come first, then number formatting, then in-place editing, where
 * one builder carries its state from step to step.
 */
#include "LibUtil/src/mString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace mStringTest {

// Passes the length explicitly, so bytes after an embedded NUL take part in the comparison too.
std::string str(const mString& s) { return std::string(s.c_str(), size_t(s.length())); }

// Runs the steps on a fresh builder and returns its text up to the first NUL. The small starting
// capacity means that longer results, such as the 20 digits of UINT64_MAX, do not fit in what was
// asked for.
std::string built(const std::function<void(mStringBuilder&)>& steps)
{
    mStringBuilder builder(16);
    steps(builder);
    return builder.c_str();
}

} // namespace mStringTest

TEST(mString, CompareTakesBytesAsSignedAndEndsAsZero)
{
    // As a signed byte 0xC3 is -61, so it sorts before 'a' (97); non-ASCII text therefore orders
    // ahead of ASCII.
    EXPECT_LT(mString("\xC3").compare(mString("a")), 0);
    EXPECT_EQ(mString("abc").compare(mString("abd")), -1);
    // The shorter string's end counts as 0, and 0 - 'c' is -99.
    EXPECT_EQ(mString("ab").compare(mString("abc")), -99);
    EXPECT_EQ(mString("abc").compare(mString("abc")), 0);
    EXPECT_EQ(mString("ABC").compareNoCase(mString("abc")), 0);
    EXPECT_TRUE(mString("hello").matchesAt(mString("llo"), 2));
    EXPECT_FALSE(mString("hello").matchesAt(mString("llo"), 3));
    // An empty string matches at the very end of the text but not in the middle of it.
    EXPECT_TRUE(mString("hello").matchesAt(mString(), 5));
    EXPECT_FALSE(mString("hello").matchesAt(mString(), 2));
}

TEST(mString, SearchesHonourTheirRanges)
{
    const mString url("file://x");
    EXPECT_EQ(url.find(':'), 4);
    EXPECT_EQ(url.find(':', 5), -1);
    // Four bytes from 0 cover indexes 0 to 3, just short of the colon at 4.
    EXPECT_EQ(url.find(':', 0, 4), -1);
    EXPECT_EQ(url.findString(mString("//")), 5);
    // Empty text is found at once, at the starting index.
    EXPECT_EQ(url.findString(mString(), 3), 3);
    EXPECT_EQ(url.findLast('/'), 6);
    EXPECT_EQ(url.findLast('/', 5), 5);
    // The backward search starts at 4 and looks at two bytes, indexes 4 and 3, so both slashes lie
    // outside it.
    EXPECT_EQ(url.findLast('/', 4, 2), -1);
    EXPECT_EQ(url.findLastString(mString("//")), 5);
    const mString accented(U"na\u00efve \u20ac");
    EXPECT_EQ(accented.find(U'\u00ef'), 2);
    // The letter at index 2 takes two bytes, which moves the euro sign to byte 7; its own three
    // bytes bring the length to 10.
    EXPECT_EQ(accented.find(U'\u20ac'), 7);
    EXPECT_EQ(accented.length(), 10);
}

TEST(mString, CopiesCutOutOfRangeArguments)
{
    const mString hello("hello");
    EXPECT_EQ(mStringTest::str(hello.substring(2, 100)), "llo");
    EXPECT_EQ(mStringTest::str(hello.substring(5, 1)), "");
    // A negative start is not clamped to 0; the result is empty.
    EXPECT_EQ(mStringTest::str(hello.substring(-1, 2)), "");
    // A start past the end gives an empty string, not an unchanged copy.
    EXPECT_EQ(mStringTest::str(hello.removed(9, 1)), "");
    EXPECT_EQ(mStringTest::str(hello.removed(1, 2)), "hlo");
    EXPECT_EQ(mStringTest::str(hello.removed(3)), "hel");
    EXPECT_EQ(mStringTest::str(mString(" \tx \r\n").trimmed()), "x");
    // Trimming covers space, tab, CR and LF; a form feed stays.
    EXPECT_EQ(mStringTest::str(mString("\fx").trimmed()), "\fx");
    EXPECT_EQ(mStringTest::str(mString(" \t ").trimmed()), "");
    EXPECT_EQ(mStringTest::str(mString("MiXeD 1").toUpper()), "MIXED 1");
    EXPECT_EQ(mStringTest::str(mString("MiXeD 1").toLower()), "mixed 1");
    EXPECT_EQ(mString("aabbc").span(mString("ab")), 4);
    // Counts the run of bytes from index 1 that belong to the set, capped at two by the count
    // although three would match.
    EXPECT_EQ(mString("aabbc").span(mString("ab"), 1, 2), 2);
    EXPECT_EQ(mString("abc").span(mString()), 0);
    int32_t end = 0;
    EXPECT_EQ(mStringTest::str(mString("key=value").token(0, mString("=;"), end)), "key");
    EXPECT_EQ(end, 3);
    // A start past the end returns an empty token and leaves end equal to that start.
    EXPECT_EQ(mStringTest::str(mString("abc").token(7, mString("="), end)), "");
    EXPECT_EQ(end, 7);
}

TEST(mString, ReplacementsCoverBytesAndCodePoints)
{
    EXPECT_EQ(mStringTest::str(mString("C:\\a\\b").replaced('\\', '/')), "C:/a/b");
    // Each two-byte letter becomes one byte, so a replacement can change the length.
    EXPECT_EQ(mStringTest::str(mString("x\u00e9y\u00e9").replaced(U'\u00e9', 'e')), "xeye");
    // Matches are taken left to right without overlapping: the first two letters become "b" and
    // the last stays.
    EXPECT_EQ(mStringTest::str(mString("aaa").replacedAll(mString("aa"), mString("b"))), "ba");
    // An empty search text matches nothing here, unlike in findString.
    EXPECT_EQ(mStringTest::str(mString("abc").replacedAll(mString(), mString("z"))), "abc");
    EXPECT_EQ(mStringTest::str(mString("a.b.c").replacedAll(mString("."), mString("::"))), "a::b::c");
    EXPECT_EQ(mStringTest::str(mString("ab") + mString("cd")), "abcd");
}

TEST(mString, EmptyStringsShareOneBlockAndCopiesOwnTheirs)
{
    const mString a;
    const mString b("");
    const mString c(static_cast<const char*>(nullptr));
    // Compares addresses, not contents: default, "" and null construction must all yield the same
    // shared block.
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), c.c_str());
    mString d("text");
    mString e(d);
    EXPECT_NE(d.c_str(), e.c_str());
    // Self-assignment must not release the bytes before they are copied.
    d = d;
    EXPECT_EQ(mStringTest::str(d), "text");
    d = a;
    EXPECT_EQ(d.c_str(), a.c_str());
    // With an explicit length an embedded NUL is kept as an ordinary byte.
    EXPECT_EQ(mString("a\0b", 3).length(), 3);
    EXPECT_EQ(mStringTest::str(mString::format("%d-%s", 7, "x")), "7-x");
}

TEST(mString, Utf8RoundTripsThroughWideText)
{
    // Covers encodings of one, two, three and four bytes, in that order.
    const char32_t wide[] = {U'A', 0xE9, 0x20AC, 0x1F600, 0};
    const mString text(wide);
    EXPECT_EQ(mStringTest::str(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    const auto decoded = text.toUtf32();
    // Five rounds also check the closing 0 after the four code points.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(decoded[k], uint32_t(wide[k])) << k;
    // A sequence cut short yields one '?' for each of its bytes, so decoding never needs bytes
    // beyond the end.
    const auto cut = mString("\xE2\x82").toUtf32();
    EXPECT_EQ(cut[0], uint32_t('?'));
    EXPECT_EQ(cut[1], uint32_t('?'));
    EXPECT_EQ(cut[2], 0u);
}

TEST(mString, IntegerAndDoubleParsing)
{
    // Parsing stops at the first byte that does not fit, and yields 0 if nothing was read. The hex
    // prefix needs a lower-case x and no sign before it, while the hex digits may be of either
    // case. A leading plus is not accepted.
    const struct { const char* text; int64_t value; } integers[] = {
        {"0x1F", 31}, {"-12abc", -12}, {"+5", 0}, {"", 0}, {"-0x10", 0}, {"0XFF", 0}, {"0xfF", 255}, {"42", 42},
    };
    for (const auto& c : integers)
        EXPECT_EQ(mString(c.text).toInt64(), c.value) << c.text;
    // The value exceeds INT32_MAX; its low 32 bits are kept, which read as -1.
    EXPECT_EQ(mString("0xFFFFFFFF").toInt32(), -1);
    const struct { const char* text; double value; } doubles[] = {
        {"1.5e3", 1500}, {"-2.5", -2.5}, {"1e+5", 1}, {"1-2", -12}, {"0x10", 16}, {"2e-1", 0.2}, {"3..5", 3.5}, {"", 0},
    };
    for (const auto& c : doubles)
        EXPECT_DOUBLE_EQ(mString(c.text).toDouble(), c.value) << c.text;
    EXPECT_FLOAT_EQ(mString("0.25").toFloat(), 0.25f);
}

TEST(mStringBuilder, NumberFormats)
{
    using B = mStringBuilder;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Finite values carry up to 17 significant digits with trailing zeros dropped, enough for a
    // double to survive a round trip; that is why 3.14159 shows its stored approximation. Positive
    // infinity has an explicit plus sign.
    const struct { double value; const char* text; } doubles[] = {
        {0.5, "0.5"}, {1234.5, "1234.5"}, {100, "100"}, {-3, "-3"}, {2.5e-7, "2.5e-7"},
        {3.14159, "3.1415899999999998"}, {nan, "nan"}, {inf, "+inf"}, {-inf, "-inf"}, {0.0, "0"},
    };
    for (const auto& c : doubles)
        EXPECT_EQ(mStringTest::built([&](B& b) { b.appendDouble(c.value); }), c.text) << c.value;
    // Only the start is checked for this value, the smallest subnormal double.
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendDouble(4.9e-324); }).substr(0, 2), "4.");
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendUInt32(7, 3); }), "007");
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendUInt32(0, 1); }), "0");
    // Zero has no digits of its own; only the requested minimum produces one.
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendUInt32(0, 0); }), "");
    // Twelve digits are asked for, but padding stops at ten.
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendUInt32(5, 12); }), "0000000005");
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendHex(255, 2); }), "ff");
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendHex(4660, 2); }), "1234");
    // The magnitude 2147483648 does not fit in int32_t, so negating in that type would overflow.
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendInt32(INT32_MIN); }), "-2147483648");
    // The sign is not counted among the minimum digits.
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendInt64(-5, 3); }), "-005");
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendUInt64(UINT64_MAX); }), "18446744073709551615");
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendFloatHex(1.0f); }), "1.000000p0");
    // The exponent is a decimal power of two: 0.5 is 1 times 2 to the -1.
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendFloatHex(0.5f); }), "1.000000p-1");
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendFloatHex(-1.5f); }), "-1.000008p0");
    EXPECT_EQ(mStringTest::built([](B& b) { b.appendDoubleHex(2.0); }), "1.0000000000000p1");
}

TEST(mStringBuilder, GrowsAndEditsInPlace)
{
    mStringBuilder builder(256);
    builder.appendRepeated('x', 255);
    // 255 bytes and the terminator would exactly fill 256, yet the buffer already grows.
    EXPECT_EQ(builder.capacity(), 512);
    builder.assign(mStringRef("hello", 5));
    // Position 5 equals the length, which is still valid and appends.
    builder.insert(mStringRef(", world", 7), 5);
    EXPECT_STREQ(builder.c_str(), "hello, world");
    builder.replaceRange(mStringRef("W", 1), 7, 1);
    EXPECT_STREQ(builder.c_str(), "hello, World");
    // The count is cut to what remains after position 5.
    builder.erase(5, 100);
    EXPECT_STREQ(builder.c_str(), "hello");
    // Position 9 lies past the five bytes left, so this erase and the insert after it change
    // nothing.
    builder.erase(9, 1);
    builder.insert(mStringRef("?", 1), 9);
    // A negative length means up to the terminating NUL, while 0 appends nothing.
    builder.appendChars("!!", -1);
    builder.appendChars("ignored", 0);
    EXPECT_STREQ(builder.c_str(), "hello!!");
    // The view points into the builder's own buffer, and the text must still be doubled correctly.
    builder.append(mStringRef(builder.c_str(), builder.length()));
    EXPECT_STREQ(builder.c_str(), "hello!!hello!!");
    EXPECT_EQ(mStringTest::str(builder.toString()), "hello!!hello!!");
    builder.clear();
    EXPECT_EQ(builder.length(), 0);
    // Clearing keeps the buffer, so a reused builder need not grow again.
    EXPECT_EQ(builder.capacity(), 512);
    mStringBuilder tiny(0);
    tiny.appendChar('a');
    EXPECT_EQ(tiny.capacity(), 512);
}
