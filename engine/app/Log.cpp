#include "app/Log.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::recursive_mutex& logLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::vector<Log::Callback>& callbacks()
{
    static std::vector<Log::Callback> list;
    return list;
}

void deliver(const char* line)
{
    std::lock_guard<std::recursive_mutex> hold(logLock());
    for (Log::Callback callback : callbacks())
        callback(line);
}

void composeAndDeliver(const char* format, va_list args)
{
    char buffer[Log::lineBufferSize];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    deliver(buffer);
}

} // namespace

int Log::registerFlag(int*, int defaultValue, const char*, const char*, const char*, bool)
{
    return defaultValue;
}

void Log::info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    composeAndDeliver(format, args);
    va_end(args);
}

void Log::prefixed(const char*, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    composeAndDeliver(format, args);
    va_end(args);
}

void Log::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    composeAndDeliver(format, args);
    va_end(args);
}

void Log::warning(const char*, ...) {}
void Log::warningText(const juce::String&) {}

void Log::write(const char*, const juce::String& text) { deliver(text.toRawUTF8()); }
void Log::line(const char* prefix, const juce::String& text) { write(prefix, text); }
void Log::lineString(const char*, const std::string& text) { deliver(text.c_str()); }
void Log::infoText(const juce::String& text) { deliver(text.toRawUTF8()); }
void Log::errorText(const juce::String& text) { deliver(text.toRawUTF8()); }
void Log::errorString(const std::string& text) { deliver(text.c_str()); }

bool Log::addCallback(Callback callback)
{
    std::lock_guard<std::recursive_mutex> hold(logLock());
    auto& list = callbacks();
    if (callback == nullptr)
        return false;
    if (std::find(list.begin(), list.end(), callback) != list.end())
        return true;
    if (list.size() >= maxCallbacks)
        return false;
    list.push_back(callback);
    return true;
}

bool Log::removeCallback(Callback callback)
{
    std::lock_guard<std::recursive_mutex> hold(logLock());
    auto& list = callbacks();
    const auto end = std::remove(list.begin(), list.end(), callback);
    const bool found = end != list.end();
    list.erase(end, list.end());
    return found;
}

void reportError(const char* format, ...)
{
    char buffer[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    Log::error("%s", buffer);
}
