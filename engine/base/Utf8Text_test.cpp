/*
 * Checks validation, repair, toolkit conversion and prefix cutting against hand-picked byte
 * strings and a corpus file. Malformed input is written as hex digits or escapes, and bytesOf
 * turns the hex into raw bytes. The toolkit conversion is compared with toValidUtf8, whose own
 * results the repair and corpus tests check.
 */
#include "base/Utf8Text.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <fstream>
#include <sstream>
#include <string>

namespace utf8TextTest
{
std::string bytesOf(const std::string& hex)
{
    std::string bytes;
    // Takes the digits in pairs; a single digit left at the end is ignored, and empty text gives
    // no bytes.
    for (size_t position = 0; position + 1 < hex.size(); position += 2)
        bytes.push_back(char(std::stoi(hex.substr(position, 2), nullptr, 16)));
    return bytes;
}

bool isValid(const std::string& bytes)
{
    return isValidUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Utf8Text, WellFormedSequencesFollowRfc3629)
{
    // Many cases sit on either side of a limit: ed9fbf (U+D7FF) and ee8080 (U+E000) are valid
    // while the surrogates between them are not, and f48fbfbf is the last code point, with
    // f4908080 just past it.
    const struct
    {
        const char* hex;
        bool valid;
    } cases[] = {
        {"", true},           {"41", true},          {"00", true},         {"c3a9", true},
        {"e282ac", true},     {"f09f9880", true},    {"f48fbfbf", true},   {"80", false},
        {"c3", false},        {"c341", false},       {"e282", false},      {"fe", false},
        {"ff", false},        {"c080", false},       {"c1bf", false},      {"e08080", false},
        {"eda080", false},    {"edbfbf", false},     {"f4908080", false},  {"f5808080", false},
        {"f888808080", false}, {"fc8480808080", false}, {"ee8080", true},  {"ed9fbf", true},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.hex);
        EXPECT_EQ(isValid(bytesOf(entry.hex)), entry.valid);
    }
}

// The corpus holds byte strings at the edges of the rules with the verdict of Python's strict
// decoder (testdata/make_utf8_corpus.py made it).
TEST(Utf8Text, AgreesWithPythonsStrictDecoder)
{
    std::ifstream corpus(ZIZUZA_SOURCE_DIR "/engine/base/testdata/utf8_corpus.txt");
    ASSERT_TRUE(corpus.is_open());
    std::string line;
    size_t cases = 0;
    while (std::getline(corpus, line))
    {
        std::istringstream fields(line);
        std::string hex;
        int verdict = -1;
        fields >> hex >> verdict;
        const std::string bytes = bytesOf(hex);
        EXPECT_EQ(isValid(bytes), verdict == 1) << hex;
        const std::string repaired = toValidUtf8(bytes);
        // Repair must give well-formed text whatever the verdict was; valid input must also come
        // back byte for byte.
        EXPECT_TRUE(isValid(repaired)) << hex;
        if (verdict == 1)
        {
            EXPECT_EQ(repaired, bytes) << hex;
        }
        ++cases;
    }
    // The exact count makes a shortened corpus fail instead of passing with fewer cases.
    EXPECT_EQ(cases, 2400u);
}

TEST(Utf8Text, RepairKeepsValidSequencesAndReadsOtherBytesAsLatin1)
{
    // The literal is split before "b" because b is a hex digit and would be taken into the escape.
    // The case with a zero byte passes its length, as the string would otherwise end at the zero.
    const struct
    {
        std::string input;
        std::string output;
    } cases[] = {
        {"caf\xE9", "caf\xC3\xA9"},
        {"\xE9t\xE9 \xE2\x82\xAC", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"a\xC0\x80" "b", "a\xC3\x80\xC2\x80" "b"},
        {"x\xFFy", "x\xC3\xBFy"},
        {std::string("a\0\xE9", 3), std::string("a\0\xC3\xA9", 4)},
        {"already \xC3\xA9", "already \xC3\xA9"},
        {"", ""},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.input);
        EXPECT_EQ(toValidUtf8(entry.input), entry.output);
    }
}

TEST(Utf8Text, ToolkitStringsOfMalformedBytesHoldTheRepairedText)
{
    // Every byte value after a letter, followed by nothing, by a long plain tail or by a long run
    // of continuation bytes: the toolkit string holds exactly the repaired bytes.
    const std::string tails[] = {std::string(), std::string(300, 't'), std::string(300, '\x80')};
    // Starts at 1 because the pointer overload compared below ends at the first zero byte.
    for (int lead = 1; lead < 256; ++lead)
        for (const std::string& tail : tails)
        {
            // With lead 0xC3 and the continuation tail, the first 0x80 completes a character and
            // the other 299 become two bytes each, so 302 bytes grow to 601.
            const std::string bytes = "a" + std::string(1, char(lead)) + tail;
            SCOPED_TRACE(lead);
            const juce::String text = utf8ToJuceString(bytes);
            EXPECT_EQ(text.toStdString(), toValidUtf8(bytes));
            EXPECT_EQ(utf8ToJuceString(bytes.c_str()), text);
        }
    EXPECT_TRUE(utf8ToJuceString(nullptr).isEmpty());
    EXPECT_TRUE(utf8ToJuceString("", 0).isEmpty());
}

TEST(Utf8Text, PrefixesEndOnACharacterBoundary)
{
    const std::string euro = "\xE2\x82\xAC";  // 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // 4 bytes
    // Two clefs cut at 7 step back the full three bytes to the second lead at 4, which leaves one
    // clef. In "ab" followed by 0x80 bytes, three steps from 5 reach another 0x80, so the cut
    // stays at 5.
    const struct
    {
        std::string text;
        size_t maxBytes;
        std::string prefix;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abc", 2, "ab"},
        {"a" + euro, 1, "a"},
        {"a" + euro, 2, "a"},
        {"a" + euro, 3, "a"},
        {"a" + euro + "b", 4, "a" + euro},
        {clef + clef, 7, clef},
        {clef + clef, 5, clef},
        {clef, 0, ""},
        {"\xC3\xA9", 1, ""},
        // Not UTF-8 at the cut: cut where asked.
        {"ab\x80\x80\x80\x80\x80", 5, "ab\x80\x80\x80"},
        {"a\x80\x80", 2, "a\x80"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(utf8Prefix(entry.text, entry.maxBytes), entry.prefix) << entry.text << " to " << entry.maxBytes;
}
} // namespace utf8TextTest
