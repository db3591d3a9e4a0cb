#include "widgets/TextFit.h"

#include <gtest/gtest.h>

namespace plugintest {

// Six pixels a character (a UTF-8 sequence is one), so that the widths below are easy to read.
Int32 sixPerCharacter(const std::string& s)
{
    Int32 characters = 0;
    for (unsigned char c : s)
        characters += (c & 0xc0) != 0x80 ? 1 : 0;
    return 6 * characters;
}

// A text too wide ends after its last word that fits, with an ellipsis; cut to fit, a text of
// which no whole word fits keeps the beginning of its first word, in whole characters.
TEST(TextFitTest, ATextTooWideEndsAfterAWholeWordOrAWholeCharacterWithAnEllipsis)
{
    const std::string status = "[RENDERING]  Total export Time = 465.3 ms";  // 41 characters
    using Cut = std::string (*)(const std::string&, Int32, const TextWidth&);
    const struct
    {
        Cut cut;
        Int32 width;
        const char* text;
        const char* shown;
    } cases[] = {
        {textCutAtWord, 246, status.c_str(), status.c_str()},
        {textCutAtWord, 245, status.c_str(), "[RENDERING]  Total export Time = 465.3\xe2\x80\xa6"},
        // "Tim" would fit; the word does not.
        {textCutAtWord, 178, status.c_str(), "[RENDERING]  Total export\xe2\x80\xa6"},
        // The two blanks after the status word are not shown before the ellipsis.
        {textCutAtWord, 100, status.c_str(), "[RENDERING]\xe2\x80\xa6"},
        {textCutAtWord, 60, status.c_str(), "\xe2\x80\xa6"},
        {textCutAtWord, 5, status.c_str(), ""},
        {textCutAtWord, 60, "Unbrokenwordlongerthanthat", "\xe2\x80\xa6"},
        // A word of multi-byte characters is kept whole or dropped, never cut inside.
        {textCutAtWord, 59, "Gr\xc3\xb6\xc3\x9f" "e des Bildes", "Gr\xc3\xb6\xc3\x9f" "e\xe2\x80\xa6"},
        {textCutAtWord, 0, "", ""},
        {textCutToFit, 60, "Absorption Medium", "Absorptio\xe2\x80\xa6"},
        {textCutToFit, 72, "Absorption Medium", "Absorption\xe2\x80\xa6"},
        {textCutToFit, 29, "Gr\xc3\xb6\xc3\x9f" "e", "Gr\xc3\xb6\xe2\x80\xa6"},
        {textCutToFit, 6, "Displacement", "\xe2\x80\xa6"},
        {textCutToFit, 5, "Displacement", ""},
        {textCutToFit, 600, "Displacement", "Displacement"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cut(c.text, c.width, sixPerCharacter), c.shown) << c.width << ": " << c.text;
}

} // namespace plugintest
