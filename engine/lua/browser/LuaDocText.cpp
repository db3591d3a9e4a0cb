/*
 * Turns the registry's function records into the text a reader sees. formatLuaSignature joins the
 * argument names, puts the member prefix before the function name and adds the method form when
 * takesReceiver agrees.
 */
#include "lua/browser/LuaDocText.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "lua/LuaApiRegistry.h"

namespace {

// The handle types whose metatables carry their module's functions as methods.
const char* const methodReceiverTypes[] = {"node", "graph", "component", "image", "script", "timer"};

std::string joinArgNames(std::vector<LuaArgDoc>::const_iterator first, std::vector<LuaArgDoc>::const_iterator last)
{
    std::string joined;
    for (auto arg = first; arg != last; ++arg)
        joined += (arg == first ? "" : ", ") + arg->name;
    return joined;
}

// The type has to equal a listed name exactly: "node" has a method form, "node or nil" has none.
bool takesReceiver(const LuaFunctionDoc& function)
{
    if (function.params.empty())
        return false;
    const std::string& type = function.params.front().type;
    return std::any_of(std::begin(methodReceiverTypes), std::end(methodReceiverTypes),
                       [&type](const char* receiver) { return type == receiver; });
}

} // namespace

std::string firstParagraph(const std::string& text)
{
    // Without a blank line find gives npos, and substr then takes everything.
    return text.substr(0, text.find("\n\n"));
}

std::string luaMemberPrefix(const std::string& module)
{
    return module == "zizuza" ? module : "zizuza." + module;
}

std::string formatLuaSignature(const LuaFunctionDoc& function)
{
    const std::string returns = joinArgNames(function.returns.begin(), function.returns.end());
    // A function without returns gets no " = " either.
    const std::string assignment = returns.empty() ? "" : returns + " = ";
    std::string text = "  " + assignment + luaMemberPrefix(function.module) + "." + function.name + "(" +
                       joinArgNames(function.params.begin(), function.params.end()) + ")";
    // takesReceiver is false for an empty parameter list, so front() and begin() + 1 are valid
    // here.
    if (takesReceiver(function))
        text += "\n\n  " + assignment + function.params.front().name + ":" + function.name + "(" +
                joinArgNames(function.params.begin() + 1, function.params.end()) + ")";
    return text;
}
