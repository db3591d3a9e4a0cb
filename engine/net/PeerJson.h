#pragma once
// The JSON of a peer's reply (the render cloud's, the account service's) read with its nesting
// bounded. The toolkit's parser recurses once per array or object level, so a reply of nothing
// but brackets, far under the reply cap, ran the reading thread out of stack; the depth is
// counted before the parser sees the text.

#include <juce_core/juce_core.h>

#include <string>

// The services' replies nest three levels; a deeper one than this is refused.
constexpr int maxPeerJsonDepth = 64;

// The deepest nesting of arrays and objects in the text as the toolkit's parser meets them:
// brackets inside strings (either quote, with their escapes) do not count, and the text ends at
// its first zero character. Counting stops once the depth passes limit.
int jsonNestingDepth(const juce::String& text, int limit);

// The reply's value: void when the body is no JSON, and void with an error line when it nests
// deeper than maxPeerJsonDepth.
juce::var parsePeerJson(const std::string& body);
