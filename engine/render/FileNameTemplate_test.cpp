#include "render/FileNameTemplate.h"

#include <gtest/gtest.h>

#include <regex>

namespace fileNameTemplateTest
{
struct TemplateCase
{
    const char* pattern;
    std::map<char, std::string> substitutions;
    const char* expected;
};

TEST(FileNameTemplate, ResolvesPlaceholdersOnceAndKeepsUnknownOnes)
{
    const TemplateCase cases[] = {
        {"pass %l.%e", {{'l', "Beauty"}, {'e', "png"}}, "pass Beauty.png"},
        {"", {{'l', "Beauty"}}, ""},
        {"a%", {}, "a"},
        {"50%%", {}, "50%"},
        {"50%x", {}, "50%x"},
        // A substituted text is inserted as it is, never scanned for placeholders again.
        {"%l", {{'l', "x%ly"}}, "x%ly"},
        // The caller's own percent entry cannot change what a doubled percent sign means.
        {"%%", {{'%', "percent"}}, "%"},
        {"%t", {{'t', "noon"}}, "noon"},
    };
    for (const TemplateCase& c : cases)
    {
        const FileNameTemplate name(c.pattern, c.substitutions);
        EXPECT_EQ(name.resolve(), c.expected) << c.pattern;
        EXPECT_EQ(name.resolve(), c.expected) << c.pattern << " resolved a second time";
    }
}

TEST(FileNameTemplate, TheTimePlaceholderIsTheTimeOfDay)
{
    const FileNameTemplate name("%l_%t.%e", {{'l', "Beauty"}, {'e', "png"}});
    const std::string resolved = name.resolve();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(resolved, parts, std::regex("Beauty_(\\d\\d)_(\\d\\d)_(\\d\\d)\\.png"))) << resolved;
    EXPECT_LT(std::stoi(parts[1]), 24);
    EXPECT_LT(std::stoi(parts[2]), 60);
    EXPECT_LT(std::stoi(parts[3]), 61);
    EXPECT_TRUE(std::regex_match(FileNameTemplate::timeStampString(), std::regex("\\d\\d_\\d\\d_\\d\\d")));
}
} // namespace fileNameTemplateTest
