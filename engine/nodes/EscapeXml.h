#pragma once
// Escaping of text for XML content and attribute values.

#include <string>

// Replaces the five XML special characters by their entities; with quoteDoubling a double quote
// becomes "&quot;&quot;" (the form used inside quoted items of text arrays). Other bytes are kept.
std::string escapeXml(const char* text, bool quoteDoubling);
