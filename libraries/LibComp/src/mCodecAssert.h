#pragma once
// Internal consistency checks of the codec. They never fire while writer and finders work as
// designed; when one does, the caller at the library's edge catches mCodecAssertion.
#include <stdexcept>
#include <string>

namespace LibComp {

class mCodecAssertion : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void raiseCodecAssertion(int line, const char* unit, const char* condition);

} // namespace LibComp

#define LIBCOMP_CHECK(condition, unit, text)                                                                           \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::LibComp::raiseCodecAssertion(__LINE__, unit, text);                                                      \
    } while (false)
