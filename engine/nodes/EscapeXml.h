#pragma once
// Escaping of text for XML content and attribute values.

#include <string>

// Replaces the five XML special characters by their entities; with quoteDoubling a double quote
// becomes "&quot;&quot;" (the form used inside quoted items of text arrays). Bytes 0x01 to 0x1F
// become character references, because a reader normalises raw tabs and line breaks inside
// attribute values to blanks: names with them would not reload as they were saved. Every other
// byte, zero bytes and bytes from 0x80 upward included, is kept.
std::string escapeXml(const std::string& text, bool quoteDoubling);
