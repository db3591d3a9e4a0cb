/*
 * Formats a failed check into a 512-byte buffer, cutting off longer text, and throws it as
 * mCodecAssertion.
 */
#include "LibComp/src/mCodecAssert.h"

#include <cstdio>

namespace LibComp {

void raiseCodecAssertion(int line, const char* unit, const char* condition)
{
    char text[512];
    std::snprintf(text, sizeof text, "Assert failure line %d, file 'libraries/LibComp/src/%s': %s\n\nMessage:\n", line,
                  unit, condition);
    throw mCodecAssertion(text);
}

} // namespace LibComp
