#pragma once
// File names made from a pattern with one-letter placeholders ("%l" the pass, "%t" the time of
// day, "%e" the extension), as the discrete pass export and scripts build them.

#include <map>
#include <string>

class FileNameTemplate
{
public:
    // '%' always stands for a percent sign; 't' is the time of day unless the caller gave one.
    FileNameTemplate(std::string pattern, std::map<char, std::string> substitutions);

    // Unknown placeholders stay as they are, a trailing lone '%' is dropped, and substituted
    // texts are not scanned again.
    std::string resolve() const;

    // The local time of day as "hh_mm_ss".
    static std::string timeStampString();

private:
    std::string pattern;
    std::map<char, std::string> substitutions;
};
