/*
 * Reads the "-- @key value" lines of a script into its record. Both parsers, for text in memory
 * and for a stream, split their input into lines and pass them to one HeaderReader, which trims
 * each line, applies it and says when to stop. They therefore share one set of rules and one line
 * limit.
 */
#include "lua/LuaScriptInfo.h"

#include "base/Utf8Text.h"

#include <string_view>

namespace {

constexpr std::string_view whiteSpace = " \t\n\v\f\r";
constexpr int examinedLineCount = 1000;

// The result is a view into the caller's text and lives no longer than that. Once a first
// character is found, the search for the last cannot fail.
std::string_view trimmed(std::string_view line)
{
    const size_t first = line.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos)
        return {};
    return line.substr(first, line.find_last_not_of(whiteSpace) - first + 1);
}

// For "-- @version 1.2" at is 3 and keyEnd is 11, so the key is "version" and the value "1.2".
// Lines that do not fit are ignored without an error.
void applyHeaderLine(std::string_view line, LuaScriptInfo& info)
{
    if (line.substr(0, 2) != "--")
        return;
    const size_t at = line.find_first_not_of(whiteSpace, 2);
    if (at == std::string_view::npos || line[at] != '@')
        return;
    const size_t keyEnd = line.find_first_of(whiteSpace, at + 1);
    // Skips a key without a value, and an "@" followed by white space.
    if (keyEnd == std::string_view::npos || keyEnd == at + 1)
        return;
    const std::string_view key = line.substr(at + 1, keyEnd - at - 1);
    // The line is trimmed, so white space behind the key is followed by a value.
    const std::string value(line.substr(line.find_first_not_of(whiteSpace, keyEnd)));
    // Keys are case-sensitive, and a later line replaces the value of an earlier one.
    if (key == "author")
        info.author = value;
    else if (key == "description")
        info.description = value;
    else if (key == "version")
        info.version = value;
    else if (key == "script-id")
        info.scriptId = value;
    else if (key == "shortcut" && value.find('+') != std::string::npos)
        info.shortcut = juce::KeyPress::createFromDescription(utf8ToJuceString(value.c_str()));
}

// Feeds the lines to the header until the examined lines are used up; false then.
class HeaderReader
{
public:
    explicit HeaderReader(LuaScriptInfo& record) : info(record) { info.shortcut = juce::KeyPress(); }

    bool read(std::string_view line)
    {
        const std::string_view header = trimmed(line);
        if (header.empty())
            return true;
        applyHeaderLine(header, info);
        // The line is applied before it is counted, so the thousandth still takes effect.
        return ++examined < examinedLineCount;
    }

private:
    LuaScriptInfo& info;
    int examined = 0;
};

} // namespace

std::string LuaScriptInfo::sourceText() const
{
    if (source == nullptr || sourceSize <= 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(source), static_cast<size_t>(sourceSize));
}

void parseScriptHeader(const std::string& text, LuaScriptInfo& info)
{
    HeaderReader reader(info);
    const std::string_view all(text);
    size_t start = 0;
    while (start < all.size())
    {
        // A last line without a line break ends at the text's end; start then passes the size and
        // the loop stops.
        const size_t end = std::min(all.find('\n', start), all.size());
        if (!reader.read(all.substr(start, end - start)))
            return;
        start = end + 1;
    }
}

void parseScriptHeader(std::istream& stream, LuaScriptInfo& info)
{
    HeaderReader reader(info);
    std::string line;
    while (std::getline(stream, line))
        if (!reader.read(line))
            return;
}
