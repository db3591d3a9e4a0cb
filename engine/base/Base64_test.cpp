/*
 * Checks the encoder and decoder against fixed pairs, then against each other over a long
 * generated string. The tables run through both the std::string and the pointer overloads where a
 * direction is tested on its own.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <string>

TEST(Base64, EncodesWithFillCharacters)
{
    // The 48-byte entry encodes to the whole alphabet in order, so one wrong table entry shows up.
    // Explicit lengths keep the zero bytes in the strings.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"a", "YQ=="}, {"abc", "YWJj"}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
        {std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7\x9f"
                     "\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf", 48),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
    };
    for (const auto& [bytes, text] : cases)
    {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Encode(bytes.data(), bytes.size()), text);
        EXPECT_EQ(base64Decode(text), bytes);
    }
}

TEST(Base64, DecodingSkipsWhiteSpaceAndEndsAtTheFirstForeignCharacter)
{
    // A lone last character holds only six bits and yields no byte. The embedded zero ends
    // decoding as a foreign character, leaving "YW", which gives "a".
    const std::pair<std::string, std::string> cases[] = {
        {"YW Jj", "abc"},
        {" Y\tW\nJ\rj\v\f", "abc"},
        {"YWJj!YQ==", "abc"},
        {"YWJj=YWJj", "abc"},
        {"YWJjYQ", "abca"},
        {"YWJjYWI", "abcab"},
        {"Y", ""},
        {"YWJjY", "abc"},
        {"-_YWJj", ""}, // the URL-safe alphabet is not this one
        {std::string("YW\0Jj", 5), "a"},
    };
    for (const auto& [text, bytes] : cases)
    {
        EXPECT_EQ(base64Decode(text), bytes) << text;
        EXPECT_EQ(base64Decode(text.data(), text.size()), bytes) << text;
    }
    EXPECT_EQ(base64Decode(nullptr, 4), "");
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::string bytes;
    // As 7 and 256 share no factor, each run of 256 bytes holds every value once. 256 % 3 is 1, so
    // the three runs put each value at all three group positions; the 769th byte forces a "=="
    // ending.
    for (int i = 0; i < 256 * 3 + 1; ++i)
        bytes += char(i * 7 % 256);
    const auto text = base64Encode(bytes);
    EXPECT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3));
    EXPECT_EQ(base64Decode(text), bytes);
}
