#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

#include "testing/HostTestFixture.h"

namespace hosttest {

TEST(HostStringTest, NumberTextsReadBackExactly)
{
    const Float values[] = {0.1, 1.0 / 3.0, -2.5e-300, 5e-324, 1.7976931348623157e308, 123456789.123456789, -0.0, 1e21, 2.0};
    for (Float v : values)
    {
        const String text = String::FloatToString(v);
        Int32 error = 1;
        const Float back = text.ParseToFloat(&error);
        EXPECT_EQ(error, 0) << text.GetStdString();
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text.GetStdString();
    }
    EXPECT_EQ(String::FloatToString(2.5, -1, 3), String("2.500"));
    EXPECT_EQ(String::FloatToString(2.5, 3, 1), String("002.5"));
    EXPECT_EQ(String::IntToString(-2147483647 - 1), String("-2147483648"));
    EXPECT_EQ(String::HexToString(255), String("0xff"));
    EXPECT_EQ(String::HexToString(255, false), String("ff"));
}

TEST(HostStringTest, ParsingTakesOnlyWholeNumbersWhateverTheLocale)
{
    // A comma locale where one exists; the texts must read the same either way.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    for (const char* l : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, l))
            break;
    struct Row
    {
        const char* text;
        Int32 error;
        Float value;
    } rows[] = {
        {" 2.5 ", 0, 2.5}, {"+3", 0, 3.0}, {"-1e3", 0, -1000.0}, {"1,5", 1, 0.0}, {"1.5x", 1, 0.0}, {"", 1, 0.0}, {"abc", 1, 0.0},
    };
    for (const Row& r : rows)
    {
        Int32 error = -1;
        EXPECT_EQ(String(r.text).ParseToFloat(&error), r.value) << r.text;
        EXPECT_EQ(error, r.error) << r.text;
    }
    EXPECT_EQ(String::FloatToString(0.5), String("0.5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(HostStringTest, CharactersNotBytes)
{
    const String s("Größe €5");
    EXPECT_EQ(s.GetLength(), 8);
    EXPECT_EQ(s.SubStr(3, 2), String("ße"));
    EXPECT_EQ(s.SubStr(6, 100), String("€5"));
    EXPECT_EQ(s.SubStr(-3, 5), String("Gr"));
    Int32 pos = -2;
    EXPECT_TRUE(s.FindFirst(String("€"), &pos));
    EXPECT_EQ(pos, 6);
    EXPECT_FALSE(s.FindFirst(String("x"), &pos));
    EXPECT_EQ(pos, -1);
    // A short buffer never gets half a character.
    char buf[4];
    EXPECT_EQ(s.GetCString(buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "Gr");
    char* copy = s.GetCStringCopy();
    EXPECT_STREQ(copy, "Größe €5");
    DeleteMem(copy);
    EXPECT_EQ(copy, nullptr);
    // Broken UTF-8 becomes replacement characters, one per bad byte.
    EXPECT_EQ(String("a\xff\xc3").GetLength(), 3);
    EXPECT_EQ(String("a\xff").GetStdString(), std::string("a\xef\xbf\xbd"));
}

TEST(HostStringTest, FilenameParts)
{
    const Filename f("/a/b/image.0042.png");
    EXPECT_EQ(f.GetFile().GetString(), String("image.0042.png"));
    EXPECT_EQ(f.GetDirectory().GetString(), String("/a/b"));
    EXPECT_EQ(f.GetSuffix(), String("png"));
    EXPECT_TRUE(f.CheckSuffix(String("PNG")));
    Filename g = f;
    g.SetSuffix(String("exr"));
    EXPECT_EQ(g.GetString(), String("/a/b/image.0042.exr"));
    EXPECT_EQ((Filename("/a/") + Filename("/b")).GetString(), String("/a/b"));
    EXPECT_EQ((Filename("") + Filename("b")).GetString(), String("b"));
    EXPECT_EQ(Filename(".hidden").GetSuffix(), String());
}

} // namespace hosttest
