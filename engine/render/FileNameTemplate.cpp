#include "render/FileNameTemplate.h"

#include <ctime>
#include <utility>

FileNameTemplate::FileNameTemplate(std::string text, std::map<char, std::string> values)
    : pattern(std::move(text)), substitutions(std::move(values))
{
    substitutions['%'] = "%";
    // Taken once, so every resolution of one template shows the same time.
    substitutions.emplace('t', timeStampString());
}

std::string FileNameTemplate::resolve() const
{
    std::string resolved;
    resolved.reserve(pattern.size());
    for (size_t at = 0; at < pattern.size(); ++at)
    {
        if (pattern[at] != '%')
        {
            resolved += pattern[at];
            continue;
        }
        if (at + 1 == pattern.size())
            break;
        const char key = pattern[++at];
        const auto found = substitutions.find(key);
        if (found != substitutions.end())
            resolved += found->second;
        else
            resolved.append({'%', key});
    }
    return resolved;
}

std::string FileNameTemplate::timeStampString()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof(text), "%H_%M_%S", &local);
    return text;
}
