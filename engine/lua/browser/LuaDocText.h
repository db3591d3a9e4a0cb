#pragma once
// The texts the module view builds from the registry's documentation: call signatures, the
// qualified prefix of a member, and the first paragraph that list rows and tooltips show.

#include <string>

struct LuaFunctionDoc;

// The text before the first blank line ("\n\n"); the whole text when it has none.
std::string firstParagraph(const std::string& text);
// How a script reaches the module's members: "zizuza" for the global module, else
// "zizuza.<module>".
std::string luaMemberPrefix(const std::string& module);
// "  r1, r2 = zizuza.module.name(p1, p2)"; a function whose first parameter is a handle with
// methods (node, graph, component, image, script, timer) also gets its method form on a second
// line after a blank one: "  r1, r2 = p1:name(p2)".
std::string formatLuaSignature(const LuaFunctionDoc& function);
