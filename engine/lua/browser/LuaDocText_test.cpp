/*
 * Checks the signature, paragraph and prefix helpers against complete expected strings. The
 * signature test runs a table of cases through one loop, with each function named "f", so the
 * cases differ in module, parameters and returns.
 */
#include "lua/browser/LuaDocText.h"

#include <gtest/gtest.h>

#include "lua/LuaApiRegistry.h"

namespace luaDocTextTest
{

struct SignatureCase
{
    const char* module;
    std::vector<LuaArgDoc> params;
    std::vector<LuaArgDoc> returns;
    const char* expected;
};

TEST(LuaDocText, SignaturesNameTheModuleAndGiveHandlesTheirMethodForm)
{
    // The strings are the name, which is printed, and the type, which decides on the method form.
    // The later {"c", "component", ""} keeps the two apart: it prints "c:f".
    const LuaArgDoc node{"node", "node", ""};
    const LuaArgDoc index{"index", "number", ""};
    const LuaArgDoc count{"count", "number", ""};
    const SignatureCase cases[] = {
        {"node", {node, index}, {count}, "  count = zizuza.node.f(node, index)\n\n  count = node:f(index)"},
        // A single handle parameter leaves the method's brackets empty.
        {"node", {node}, {count, index}, "  count, index = zizuza.node.f(node)\n\n  count, index = node:f()"},
        {"gui", {{"c", "component", ""}, index}, {}, "  zizuza.gui.f(c, index)\n\n  c:f(index)"},
        {"x", {{"s", "script", ""}}, {}, "  zizuza.x.f(s)\n\n  s:f()"},
        {"x", {{"t", "timer", ""}}, {}, "  zizuza.x.f(t)\n\n  t:f()"},
        {"x", {{"i", "image", ""}}, {}, "  zizuza.x.f(i)\n\n  i:f()"},
        {"x", {{"g", "graph", ""}}, {}, "  zizuza.x.f(g)\n\n  g:f()"},
        // Only the exact type names make methods; a handle in second place does not.
        {"x", {{"n", "Node", ""}}, {}, "  zizuza.x.f(n)"},
        {"x", {{"n", "node or nil", ""}}, {}, "  zizuza.x.f(n)"},
        {"x", {index, node}, {}, "  zizuza.x.f(index, node)"},
        {"x", {}, {count}, "  count = zizuza.x.f()"},
        // The global module is reached directly under the script table.
        {"zizuza", {index}, {}, "  zizuza.f(index)"},
    };
    for (const SignatureCase& c : cases)
    {
        // The record takes the returns before the parameters, the reverse of SignatureCase. Both
        // are vectors of LuaArgDoc, so swapping them would still compile.
        const LuaFunctionDoc function{c.module, "f", nullptr, "", c.returns, c.params};
        // Several cases share the module "x", so the message adds the parameter count.
        EXPECT_EQ(formatLuaSignature(function), c.expected) << c.module << " " << c.params.size();
    }
}

TEST(LuaDocText, TheFirstParagraphEndsAtTheFirstBlankLine)
{
    // A single line break belongs to the paragraph, while a text that starts with a blank line has
    // an empty first paragraph.
    EXPECT_EQ(firstParagraph("One.\nTwo.\n\nThree.\n\nFour."), "One.\nTwo.");
    EXPECT_EQ(firstParagraph("No blank line.\n"), "No blank line.\n");
    EXPECT_EQ(firstParagraph("\n\nLeading."), "");
    EXPECT_EQ(firstParagraph(""), "");
    EXPECT_EQ(luaMemberPrefix("zizuza"), "zizuza");
    EXPECT_EQ(luaMemberPrefix("node"), "zizuza.node");
}

} // namespace luaDocTextTest
