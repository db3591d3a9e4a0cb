#include "project/RvsElementTree.h"

#include <array>
#include <cstring>

#include <tinyxml2.h>

namespace rvsElementTreeDetail
{
// Deeper documents go to tinyxml2, which refuses them near 100 levels; the scene reader
// refuses far less deep ones itself.
constexpr int maxScanDepth = 90;

enum CharClass : uint8_t
{
    other = 0,
    space = 1,
    nameStart = 2,
    nameChar = 4,
};

// tinyxml2's classes: blanks as isspace gives them; names start with a letter, ':', '_' or any
// byte from 128 and go on with digits, '.' and '-' too.
constexpr std::array<uint8_t, 256> charClasses()
{
    std::array<uint8_t, 256> classes{};
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        classes[uint8_t(c)] = space;
    for (int c = 0; c < 256; ++c)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_' || c >= 128)
            classes[size_t(c)] = nameStart | nameChar;
        else if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            classes[size_t(c)] = nameChar;
    return classes;
}
constexpr std::array<uint8_t, 256> classes = charClasses();

inline bool is(char c, CharClass charClass)
{
    return (classes[uint8_t(c)] & charClass) != 0;
}

struct Entity
{
    const char* pattern;
    size_t length;
    char value;
};
constexpr Entity entities[] = {{"quot;", 5, '"'}, {"amp;", 4, '&'}, {"apos;", 5, '\''}, {"lt;", 3, '<'}, {"gt;", 3, '>'}};

// The decimal references to ASCII characters that writers write for control characters, as
// "&#10;": the number of characters read, or 0.
size_t asciiReference(const char* in, char& value)
{
    constexpr size_t maxDigits = 3;
    unsigned code = 0;
    size_t digits = 0;
    for (; digits <= maxDigits && in[2 + digits] >= '0' && in[2 + digits] <= '9'; ++digits)
        code = code * 10 + unsigned(in[2 + digits] - '0');
    if (digits == 0 || digits > maxDigits || in[2 + digits] != ';' || code == 0 || code > 127)
        return 0;
    value = char(code);
    return digits + 3;
}

// Replaces the five named entities and ASCII references in place, as tinyxml2 does when the
// value is read. Any other '&' (other references, unknown names) is left to tinyxml2.
bool decodeEntities(char* begin, char* end)
{
    char* out = begin;
    for (const char* in = begin; in < end;)
    {
        if (*in != '&')
        {
            *out++ = *in++;
            continue;
        }
        if (in[1] == '#')
        {
            const size_t length = asciiReference(in, *out);
            if (length == 0)
                return false;
            ++out;
            in += length;
            continue;
        }
        const Entity* found = nullptr;
        for (const Entity& entity : entities)
            if (std::strncmp(in + 1, entity.pattern, entity.length) == 0)
                found = &entity;
        if (found == nullptr)
            return false;
        *out++ = found->value;
        in += found->length + 1;
    }
    *out = '\0';
    return true;
}
} // namespace rvsElementTreeDetail

// One pass over a writable copy of the text: names and values are ended in place by writing a
// NUL over the character after them once that character has been read.
class RvsElementTree::Scanner
{
public:
    Scanner(RvsElementTree& tree, char* text) : tree(tree), p(text) {}

    bool document()
    {
        skipSpace();
        if (uint8_t(p[0]) == 0xef && uint8_t(p[1]) == 0xbb && uint8_t(p[2]) == 0xbf)
            p += 3;
        for (;;)
        {
            skipSpace();
            if (p[0] != '<' || p[1] != '?')
                break;
            if (!skipDeclaration())
                return false;
        }
        if (*p != '<')
            return false;
        ++p;
        if (!element(1))
            return false;
        skipSpace();
        return *p == '\0';
    }

private:
    RvsElementTree& tree;
    char* p;
    int line = 1;

    void skipSpace()
    {
        while (rvsElementTreeDetail::is(*p, rvsElementTreeDetail::space))
        {
            if (*p == '\n')
                ++line;
            ++p;
        }
    }

    // A name begins at p; returns its end.
    char* skipName()
    {
        if (!rvsElementTreeDetail::is(*p, rvsElementTreeDetail::nameStart))
            return nullptr;
        ++p;
        while (rvsElementTreeDetail::is(*p, rvsElementTreeDetail::nameChar))
            ++p;
        return p;
    }

    bool skipDeclaration()
    {
        for (p += 2; *p != '\0'; ++p)
        {
            if (p[0] == '?' && p[1] == '>')
            {
                p += 2;
                return true;
            }
            if (*p == '\n')
                ++line;
        }
        return false;
    }

    // Runs to the stop character (not consumed); values with entities are decoded.
    bool value(char stop, char*& start, char*& end)
    {
        start = p;
        bool entities = false;
        for (;; ++p)
        {
            const char c = *p;
            if (c == stop)
                break;
            if (c == '\0' || c == '\r')
                return false;
            if (c == '\n')
                ++line;
            else if (c == '&')
                entities = true;
        }
        end = p;
        if (!entities)
            return true;
        const char saved = *end;
        *end = '\0';
        const bool decoded = rvsElementTreeDetail::decodeEntities(start, end);
        *end = saved;
        return decoded;
    }

    bool attribute(uint32_t first)
    {
        char* name = p;
        char* nameEnd = skipName();
        skipSpace();
        if (*p != '=')
            return false;
        ++p;
        skipSpace();
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;
        char* start = nullptr;
        char* end = nullptr;
        if (!value(quote, start, end))
            return false;
        ++p;
        *nameEnd = '\0';
        if (*end == quote)
            *end = '\0';
        // tinyxml2 refuses an element that names an attribute twice.
        for (uint32_t i = first; i < tree.attributes.size(); ++i)
            if (tree.attributes[i].name[0] == name[0] && std::strcmp(tree.attributes[i].name, name) == 0)
                return false;
        tree.attributes.push_back(Attribute{name, start});
        return true;
    }

    // p stands after the element's '<'.
    bool element(int depth)
    {
        if (depth > rvsElementTreeDetail::maxScanDepth)
            return false;
        const uint32_t index = uint32_t(tree.elements.size());
        const uint32_t first = uint32_t(tree.attributes.size());
        char* name = p;
        char* nameEnd = skipName();
        if (nameEnd == nullptr)
            return false;
        tree.elements.push_back(Element{name, nullptr, first, 0, 0, line});
        bool open = false;
        for (;;)
        {
            skipSpace();
            if (rvsElementTreeDetail::is(*p, rvsElementTreeDetail::nameStart))
            {
                if (!attribute(first))
                    return false;
                continue;
            }
            if (*p == '>')
                open = true;
            else if (p[0] != '/' || p[1] != '>')
                return false;
            p += open ? 1 : 2;
            break;
        }
        *nameEnd = '\0';
        tree.elements[index].attributeCount = uint32_t(tree.attributes.size()) - first;
        if (open && !content(index, depth))
            return false;
        tree.elements[index].end = uint32_t(tree.elements.size());
        return true;
    }

    // The children up to the end tag, with the leading text as the element's text.
    bool content(uint32_t index, int depth)
    {
        char* start = p;
        const int startLine = line;
        skipSpace();
        if (*p != '<')
        {
            // Text keeps its leading blanks.
            p = start;
            line = startLine;
            char* end = nullptr;
            if (!value('<', start, end))
                return false;
            tree.elements[index].text = start;
        }
        for (;;)
        {
            // p stands on a '<': end whatever text ran up to it.
            *p++ = '\0';
            if (*p == '/')
                return endTag(index);
            if (!element(depth + 1))
                return false;
            // Later text is never read: it only has to end before the end of the document.
            while (*p != '<')
            {
                if (*p == '\0')
                    return false;
                if (*p == '\n')
                    ++line;
                ++p;
            }
        }
    }

    bool endTag(uint32_t index)
    {
        ++p;
        char* name = p;
        char* nameEnd = skipName();
        if (nameEnd == nullptr)
            return false;
        skipSpace();
        if (*p != '>')
            return false;
        ++p;
        const char* open = tree.elements[index].name;
        const size_t length = size_t(nameEnd - name);
        return std::strncmp(open, name, length) == 0 && open[length] == '\0';
    }
};

bool RvsElementTree::scan(const char* text, size_t length)
{
    clear();
    if (text == nullptr || length == 0 || std::memchr(text, '\0', length) != nullptr)
        return false;
    buffer.reserve(length + 1);
    buffer.assign(text, text + length);
    buffer.push_back('\0');
    // About one element in 60 bytes and one attribute in 20 of writers' text; more only grows.
    elements.reserve(length / 60);
    attributes.reserve(length / 20);
    Scanner scanner(*this, buffer.data());
    if (scanner.document())
        return true;
    clear();
    return false;
}

void RvsElementTree::copy(const tinyxml2::XMLElement& root)
{
    clear();
    copyElement(root);
}

void RvsElementTree::copyElement(const tinyxml2::XMLElement& element)
{
    const uint32_t index = uint32_t(elements.size());
    const uint32_t first = uint32_t(attributes.size());
    for (const tinyxml2::XMLAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        attributes.push_back(Attribute{attribute->Name(), attribute->Value()});
    elements.push_back(
        Element{element.Name(), element.GetText(), first, uint32_t(attributes.size()) - first, 0, element.GetLineNum()});
    for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        copyElement(*child);
    elements[index].end = uint32_t(elements.size());
}

const char* RvsElementTree::attribute(const Element& element, const char* name) const
{
    const Attribute* first = attributesOf(element);
    for (const Attribute* attribute = first; attribute != first + element.attributeCount; ++attribute)
        if (std::strcmp(attribute->name, name) == 0)
            return attribute->value;
    return nullptr;
}

void RvsElementTree::clear()
{
    buffer.clear();
    elements.clear();
    attributes.clear();
}
