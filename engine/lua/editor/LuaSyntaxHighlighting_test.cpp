/*
 * Checks the tokeniser from several sides: exact token lists for short sources, the keyword and
 * colour tables, pixels painted by a real code editor, and whole Lua modules cut up and rejoined.
 * tokenise drives readNextToken over a document and records what each call consumed; tokensOf
 * strips the whitespace from those steps for comparison with the expected lists. The paint test
 * needs the started application of its fixture, and the module test needs LuaJIT's Lua files
 * installed on the machine.
 */
#include "lua/editor/LuaSyntaxHighlighting.h"

#include <gtest/gtest.h>

#include <glob.h>

#include "app/AppTestSupport.h"

#include <string>
#include <vector>

namespace luaSyntaxTest
{

using Type = LuaSyntaxHighlighting::TokenType;

// The type is a plain int because readNextToken returns one. Equality lets whole vectors be
// compared, so a missing, extra or reordered token fails as well as a wrong one.
struct Token
{
    int type;
    std::string text;
    bool operator==(const Token& other) const { return type == other.type && text == other.text; }
};

// Must stay in the namespace of Token, where GoogleTest finds it by argument lookup; a failed
// comparison then prints type and text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Token& token)
{
    return out << "{" << token.type << ", \"" << token.text << "\"}";
}

// One call of the tokeniser: the text it consumed, including the whitespace before the token.
struct Step
{
    int type;
    // Wide, so that one element is one character and iterator positions can cut the text directly;
    // UTF-8 bytes would not line up with them.
    std::wstring consumed;
};

// Calls the tokeniser until the iterator reports the end. Empty text gives no step at all, while
// trailing whitespace gives a last step of type error that holds only that whitespace: "x \n"
// yields "x" and then " \n".
std::vector<Step> tokenise(const juce::String& text)
{
    juce::CodeDocument document;
    document.replaceAllContent(text);
    // Read back from the document rather than taken from the argument, because the positions below
    // refer to the document's content.
    const std::wstring all(document.getAllContent().toUTF32().getAddress());
    LuaSyntaxHighlighting tokeniser;
    juce::CodeDocument::Iterator source(document);
    std::vector<Step> steps;
    while (!source.isEOF())
    {
        // Taken before the call skips whitespace, so the steps join without gaps and their texts
        // add up to the whole document.
        const int before = source.getPosition();
        const int type = tokeniser.readNextToken(source);
        const int after = source.getPosition();
        // A call that stays put would make this loop endless, so it is reported as a failure and
        // the steps gathered so far are returned.
        if (after <= before && !source.isEOF())
        {
            ADD_FAILURE() << "no progress at " << before;
            break;
        }
        steps.push_back({type, all.substr(size_t(before), size_t(after - before))});
    }
    return steps;
}

std::string utf8(const std::wstring& text)
{
    return juce::String(juce::CharPointer_UTF32(text.c_str())).toStdString();
}

std::wstring withoutLeadingWhitespace(const std::wstring& text)
{
    size_t start = 0;
    while (start < text.size() && juce::CharacterFunctions::isWhitespace(text[start]))
        ++start;
    // For text that is all whitespace, start equals the size, which substr accepts and answers
    // with an empty string.
    return text.substr(start);
}

// The tokens of a text, without the whitespace between them and without the empty token at
// the end of the text.
std::vector<Token> tokensOf(const std::string& text)
{
    std::vector<Token> tokens;
    for (const Step& step : tokenise(juce::String::fromUTF8(text.c_str())))
    {
        const std::wstring token = withoutLeadingWhitespace(step.consumed);
        // Dropping the empty remainder lets the expected lists ignore whether a source ends in
        // whitespace.
        if (!token.empty())
            tokens.push_back({step.type, utf8(token)});
    }
    return tokens;
}

struct StreamCase
{
    const char* source;
    std::vector<Token> expected;
};

// Each source is paired with its complete token list. A comment that runs to the end of its line
// includes the newline, so the next token starts on the line below; a block comment ends with its
// "]]". Backslashes are C++ escapes first: "'it\\'s'" is the Lua text 'it\'s', where the escaped
// quote must not end the string.
const StreamCase streamCases[] = {
    // Header lines and comments.
    {"--@name My script\nx", {{Type::tokenType_scriptHeader, "--@name My script\n"}, {Type::tokenType_identifier, "x"}}},
    {"--  \t@shortcut k\n", {{Type::tokenType_scriptHeader, "--  \t@shortcut k\n"}}},
    {"-- @ key\n", {{Type::tokenType_comment, "-- @ key\n"}}},
    {"--@\nx", {{Type::tokenType_comment, "--@\n"}, {Type::tokenType_identifier, "x"}}},
    {"--@", {{Type::tokenType_comment, "--@"}}},
    {"-- a comment\n--\n", {{Type::tokenType_comment, "-- a comment\n"}, {Type::tokenType_comment, "--\n"}}},
    // A header is only a comment line's start: the line below is not part of it.
    {"--\n@x", {{Type::tokenType_comment, "--\n"}, {Type::tokenType_identifier, "@x"}}},
    {"--[[ one\ntwo\n]] end", {{Type::tokenType_comment, "--[[ one\ntwo\n]]"}, {Type::tokenType_keyword, "end"}}},
    {"--[[ open\nto the end", {{Type::tokenType_comment, "--[[ open\nto the end"}}},
    {"--[ line\nx", {{Type::tokenType_comment, "--[ line\n"}, {Type::tokenType_identifier, "x"}}},
    {"--[==[ x ]==]\ny", {{Type::tokenType_comment, "--[==[ x ]==]\n"}, {Type::tokenType_identifier, "y"}}},
    // Strings.
    {"s = [[long\nstring]]",
     {{Type::tokenType_identifier, "s"}, {Type::tokenType_operator, "="}, {Type::tokenType_string, "[[long\nstring]]"}}},
    {"[[ open", {{Type::tokenType_string, "[[ open"}}},
    {"[=[x]=]",
     {{Type::tokenType_bracket, "["},
      {Type::tokenType_operator, "="},
      {Type::tokenType_bracket, "["},
      {Type::tokenType_identifier, "x"},
      {Type::tokenType_bracket, "]"},
      {Type::tokenType_operator, "="},
      {Type::tokenType_bracket, "]"}}},
    {"'it\\'s' \"a\\\"b\"", {{Type::tokenType_string, "'it\\'s'"}, {Type::tokenType_string, "\"a\\\"b\""}}},
    {"\"two\nlines\" \"open", {{Type::tokenType_string, "\"two\nlines\""}, {Type::tokenType_string, "\"open"}}},
    // Numbers.
    {"local x = 1e-3",
     {{Type::tokenType_keyword, "local"},
      {Type::tokenType_identifier, "x"},
      {Type::tokenType_operator, "="},
      {Type::tokenType_float, "1e-3"}}},
    {"0x1F 0X1fL 017 08 42u", {{Type::tokenType_integer, "0x1F"}, {Type::tokenType_integer, "0X1fL"},
                               {Type::tokenType_integer, "017"}, {Type::tokenType_integer, "08"},
                               {Type::tokenType_integer, "42u"}}},
    {"1.5 .5 3. 2f 1E+2", {{Type::tokenType_float, "1.5"}, {Type::tokenType_float, ".5"}, {Type::tokenType_float, "3."},
                           {Type::tokenType_float, "2f"}, {Type::tokenType_float, "1E+2"}}},
    {"12ab", {{Type::tokenType_error, "1"}, {Type::tokenType_error, "2"}, {Type::tokenType_identifier, "ab"}}},
    // An exponent without digits is no number: the digit alone is an error.
    {"1e", {{Type::tokenType_error, "1"}, {Type::tokenType_identifier, "e"}}},
    {".5e", {{Type::tokenType_punctuation, "."}, {Type::tokenType_error, "5"}, {Type::tokenType_identifier, "e"}}},
    {"0x", {{Type::tokenType_error, "0"}, {Type::tokenType_identifier, "x"}}},
    // Keywords and identifiers.
    {"assert(goto)",
     {{Type::tokenType_keyword, "assert"},
      {Type::tokenType_bracket, "("},
      {Type::tokenType_identifier, "goto"},
      {Type::tokenType_bracket, ")"}}},
    {"function functions Function _end @at a1_@",
     {{Type::tokenType_keyword, "function"},
      {Type::tokenType_identifier, "functions"},
      {Type::tokenType_identifier, "Function"},
      {Type::tokenType_identifier, "_end"},
      {Type::tokenType_identifier, "@at"},
      {Type::tokenType_identifier, "a1_@"}}},
    // Operators and punctuation.
    {"a / #t", {{Type::tokenType_identifier, "a"}, {Type::tokenType_operator, "/"}, {Type::tokenType_operator, "#"},
                {Type::tokenType_identifier, "t"}}},
    {"x ~= 1 == 2", {{Type::tokenType_identifier, "x"}, {Type::tokenType_operator, "~"}, {Type::tokenType_operator, "="},
                     {Type::tokenType_integer, "1"}, {Type::tokenType_operator, "=="}, {Type::tokenType_integer, "2"}}},
    {"a-=b- -c", {{Type::tokenType_identifier, "a"}, {Type::tokenType_operator, "-="}, {Type::tokenType_identifier, "b"},
                  {Type::tokenType_operator, "-"}, {Type::tokenType_operator, "-"}, {Type::tokenType_identifier, "c"}}},
    {"<<= <= < ++ += +",
     {{Type::tokenType_operator, "<<="}, {Type::tokenType_operator, "<="}, {Type::tokenType_operator, "<"},
      {Type::tokenType_operator, "++"}, {Type::tokenType_operator, "+="}, {Type::tokenType_operator, "+"}}},
    {"a..b, c; ::d:", {{Type::tokenType_identifier, "a"}, {Type::tokenType_punctuation, "."},
                       {Type::tokenType_punctuation, "."}, {Type::tokenType_identifier, "b"},
                       {Type::tokenType_punctuation, ","}, {Type::tokenType_identifier, "c"},
                       {Type::tokenType_punctuation, ";"}, {Type::tokenType_punctuation, ":"},
                       {Type::tokenType_punctuation, ":"}, {Type::tokenType_identifier, "d"},
                       {Type::tokenType_punctuation, ":"}}},
    {"{} $ `", {{Type::tokenType_bracket, "{"}, {Type::tokenType_bracket, "}"}, {Type::tokenType_error, "$"},
                {Type::tokenType_error, "`"}}},
};

TEST(LuaSyntaxHighlightingTest, TokenStreams)
{
    for (const StreamCase& streamCase : streamCases)
        EXPECT_EQ(tokensOf(streamCase.source), streamCase.expected) << streamCase.source;
}

TEST(LuaSyntaxHighlightingTest, EndOfTextIsAnErrorToken)
{
    // Three ways to reach the end: no text at all, only whitespace, and after a real token.
    for (const char* text : {"", "  \n\t", "x"})
    {
        juce::CodeDocument document;
        document.replaceAllContent(text);
        juce::CodeDocument::Iterator source(document);
        LuaSyntaxHighlighting tokeniser;
        // Only this text has a token to read first; after it the iterator stands at the end like
        // the other two.
        if (std::string(text) == "x")
        {
            EXPECT_EQ(tokeniser.readNextToken(source), Type::tokenType_identifier);
        }
        EXPECT_EQ(tokeniser.readNextToken(source), Type::tokenType_error) << "\"" << text << "\"";
        EXPECT_TRUE(source.isEOF());
        // The end token must not push the position past the text: for the whitespace case it stays
        // at 4, the full length.
        EXPECT_EQ(source.getPosition(), document.getAllContent().length());
        // Asked again at the end, it stays there.
        EXPECT_EQ(tokeniser.readNextToken(source), Type::tokenType_error);
        EXPECT_EQ(source.getPosition(), document.getAllContent().length());
    }
}

TEST(LuaSyntaxHighlightingTest, KeywordsAreExactWordsOfTheirLength)
{
    // The false cases probe the edges of the lookup. "i" is below the shortest list, and
    // "functionfunctionf" has 17 letters, one more than the table holds. "functio" and "asserts"
    // have 7, so they do get compared with "function" and must fail there. "If" and "END" differ
    // from keywords by case alone.
    const struct
    {
        const char* word;
        bool keyword;
    } cases[] = {
        {"if", true},      {"in", true},     {"nil", true},     {"not", true},    {"then", true},  {"true", true},
        {"local", true},   {"until", true},  {"elseif", true},  {"assert", true}, {"return", true}, {"function", true},
        {"goto", false},   {"i", false},     {"If", false},     {"END", false},   {"self", false}, {"functio", false},
        {"asserts", false}, {"functionfunctionf", false},
    };
    for (const auto& entry : cases)
    {
        const juce::String word(entry.word);
        EXPECT_EQ(LuaSyntaxHighlighting::isKeyword(word.toUTF32().getAddress(), word.length()), entry.keyword)
            << entry.word;
    }
}

TEST(LuaSyntaxHighlightingTest, ColourSchemeNamesOneColourPerTokenTypeInOrder)
{
    LuaSyntaxHighlighting tokeniser;
    const juce::CodeEditorComponent::ColourScheme scheme = tokeniser.getDefaultColourScheme();
    // Spelled out again instead of being derived from the table under test, so that reordering an
    // entry or changing a colour there shows up here.
    const struct
    {
        int type;
        const char* name;
        juce::uint32 argb;
    } expected[] = {
        {Type::tokenType_error, "Error", 0xffcc0000},
        {Type::tokenType_comment, "Comment", 0xff6aa5f4},
        {Type::tokenType_scriptHeader, "Script header", 0xff8586f4},
        {Type::tokenType_keyword, "Lua keyword", 0xff73ff00},
        {Type::tokenType_identifier, "Identifier", 0xfff0f0f0},
        {Type::tokenType_integer, "Int literal", 0xffff3838},
        {Type::tokenType_float, "Float literal", 0xffff3838},
        {Type::tokenType_string, "String literal", 0xffff4800},
        {Type::tokenType_operator, "operator", 0xffe6e6e6},
        {Type::tokenType_bracket, "bracket", 0xffe6e6e6},
        {Type::tokenType_punctuation, "Punctuation", 0xffe6e6e6},
    };
    // Fatal on purpose of order: the loop below indexes the scheme by token type, which means
    // little if the count differs.
    ASSERT_EQ(scheme.types.size(), int(std::size(expected)));
    for (const auto& entry : expected)
    {
        // The type serves as the index, so this ties each enum value to its place in the scheme,
        // not just to a name somewhere in it.
        EXPECT_EQ(scheme.types[entry.type].name, entry.name);
        EXPECT_EQ(scheme.types[entry.type].colour.getARGB(), entry.argb) << entry.name;
    }

    // The code editor colours tokens by this scheme.
    juce::CodeDocument document;
    // The editor keeps a reference to the document and a pointer to the tokeniser. Both are
    // declared earlier and so are destroyed after it.
    juce::CodeEditorComponent editor(document, &tokeniser);
    editor.setColourScheme(scheme);
    // Goes through the editor's own lookup by type number: the script header is type 2 and must
    // get the third colour.
    EXPECT_EQ(editor.getColourForTokenType(Type::tokenType_scriptHeader).getARGB(), 0xff8586f4u);
}

// The script pane as the user sees it: the code editor paints each token in its scheme colour.
using LuaSyntaxHighlightingPaintTest = appTest::StartedAppTest;

TEST_F(LuaSyntaxHighlightingPaintTest, TheCodeEditorPaintsTokensInTheirColours)
{
    juce::CodeDocument document;
    document.replaceAllContent("--@name Colours\n-- note\nlocal n = 0x1F\nassert(goto)\ns = 'text'\n");
    LuaSyntaxHighlighting tokeniser;
    juce::CodeEditorComponent editor(document, &tokeniser);
    // Glyph edges are blended with the background and match no exact colour, so the strokes must
    // be thick enough to hold solid pixels. Large bold type provides these.
    editor.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 28.0f, juce::Font::bold));
    // The size must be set before the snapshot, which covers the local bounds. Five lines of
    // height 28 need about 140 of the 220 pixels.
    editor.setSize(420, 220);
    const juce::Image shot = editor.createComponentSnapshot(editor.getLocalBounds());
    juce::FileOutputStream out{juce::File(::testing::TempDir() + "lua_syntax_colours.png")};
    // The stream opens an existing file at its end, so a picture left by an earlier run is cut off
    // first; otherwise the new one would be appended. The checks below read the image in memory,
    // not this file.
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(shot, out);

    // Counts the pixels of exactly this colour in the columns from "from" up to but not including
    // "to". The rectangle starts as the first character's bounds and grows by the rest, so the
    // range must hold at least one column.
    const auto pixelsOf = [&](int line, int from, int to, juce::uint32 argb) {
        juce::Rectangle<int> area = editor.getCharacterBounds({document, line, from});
        for (int column = from + 1; column < to; ++column)
            area = area.getUnion(editor.getCharacterBounds({document, line, column}));
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += shot.getPixelAt(x, y).getARGB() == argb ? 1 : 0;
        return count;
    };
    const struct
    {
        // Lines and columns count from 0 and "to" is exclusive: in "local n = 0x1F" the number
        // fills columns 10 to 13, written as 10, 14.
        int line, from, to;
        juce::uint32 colour;
        // The colour the same text would show if it were taken for another type, such as an
        // identifier instead of a keyword.
        juce::uint32 notColour;
    } tokens[] = {
        {0, 0, 15, 0xff8586f4, 0xff6aa5f4}, // header line, not a comment
        {1, 0, 7, 0xff6aa5f4, 0xff8586f4},  // comment, not a header
        {2, 0, 5, 0xff73ff00, 0xfff0f0f0},  // local
        {2, 6, 7, 0xfff0f0f0, 0xff73ff00},  // n
        {2, 10, 14, 0xffff3838, 0xffcc0000}, // 0x1F, an integer
        {3, 0, 6, 0xff73ff00, 0xfff0f0f0},  // assert, a keyword
        {3, 7, 11, 0xfff0f0f0, 0xff73ff00}, // goto, an identifier
        {4, 4, 10, 0xffff4800, 0xfff0f0f0}, // 'text'
    };
    for (const auto& token : tokens)
    {
        SCOPED_TRACE(document.getLine(token.line).substring(token.from, token.to));
        // Both checks are needed: the first proves that the token is painted in its colour, the
        // second that no part of it has the other one.
        EXPECT_GT(pixelsOf(token.line, token.from, token.to, token.colour), 0);
        EXPECT_EQ(pixelsOf(token.line, token.from, token.to, token.notColour), 0);
    }
}

// Paths of the installed modules, whatever the version in the directory name. No match makes glob
// return non-zero, and the list stays empty.
std::vector<std::string> luajitLibraryScripts()
{
    std::vector<std::string> paths;
    // Zeroed so that globfree has nothing to release if glob fails before filling it in.
    glob_t found{};
    if (glob("/usr/share/luajit*/jit/*.lua", 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            paths.emplace_back(found.gl_pathv[i]);
    // The paths were copied into strings above, so releasing glob's own list leaves them valid.
    globfree(&found);
    return paths;
}

// LuaJIT's own Lua modules (libluajit-5.1-common): real code whose tokens must cover every
// character in order, and each token read alone must come back whole and of the same type, so
// no boundary was misplaced.
TEST(LuaSyntaxHighlightingTest, TokensOfLuaJitsModulesRejoinToTheFiles)
{
    const std::vector<std::string> paths = luajitLibraryScripts();
    // Without this the loop would run zero times and the test would pass having checked nothing.
    ASSERT_FALSE(paths.empty()) << "no /usr/share/luajit*/jit/*.lua (libluajit-5.1-common)";
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        const juce::String text = juce::File(path).loadFileAsString();
        // An unreadable file loads as an empty string, so this also catches a failed read.
        ASSERT_TRUE(text.isNotEmpty());
        const std::vector<Step> steps = tokenise(text);
        ASSERT_FALSE(steps.empty());

        std::wstring rejoined;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const Step& step = steps[i];
            // Uses the text with its leading whitespace; the stripped token would lose the gaps
            // and could not rejoin to the file.
            rejoined += step.consumed;
            const std::wstring token = withoutLeadingWhitespace(step.consumed);
            if (token.empty())
            {
                // Only whitespace at the end of the file may leave an empty token, so it has to be
                // the last step.
                EXPECT_EQ(i + 1, steps.size()) << "an empty token before the end";
                continue;
            }
            if (step.type == Type::tokenType_error)
            {
                // The C literal rules know no hexadecimal floats (0x1p-1026): their first digit
                // is an error token. Nothing else of valid Lua is.
                EXPECT_TRUE(token.size() == 1 && juce::CharacterFunctions::isDigit(token[0]))
                    << "error token \"" << utf8(token) << "\"";
                // The digit is an error only because of what follows it. In 0x1p-1026 the "0"
                // fails, but read alone it is a valid integer, so the comparison below cannot
                // apply.
                continue;
            }
            // A new document holding just this token. Comparing the first step with the whole
            // token also shows that nothing was left for a second call.
            const std::vector<Step> alone = tokenise(juce::String(juce::CharPointer_UTF32(
                token.c_str())));
            ASSERT_GE(alone.size(), 1u);
            EXPECT_EQ(alone[0].type, step.type) << utf8(token);
            EXPECT_EQ(alone[0].consumed, token) << utf8(token);
        }
        // Compared as a bool, so a mismatch prints the short message and not two complete files.
        EXPECT_TRUE(rejoined == std::wstring(text.toUTF32().getAddress())) << "the tokens do not rejoin";
    }
}

} // namespace luaSyntaxTest
