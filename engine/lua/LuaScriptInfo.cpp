#include "lua/LuaScriptInfo.h"

#include <sstream>

namespace {

constexpr const char* whiteSpace = " \t\n\v\f\r";
constexpr int examinedLineCount = 1000;

std::string trimmed(const std::string& line)
{
    const size_t first = line.find_first_not_of(whiteSpace);
    if (first == std::string::npos)
        return std::string();
    return line.substr(first, line.find_last_not_of(whiteSpace) - first + 1);
}

void applyHeaderLine(const std::string& line, LuaScriptInfo& info)
{
    if (line.compare(0, 2, "--") != 0)
        return;
    const size_t at = line.find_first_not_of(whiteSpace, 2);
    if (at == std::string::npos || line[at] != '@')
        return;
    const size_t keyEnd = line.find_first_of(whiteSpace, at + 1);
    if (keyEnd == std::string::npos || keyEnd == at + 1)
        return;
    const std::string key = line.substr(at + 1, keyEnd - at - 1);
    const size_t valueStart = line.find_first_not_of(whiteSpace, keyEnd);
    const std::string value = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
    if (key == "author")
        info.author = value;
    else if (key == "description")
        info.description = value;
    else if (key == "version")
        info.version = value;
    else if (key == "script-id")
        info.scriptId = value;
    else if (key == "shortcut" && value.find('+') != std::string::npos)
        info.shortcut = value;
}

} // namespace

void parseScriptHeader(const std::string& text, LuaScriptInfo& info)
{
    info.shortcut.clear();
    std::istringstream lines(text);
    std::string line;
    int examined = 0;
    while (examined < examinedLineCount && std::getline(lines, line))
    {
        const std::string header = trimmed(line);
        if (header.empty())
            continue;
        ++examined;
        applyHeaderLine(header, info);
    }
}
