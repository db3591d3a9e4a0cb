/*
 * Builds the escaped text in one pass over the bytes, so an ampersand it has just written is not
 * escaped again.
 */
#include "nodes/EscapeXml.h"

std::string escapeXml(const std::string& text, bool quoteDoubling)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        // Unsigned, so that bytes from 0x80 up compare as 128 to 255 whether or not char is
        // signed.
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
            case '"': out += quoteDoubling ? "&quot;&quot;" : "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                if (byte >= 0x01 && byte <= 0x1F)
                    out += "&#" + std::to_string(byte) + ';';
                else
                    out += c;
                break;
        }
    }
    return out;
}
