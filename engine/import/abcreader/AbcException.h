#pragma once
// The one error type of the archive reader: malformed data, closed archives, missing samples
// and misuse all raise it, with a text that names the archive, the place and what failed.

#include <stdexcept>
#include <string>

namespace AbcReader {

class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string& text) : std::runtime_error(text) {}
};

} // namespace AbcReader
