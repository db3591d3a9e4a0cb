/*
 * Decides where well-formed UTF-8 sequences begin and end, and builds validation, repair and
 * conversion to toolkit strings on that. Validation and repair walk the bytes with the same
 * sequenceLength, so they cannot disagree about what is well formed. Both conversions from
 * pointers and strings end in one function, which repairs before the toolkit sees any bytes.
 * Cutting to a prefix looks only at the few bytes around the cut.
 */
#include "base/Utf8Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <juce_core/juce_core.h>

namespace
{
bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed sequence at bytes[0], or 0 when none starts there (RFC 3629,
// table 3-7 of the Unicode standard).
size_t sequenceLength(const unsigned char* bytes, size_t available)
{
    // Needs at least one available byte; both callers loop only while some remain.
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0; // shorter forms are overlong
        else if (lead == 0xED)
            secondHigh = 0x9F; // U+D800 to U+DFFF are surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F; // nothing above U+10FFFF
    }
    // The length test comes before bytes[1] is read, so a sequence cut off at the end of the range
    // is never read past it. Length is still 0 for leads 0x80 to 0xC1 and above 0xF4.
    if (length == 0 || available < length || !isContinuation(bytes[1], secondLow, secondHigh))
        return 0;
    for (size_t index = 2; index < length; ++index)
        if (!isContinuation(bytes[index]))
            return 0;
    return length;
}
} // namespace

bool isValidUtf8(const unsigned char* bytes, size_t length)
{
    size_t position = 0;
    while (position < length)
    {
        const size_t sequence = sequenceLength(bytes + position, length - position);
        if (sequence == 0)
            return false;
        position += sequence;
    }
    return true;
}

std::string toValidUtf8(const unsigned char* bytes, size_t length)
{
    if (length == 0)
        return {};
    if (isValidUtf8(bytes, length))
        return std::string(reinterpret_cast<const char*>(bytes), length);
    std::string text;
    // A repaired byte becomes two and a kept one stays one, so twice the length always suffices.
    text.reserve(length * 2);
    size_t position = 0;
    while (position < length)
    {
        const size_t sequence = sequenceLength(bytes + position, length - position);
        if (sequence != 0)
        {
            text.append(reinterpret_cast<const char*>(bytes + position), sequence);
            position += sequence;
            continue;
        }
        // Only bytes from 0x80 up get here, as ASCII is a sequence of its own. 0xE9 gives 0xC0 | 3
        // and 0x80 | 0x29, which is C3 A9.
        const unsigned char latin1 = bytes[position++];
        text.push_back(char(0xC0 | (latin1 >> 6)));
        text.push_back(char(0x80 | (latin1 & 0x3F)));
    }
    return text;
}

std::string toValidUtf8(const std::string& text)
{
    return toValidUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string utf8Prefix(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    const auto byteAt = [&](size_t index) { return static_cast<unsigned char>(text[index]); };
    const auto continues = [&](size_t index) { return (byteAt(index) & 0xC0) == 0x80; };
    // The first byte left out continues a character: that character's lead byte goes too.
    size_t end = maxBytes;
    // A character has at most three continuation bytes, so three steps back are enough. For "a"
    // plus E2 82 AC cut at 3, end goes from 3 to 1 and leaves "a".
    while (end > 0 && maxBytes - end < 3 && continues(end))
        --end;
    // Stepping back without meeting a lead byte means stray continuation bytes, so the requested
    // cut stands.
    const bool leadByte = byteAt(end) >= 0xC0 && byteAt(end) <= 0xF4;
    if (end != maxBytes && !leadByte)
        end = maxBytes;
    return text.substr(0, end);
}

juce::String utf8ToJuceString(const char* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    if (isValidUtf8(data, length))
        return juce::String::fromUTF8(bytes, int(std::min<size_t>(length, INT32_MAX)));
    const std::string repaired = toValidUtf8(data, length);
    return juce::String::fromUTF8(repaired.data(), int(std::min<size_t>(repaired.size(), INT32_MAX)));
}

juce::String utf8ToJuceString(const char* text)
{
    return text != nullptr ? utf8ToJuceString(text, std::strlen(text)) : juce::String();
}

juce::String utf8ToJuceString(const std::string& text)
{
    return utf8ToJuceString(text.data(), text.size());
}
