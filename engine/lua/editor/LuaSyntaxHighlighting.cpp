/*
 * Splits Lua text into coloured tokens for the code editor. readNextToken skips whitespace, peeks
 * at one character and picks a reader by it; the reader moves the caller's iterator past one token
 * and returns the type. The iterator is the only state handed on, and it moves by at least one
 * character per call until the text ends, so repeated calls reach the end. The type also indexes
 * the colours built by getDefaultColourScheme, so the table and the enum must change together.
 */
#include "lua/editor/LuaSyntaxHighlighting.h"

#include <array>

namespace luaSyntax
{

using Functions = juce::CppTokeniserFunctions;
using Iterator = juce::CodeDocument::Iterator;

struct SchemeEntry
{
    const char* name;
    juce::uint32 argb;
};

// In token-type order: the code editor looks a token's colour up by its type.
const SchemeEntry colourScheme[] = {
    {"Error", 0xffcc0000},         {"Comment", 0xff6aa5f4},       {"Script header", 0xff8586f4},
    {"Lua keyword", 0xff73ff00},   {"Identifier", 0xfff0f0f0},    {"Int literal", 0xffff3838},
    {"Float literal", 0xffff3838}, {"String literal", 0xffff4800}, {"operator", 0xffe6e6e6},
    {"bracket", 0xffe6e6e6},       {"Punctuation", 0xffe6e6e6},
};

// Sizes both the length table and the buffer in readIdentifier. Raising it leaves the new table
// slots null, so words of those lengths match nothing until a list is filled in.
constexpr int longestKeyword = 16;

// Keywords by length; every length from 7 to 16 has the one word "function".
const char* const keywords2[] = {"if", "do", "or", "in", nullptr};
const char* const keywords3[] = {"and", "end", "for", "nil", "not", nullptr};
const char* const keywords4[] = {"else", "then", "true", nullptr};
const char* const keywords5[] = {"break", "false", "until", "while", "local", nullptr};
const char* const keywords6[] = {"repeat", "return", "elseif", "assert", nullptr};
const char* const keywordsLonger[] = {"function", nullptr};

// Null means no keyword has this length: negative, 0, 1 or above 16. The range is tested before
// the cast, so a negative length never becomes a huge index.
const char* const* keywordsOfLength(int length)
{
    static const std::array<const char* const*, longestKeyword + 1> byLength{
        nullptr,        nullptr,        keywords2,      keywords3,      keywords4,      keywords5,
        keywords6,      keywordsLonger, keywordsLonger, keywordsLonger, keywordsLonger, keywordsLonger,
        keywordsLonger, keywordsLonger, keywordsLonger, keywordsLonger, keywordsLonger};
    return length >= 0 && length <= longestKeyword ? byLength[size_t(length)] : nullptr;
}

// The word needs no terminator, as length bounds the loop. The zero test stops at the keyword's
// own end: a 12-letter word starting with "function" fails at index 8 instead of reading beyond
// the literal.
bool sameWord(const char* keyword, const juce::juce_wchar* word, int length)
{
    for (int i = 0; i < length; ++i)
        if (keyword[i] == 0 || juce::juce_wchar(static_cast<unsigned char>(keyword[i])) != word[i])
            return false;
    // Rejects a mere prefix: "functio" matches all 7 characters, but keyword[7] is still 'n'.
    return keyword[length] == 0;
}

int readIdentifier(Iterator& source)
{
    // Only the first characters are kept: a longer word is no keyword anyway.
    std::array<juce::juce_wchar, longestKeyword + 1> word{};
    int length = 0;
    while (Functions::isIdentifierBody(source.peekNextChar()))
    {
        if (length < int(word.size()))
            word[size_t(length)] = source.peekNextChar();
        // Counts on after the buffer is full. A 20-letter word arrives at isKeyword as 20 and is
        // turned down before the 17 stored characters are looked at.
        ++length;
        source.skip();
    }
    return LuaSyntaxHighlighting::isKeyword(word.data(), length) ? LuaSyntaxHighlighting::tokenType_keyword
                                                                  : LuaSyntaxHighlighting::tokenType_identifier;
}

// Tries the toolkit's C literal rules; on failure the source is where it started.
int parseNumber(Iterator& source)
{
    // The toolkit's type numbers belong to another enum, so they are mapped to this class's own
    // before they can index the colour scheme.
    switch (Functions::parseNumber(source))
    {
    case juce::CPlusPlusCodeTokeniser::tokenType_float:
        return LuaSyntaxHighlighting::tokenType_float;
    case juce::CPlusPlusCodeTokeniser::tokenType_integer:
        return LuaSyntaxHighlighting::tokenType_integer;
    default:
        return LuaSyntaxHighlighting::tokenType_error;
    }
}

int readNumber(Iterator& source)
{
    const int type = parseNumber(source);
    // A failed parse has consumed nothing, so one digit is taken as the error token to keep the
    // iterator moving. "12ab" gives errors "1" and "2", then the identifier "ab".
    if (type == LuaSyntaxHighlighting::tokenType_error)
        source.skip();
    return type;
}

int readPoint(Iterator& source)
{
    // Looks ahead on a copy, because parseNumber must start at the point itself to read ".5" as
    // one float.
    Iterator afterPoint(source);
    afterPoint.skip();
    if (Functions::isDecimalDigit(afterPoint.peekNextChar()))
    {
        const int type = parseNumber(source);
        if (type != LuaSyntaxHighlighting::tokenType_error)
            return type;
    }
    // Also reached when the parse fails, with the source still at the point: ".5e" yields "." here
    // and leaves "5e" to later calls. ".." becomes two tokens.
    source.skip();
    return LuaSyntaxHighlighting::tokenType_punctuation;
}

// Up to and including the next "]]", or to the end of the text.
void skipPastClosingBrackets(Iterator& source)
{
    for (;;)
    {
        const juce::juce_wchar c = source.nextChar();
        if (c == 0)
            return;
        // The first bracket is already consumed and the second only peeked at, so a lone "]" does
        // not end the text and in "]]]" the first two close it.
        if (c == ']' && source.peekNextChar() == ']')
        {
            source.skip();
            return;
        }
    }
}

// A header line is "--", optional blanks, "@" and at once the key; "@" before a blank or the
// end of the line or text is an ordinary comment.
bool atHeaderKey(const Iterator& source)
{
    if (source.peekNextChar() != '@')
        return false;
    Iterator afterAt(source);
    afterAt.skip();
    const juce::juce_wchar next = afterAt.peekNextChar();
    // The end of the text reads as 0, which is not whitespace, so it needs its own test to keep a
    // final "--@" an ordinary comment.
    return next != 0 && !juce::CharacterFunctions::isWhitespace(next);
}

// After the two hyphens.
int readComment(Iterator& source)
{
    // Tested before blanks are skipped, so "--[[" opens a block but "-- [[" is a line comment.
    // "--[==[" also runs only to the end of its line.
    if (source.peekNextChar() == '[')
    {
        source.skip();
        if (source.peekNextChar() == '[')
        {
            source.skip();
            skipPastClosingBrackets(source);
        }
        else
            source.skipToEndOfLine();
        return LuaSyntaxHighlighting::tokenType_comment;
    }
    // The newline counts as whitespace too; without the explicit test "--\n@x" would run on and
    // take the next line as a header.
    for (juce::juce_wchar c = source.peekNextChar(); c != '\n' && juce::CharacterFunctions::isWhitespace(c);
         c = source.peekNextChar())
        source.skip();
    // Must be asked before the rest of the line is skipped, while the source still stands at the
    // possible "@".
    const bool header = atHeaderKey(source);
    source.skipToEndOfLine();
    return header ? LuaSyntaxHighlighting::tokenType_scriptHeader : LuaSyntaxHighlighting::tokenType_comment;
}

int readMinus(Iterator& source)
{
    source.skip();
    if (source.peekNextChar() == '-')
    {
        source.skip();
        return readComment(source);
    }
    Functions::skipIfNextCharMatches(source, '=');
    return LuaSyntaxHighlighting::tokenType_operator;
}

int readOpenBracket(Iterator& source)
{
    source.skip();
    // Only a directly following "[" opens a long string; "[=[" gives a plain bracket here.
    if (source.peekNextChar() != '[')
        return LuaSyntaxHighlighting::tokenType_bracket;
    source.skip();
    skipPastClosingBrackets(source);
    return LuaSyntaxHighlighting::tokenType_string;
}

int readSingle(Iterator& source, int type)
{
    source.skip();
    return type;
}

} // namespace luaSyntax

bool LuaSyntaxHighlighting::isKeyword(const juce::juce_wchar* word, int length) noexcept
{
    const char* const* keywords = luaSyntax::keywordsOfLength(length);
    if (keywords == nullptr)
        return false;
    for (; *keywords != nullptr; ++keywords)
        if (luaSyntax::sameWord(*keywords, word, length))
            return true;
    return false;
}

int LuaSyntaxHighlighting::readNextToken(juce::CodeDocument::Iterator& source)
{
    using namespace luaSyntax;
    source.skipWhitespace();
    const juce::juce_wchar c = source.peekNextChar();
    switch (c)
    {
    case 0:
        return readSingle(source, tokenType_error);
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return readNumber(source);
    case '.':
        return readPoint(source);
    case '"': case '\'':
        Functions::skipQuotedString(source);
        return tokenType_string;
    case '[':
        return readOpenBracket(source);
    case '(': case ')': case ']': case '{': case '}':
        return readSingle(source, tokenType_bracket);
    case ',': case ':': case ';':
        return readSingle(source, tokenType_punctuation);
    case '-':
        return readMinus(source);
    // Takes at most one more character, giving "+", "++" or "+=".
    case '+':
        source.skip();
        Functions::skipIfNextCharMatches(source, '+', '=');
        return tokenType_operator;
    case '*': case '%': case '=': case '!':
        source.skip();
        Functions::skipIfNextCharMatches(source, '=');
        return tokenType_operator;
    // Two optional steps in this order cover four forms, for example "<", "<<", "<=" and "<<=".
    case '<': case '>': case '&': case '|': case '^':
        source.skip();
        Functions::skipIfNextCharMatches(source, c);
        Functions::skipIfNextCharMatches(source, '=');
        return tokenType_operator;
    // Always one character long, so "~=" comes out as "~" and then "=".
    case '?': case '~': case '/': case '#':
        return readSingle(source, tokenType_operator);
    default:
        if (Functions::isIdentifierStart(c))
            return readIdentifier(source);
        return readSingle(source, tokenType_error);
    }
}

juce::CodeEditorComponent::ColourScheme LuaSyntaxHighlighting::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    // A new name is appended and a repeated one only recolours its entry, so names must stay
    // distinct for positions to equal token types.
    for (const luaSyntax::SchemeEntry& entry : luaSyntax::colourScheme)
        scheme.set(entry.name, juce::Colour(entry.argb));
    return scheme;
}
