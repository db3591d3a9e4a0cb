#include <cstdarg>

#include "api/zizuza.h"
#include "base/Log.h"

namespace Zizuza
{
namespace apiLogManagerDetail
{
constexpr size_t formatBufferSize = 10000;
} // namespace apiLogManagerDetail

bool ApiLogManager::registerLogCallbackProc(void (*proc)(const char* line))
{
    return Log::addCallback(proc);
}

bool ApiLogManager::unregisterLogCallbackProc(void (*proc)(const char* line))
{
    return Log::removeCallback(proc);
}

void ApiLogManager::log(const char* text)
{
    Log::info("%s", text != nullptr ? text : "(null)");
}

void ApiLogManager::logFmt(const char* format, ...)
{
    // The formatted text is written as an argument: what the client's arguments contain is
    // never read as a format again.
    char text[apiLogManagerDetail::formatBufferSize] = {};
    va_list args;
    va_start(args, format);
    formatLineText(text, sizeof text, format, args);
    va_end(args);
    Log::info("%s", text);
}
} // namespace Zizuza
