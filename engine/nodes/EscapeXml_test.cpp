/*
 * Runs a table of inputs through escapeXml and compares each whole result, with the input as trace
 * text so that a failure names its row.
 */
#include "nodes/EscapeXml.h"

#include <gtest/gtest.h>

namespace escapeXmlTest
{
TEST(EscapeXml, EntitiesCharacterReferencesAndKeptBytes)
{
    // The zero-byte row passes its length, 9, because a string made from the bare literal would
    // end after "zero".
    const struct
    {
        std::string input;
        bool quoteDoubling;
        std::string output;
    } cases[] = {
        {"a<b", false, "a&lt;b"},
        {"x > y & z", false, "x &gt; y &amp; z"},
        {"'", false, "&apos;"},
        {"'", true, "&apos;"},
        {"\"", false, "&quot;"},
        {"\"", true, "&quot;&quot;"},
        {"tab\there", false, "tab&#9;here"},
        {"line\r\nbreak", false, "line&#13;&#10;break"},
        {"\x01\x1F\x20", false, "&#1;&#31; "},
        {std::string("zero\0byte", 9), false, std::string("zero\0byte", 9)},
        {"caf\xC3\xA9 \xFF", false, "caf\xC3\xA9 \xFF"},
        {"", true, ""},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.input);
        EXPECT_EQ(escapeXml(entry.input, entry.quoteDoubling), entry.output);
    }
}
} // namespace escapeXmlTest
