#pragma once
// Well-formed UTF-8 by RFC 3629, and the repair of text that is not: names read from files
// written by other programs (OBJ and MTL files often hold Latin-1) become UTF-8 without losing
// a character, independent of the process locale.

#include <cstddef>
#include <string>

namespace juce { class String; }

// An empty range is well formed. Overlong forms, encoded surrogates, code points above U+10FFFF
// and the old five- and six-byte forms are not.
bool isValidUtf8(const unsigned char* bytes, size_t length);
// A well-formed range comes back unchanged, zero bytes included. Otherwise every well-formed
// sequence is kept and every other byte is read as the Latin-1 character of its value.
std::string toValidUtf8(const unsigned char* bytes, size_t length);
std::string toValidUtf8(const std::string& text);
// The longest prefix of at most maxBytes that does not end inside a UTF-8 character; where the
// text is not UTF-8 at the cut, it is cut at maxBytes.
std::string utf8Prefix(const std::string& text, size_t maxBytes);

// A toolkit string of outside bytes (file contents, names from scenes and packages, network
// replies, script text): repaired as toValidUtf8 does before the toolkit reads them, since its
// own UTF-8 reader sizes and copies differently on malformed input and writes past its block.
juce::String utf8ToJuceString(const char* text);
juce::String utf8ToJuceString(const char* bytes, size_t length);
juce::String utf8ToJuceString(const std::string& text);
