#include "net/PeerJson.h"

#include "base/Log.h"
#include "base/Utf8Text.h"

int jsonNestingDepth(const juce::String& text, int limit)
{
    int depth = 0;
    int deepest = 0;
    juce::juce_wchar quote = 0;
    for (juce::String::CharPointerType at = text.getCharPointer(); !at.isEmpty() && deepest <= limit;)
    {
        const juce::juce_wchar c = at.getAndAdvance();
        if (quote != 0)
        {
            // An escape takes the next character whatever it is, as the parser reads it.
            if (c == '\\' && !at.isEmpty())
                at.getAndAdvance();
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

juce::var parsePeerJson(const std::string& body)
{
    const juce::String text = utf8ToJuceString(body.data(), body.size());
    if (jsonNestingDepth(text, maxPeerJsonDepth) > maxPeerJsonDepth)
    {
        Log::error("A reply of %zu bytes nests deeper than %d levels and is not read", body.size(), maxPeerJsonDepth);
        return {};
    }
    return juce::JSON::parse(text);
}
