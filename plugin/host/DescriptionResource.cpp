/*
 * Turns a plug-in's line-based resource texts into host data: element lines become entries of a
 * Description, string lines become a table from id to text. Both formats take one path: the file
 * is read whole, cut into lines and tokens, and a callback per format either stores the result or
 * returns a problem text for the console. A faulty line stores nothing and the next one is still
 * read. The string table is shared by the whole process; GeResource::Init replaces it in one go
 * and GeLoadString reads it, both under the same mutex.
 */
#include "DescriptionResource.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "HostIds.h"
#include "HostState.h"

namespace {

struct Token
{
    std::string text;
    // Keeps "12" apart from 12 once the quote marks are gone; names and cycle texts are recognised
    // by it.
    bool quoted = false;
};

// Words and "quoted texts" (with \" and \\ inside); false for an unterminated quote.
bool tokenize(const std::string& line, std::vector<Token>& out)
{
    size_t i = 0;
    while (i < line.size())
    {
        if (std::isspace(static_cast<unsigned char>(line[i])))
        {
            ++i;
            continue;
        }
        // Starts a comment only where a token could start: a#b is one word, and inside quotes the
        // sign is plain text.
        if (line[i] == '#')
            break;
        Token t;
        if (line[i] == '"')
        {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                // The character after a backslash is taken as it stands, so \n gives the letter n,
                // not a line break.
                if (line[i] == '\\' && i + 1 < line.size())
                {
                    t.text += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"')
                {
                    closed = true;
                    ++i;
                    break;
                }
                t.text += line[i++];
            }
            if (!closed)
                return false;
        }
        else
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                t.text += line[i++];
        out.push_back(t);
    }
    return true;
}

// The whole text must be used up: 12px, an empty text and a value beyond Int32 all fail. v may
// already be changed on failure (12px leaves 12), so use it only after true.
bool number(const std::string& s, Int32& v)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool real(const std::string& s, Float& v)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

struct Kind
{
    const char* word;
    // 0 for CUSTOM means that the line itself has to bring the type with TYPE.
    Int32 dtype;
};

const Kind kKinds[] = {
    {"GROUP", DTYPE_GROUP}, {"BOOL", DTYPE_BOOL}, {"LONG", DTYPE_LONG}, {"REAL", DTYPE_REAL}, {"VECTOR", DTYPE_VECTOR},
    {"COLOR", DTYPE_COLOR}, {"STRING", DTYPE_STRING}, {"FILENAME", DTYPE_FILENAME}, {"TIME", DTYPE_TIME},
    {"LINK", DTYPE_BASELISTLINK}, {"BUTTON", DTYPE_BUTTON}, {"SEPARATOR", 0}, {"CUSTOM", 0},
};

// One element line; an empty text when it parsed, else what is wrong.
std::string parseElement(const std::vector<Token>& t, Description& d)
{
    // t[0] exists because forEachLine passes on only lines with at least one token.
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (t[0].text == k.word)
            kind = &k;
    if (kind == nullptr)
        return "unknown element kind '" + t[0].text + "'";
    Int32 id = 0;
    if (t.size() < 2 || !number(t[1].text, id))
        return "the element has no id";
    size_t i = 2;
    BaseContainer bc;
    if (i < t.size() && t[i].quoted)
        bc.SetString(DESC_NAME, String(t[i++].text));
    // The kind gives only the starting type; a TYPE key later on the line replaces it for any
    // kind.
    Int32 dtype = kind->dtype;
    DescID group(ID_DEFAULT_GROUP);
    BaseContainer cycle;
    while (i < t.size())
    {
        const std::string& key = t[i].text;
        // Null when the key is the last token. A known key with a missing or unreadable value thus
        // matches no branch and ends in the "cannot read" answer.
        const auto value = [&]() -> const Token* { return i + 1 < t.size() ? &t[i + 1] : nullptr; };
        Int32 n = 0;
        Float f = 0;
        if (key == "PARENT" && value() && number(value()->text, n))
            group = DescID(n);
        else if ((key == "MIN" || key == "MAX" || key == "STEP") && value() && real(value()->text, f))
            bc.SetFloat(key == "MIN" ? DESC_MIN : (key == "MAX" ? DESC_MAX : DESC_STEP), f);
        else if (key == "DEFAULT" && value() && real(value()->text, f))
            bc.SetFloat(DESC_DEFAULT, f);
        else if ((key == "TYPE" || key == "ACCEPT" || key == "GUI") && value() && number(value()->text, n))
        {
            if (key == "TYPE")
                dtype = n;
            else if (key == "GUI")
                bc.SetInt32(DESC_CUSTOMGUI, n);
            else
            {
                // Fetched, extended and put back, so that several ACCEPT keys on one line add up.
                BaseContainer accept = bc.GetContainer(DESC_ACCEPT);
                accept.SetInt32(n, 1);
                bc.SetContainer(DESC_ACCEPT, accept);
            }
        }
        else if (key == "CYCLE")
        {
            ++i;
            // Takes pairs for as long as they last. In LONG 2509 "Kind" CYCLE 2510 "Diffuse" 2511
            // "Glossy" the pairs start at tokens 4 and 6 and i ends at 8. A number without a text
            // is left over and read as a key, which fails.
            while (i + 1 < t.size() && number(t[i].text, n) && t[i + 1].quoted)
            {
                cycle.SetString(n, String(t[i + 1].text));
                i += 2;
            }
            continue;
        }
        else if (key == "HIDE")
        {
            bc.SetBool(DESC_HIDE, true);
            ++i;
            continue;
        }
        else
            return "cannot read '" + key + "'";
        i += 2;
    }
    if (cycle.GetDataCount() > 0)
        bc.SetContainer(DESC_CYCLE, cycle);
    // Checked after the loop because TYPE may stand anywhere among the keys.
    if (dtype == 0 && std::string(kind->word) == "CUSTOM")
        return "a CUSTOM element needs a TYPE";
    // The first write to d, so a line that failed above leaves it untouched. A GROUP line for the
    // main group itself gets no parent, as it would otherwise be its own.
    d.SetParameter(DescID(DescLevel(id, dtype, 0)), bc, dtype == DTYPE_GROUP && id == ID_DEFAULT_GROUP ? DescID() : group);
    return std::string();
}

// Hold stringsMutex() for as long as the returned reference is in use.
std::map<Int32, String>& strings()
{
    static std::map<Int32, String> table;
    return table;
}

std::mutex& stringsMutex()
{
    static std::mutex m;
    return m;
}

bool readFile(const std::string& path, std::string& text)
{
    // Binary mode keeps the \r of CRLF line ends; tokenize then skips it as whitespace.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Calls f with the tokens of every line that has any; a line f (or the tokenizer) finds fault
// with goes to the console as source:line: problem. True when no line had a fault.
bool forEachLine(const std::string& text, const std::string& source, const std::function<std::string(const std::vector<Token>&)>& f)
{
    std::istringstream lines(text);
    std::string line;
    Int32 lineNumber = 0;
    bool clean = true;
    while (std::getline(lines, line))
    {
        // Counts blank and comment lines too, so the reported number matches the file.
        ++lineNumber;
        std::vector<Token> tokens;
        std::string problem;
        if (!tokenize(line, tokens))
            problem = "unterminated quote";
        else if (tokens.empty())
            continue;
        else
            problem = f(tokens);
        if (!problem.empty())
        {
            HostState::get().console(source + ":" + std::to_string(lineNumber) + ": " + problem);
            clean = false;
        }
    }
    return clean;
}

} // namespace

namespace DescriptionResource {

bool parse(const std::string& text, const std::string& source, Description& description)
{
    BaseContainer main;
    main.SetString(DESC_NAME, String("Basic"));
    description.SetParameter(DescID(DescLevel(ID_DEFAULT_GROUP, DTYPE_GROUP, 0)), main, DescID());
    return forEachLine(text, source, [&description](const std::vector<Token>& tokens) { return parseElement(tokens, description); });
}

bool load(const String& name, Description& description)
{
    const Filename path = HostState::get().pluginFolder + Filename("res") + Filename("description") + Filename(name.ToLower() + String(".res"));
    std::string text;
    if (!readFile(path.GetString().GetStdString(), text))
        return false;
    // The result is dropped: faulty lines are on the console by now, and load fails only for a
    // file that cannot be read.
    parse(text, path.GetString().GetStdString(), description);
    return true;
}

bool parseStrings(const std::string& text, const std::string& source, std::map<Int32, String>& table)
{
    return forEachLine(text, source, [&table](const std::vector<Token>& tokens) {
        Int32 id = 0;
        if (tokens.size() != 2 || !number(tokens[0].text, id) || !tokens[1].quoted)
            return std::string("expected an id and a quoted text");
        // A repeated id replaces the earlier text.
        table[id] = String(tokens[1].text);
        return std::string();
    });
}

} // namespace DescriptionResource

Bool GeResource::Init()
{
    return Init(HostState::get().pluginFolder);
}

Bool GeResource::Init(const Filename& path)
{
    const std::string res = (path + Filename("res")).GetString().GetStdString();
    std::error_code ec;
    const bool haveFolder = std::filesystem::is_directory(res, ec);
    std::map<Int32, String> table;
    std::string text;
    const std::string file = (path + Filename("res") + Filename("strings.str")).GetString().GetStdString();
    const bool haveTable = readFile(file, text);
    if (haveTable)
        DescriptionResource::parseStrings(text, file, table);
    {
        // The table is built before the lock is taken and moved in whole, so a reader sees the old
        // or the new one, never a mix. Without a strings file the old texts are dropped too, even
        // when Init then returns false.
        std::lock_guard<std::mutex> lock(stringsMutex());
        strings() = std::move(table);
    }
    if (!haveFolder && !haveTable)
    {
        HostState::get().console("The plug-in's resources are missing: " + res);
        return false;
    }
    return true;
}

String GeLoadString(Int32 id)
{
    // The result is made while the lock is held, since a later Init may replace the entry.
    std::lock_guard<std::mutex> lock(stringsMutex());
    const auto it = strings().find(id);
    return it == strings().end() ? String() : it->second;
}
