#include "lua/LuaScriptInfo.h"

#include <gtest/gtest.h>

namespace luaScriptInfoTest
{

TEST(LuaScriptInfo, HeaderLinesAnywhereAmongTheFirstThousandSetTheirFields)
{
    LuaScriptInfo info;
    info.author = "kept";
    info.shortcut = "ctrl+x";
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
    EXPECT_EQ(info.shortcut, "");

    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "x = 1\n\n";
    LuaScriptInfo late;
    parseScriptHeader(text + "-- @script-id too.late\n", late);
    EXPECT_EQ(late.scriptId, "");
}

} // namespace luaScriptInfoTest
