#include "widgets/TextFit.h"

namespace {

const char* const kEllipsis = "\xe2\x80\xa6";

// Where the text's last word before `end` ends: the last non-blank before the last blank at or
// before `end`; npos when no word comes before such a blank.
size_t lastWordEnd(const std::string& text, size_t end)
{
    const size_t blank = text.rfind(' ', end);
    if (blank == std::string::npos)
        return std::string::npos;
    const size_t word = text.find_last_not_of(' ', blank);
    return word == std::string::npos ? std::string::npos : word + 1;
}

// Where the character before `end` starts (a UTF-8 sequence is one character).
size_t previousCharacter(const std::string& text, size_t end)
{
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

} // namespace

std::string textCutAtWord(const std::string& text, Int32 width, const TextWidth& widthOf)
{
    if (widthOf(text) <= width)
        return text;
    for (size_t end = lastWordEnd(text, text.size()); end != std::string::npos && end > 0; end = lastWordEnd(text, end - 1))
    {
        const std::string cut = text.substr(0, end) + kEllipsis;
        if (widthOf(cut) <= width)
            return cut;
    }
    return widthOf(kEllipsis) <= width ? std::string(kEllipsis) : std::string();
}

std::string textCutToFit(const std::string& text, Int32 width, const TextWidth& widthOf)
{
    const std::string atWord = textCutAtWord(text, width, widthOf);
    if (atWord != kEllipsis)
        return atWord;
    const size_t firstBlank = text.find(' ');
    for (size_t end = previousCharacter(text, std::min(firstBlank, text.size())); end > 0; end = previousCharacter(text, end))
    {
        const std::string cut = text.substr(0, end) + kEllipsis;
        if (widthOf(cut) <= width)
            return cut;
    }
    return atWord;
}
