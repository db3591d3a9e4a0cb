#pragma once
// Colours Lua source in the script editor's script pane. The code editor asks for one token at a
// time from any position, so the tokeniser keeps no state between calls. Besides Lua's own
// tokens it marks the "--@key value" header lines that the script manager reads, and colours
// assert as a keyword, since scripts use it as their error check.

#include <juce_gui_extra/juce_gui_extra.h>

class LuaSyntaxHighlighting : public juce::CodeTokeniser
{
public:
    // Token types: indices into the colour scheme.
    enum TokenType
    {
        tokenType_error = 0,
        tokenType_comment,
        tokenType_scriptHeader,
        tokenType_keyword,
        tokenType_identifier,
        tokenType_integer,
        tokenType_float,
        tokenType_string,
        tokenType_operator,
        tokenType_bracket,
        tokenType_punctuation
    };

    // Consumes any whitespace and then one token; at the end of the text, type error.
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    // Exact, case-sensitive; words outside 2 to 16 characters never match.
    static bool isKeyword(const juce::juce_wchar* word, int length) noexcept;
};
