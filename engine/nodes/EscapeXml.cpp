#include "EscapeXml.h"

std::string escapeXml(const char* text, bool quoteDoubling)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (const char* p = text; *p != '\0'; ++p)
    {
        switch (*p)
        {
            case '"': out += quoteDoubling ? "&quot;&quot;" : "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += *p; break;
        }
    }
    return out;
}
