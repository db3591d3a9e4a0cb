/*
 * Parses small header texts and compares the fields of the resulting record. The cases cover
 * malformed lines, the limit on examined lines at both of its sides, and the key descriptions
 * accepted as shortcuts.
 */
#include "lua/LuaScriptInfo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace luaScriptInfoTest
{

TEST(LuaScriptInfo, HeaderLinesAnywhereAmongTheFirstThousandSetTheirFields)
{
    LuaScriptInfo info;
    // Set beforehand to show the difference: the author survives because "@Author" is not the key
    // "author", while the shortcut is cleared.
    info.author = "kept";
    info.shortcut = juce::KeyPress('x', juce::ModifierKeys::ctrlModifier, 0);
    parseScriptHeader("  -- @description  A test script  \n"
                      "local x = 1\n"
                      "--@script-id my.graph.script\n"
                      "-- @version\n"
                      "-- @ version 9\n"
                      "-- @shortcut k\n"
                      "-- @Author someone\n"
                      "-- @version 1.2\n",
                      info);
    EXPECT_EQ(info.author, "kept");
    EXPECT_EQ(info.description, "A test script");
    EXPECT_EQ(info.scriptId, "my.graph.script");
    EXPECT_EQ(info.version, "1.2");
    EXPECT_EQ(info.shortcut.getKeyCode(), 0) << "a shortcut without + leaves none, and parsing resets it";

    // A thousand code lines use up the limit, so the header line behind them is the 1001st
    // non-empty one and is not read.
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "x = 1\n\n";
    LuaScriptInfo late;
    parseScriptHeader(text + "-- @script-id too.late\n", late);
    EXPECT_EQ(late.scriptId, "");
}

TEST(LuaScriptInfo, TheThousandthNonEmptyLineIsReadAndEmptyLinesDoNotCount)
{
    std::string text;
    // 999 counted lines, each followed by two of white space only. The author line is thus the
    // thousandth, and the version line comes one too late.
    for (int i = 0; i < 999; ++i)
        text += "x = 1\n   \n\t\r\n";
    text += "--@author last.examined\n-- @version behind\n";
    // Both overloads must agree, so the same text goes through each.
    for (const bool fromStream : {false, true})
    {
        LuaScriptInfo info;
        std::istringstream stream(text);
        fromStream ? parseScriptHeader(stream, info) : parseScriptHeader(text, info);
        EXPECT_EQ(info.author, "last.examined") << fromStream;
        EXPECT_EQ(info.version, "") << fromStream;
    }
}

TEST(LuaScriptInfo, ShortcutsAreKeyDescriptionsWithAPlus)
{
    const struct
    {
        const char* line;
        juce::KeyPress expected;
    } cases[] = {
        {"-- @shortcut ctrl + T", juce::KeyPress('t', juce::ModifierKeys::ctrlModifier, 0)},
        {"-- @shortcut shift + alt + F5",
         juce::KeyPress(juce::KeyPress::F5Key, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, 0)},
        {"-- @shortcut T", juce::KeyPress()},
        {"-- @shortcut", juce::KeyPress()},
    };
    for (const auto& entry : cases)
    {
        LuaScriptInfo info;
        parseScriptHeader(entry.line, info);
        EXPECT_EQ(info.shortcut, entry.expected) << entry.line << ": " << info.shortcut.getTextDescription();
        // Key code 0 stands for no shortcut, so this separately checks whether one was set at all.
        EXPECT_EQ(info.shortcut.getKeyCode() != 0, entry.expected.getKeyCode() != 0) << entry.line;
    }
}

} // namespace luaScriptInfoTest
