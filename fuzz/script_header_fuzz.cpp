// The header lines of a user's script file (name, description, version, shortcut) over
// arbitrary text, read from the text and from a stream as the script manager reads them.
#include <sstream>

#include "FuzzSupport.h"
#include "lua/LuaScriptInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string text = fuzzSupport::text(bytes, size);
    LuaScriptInfo fromText;
    parseScriptHeader(text, fromText);
    std::istringstream stream(text);
    LuaScriptInfo fromStream;
    parseScriptHeader(stream, fromStream);
    return 0;
}
