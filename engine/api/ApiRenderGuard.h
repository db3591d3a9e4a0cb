#pragma once
// The render engine interface's boundary: what an operation throws (allocation failures, mostly)
// ends as one error line and the operation's failure value, never in the client; and the
// interface's own lines, written while the log flag apiRender is on.

#include <exception>
#include <new>
#include <utility>

#include "base/Log.h"
#include "base/LogFlags.h"

namespace apiRenderGuard
{
template <typename... Values>
void logLine(const char* format, Values... values)
{
    if (LogFlags::apiRender != 0)
        Log::prefixed(LogFlags::apiRenderPrefix, format, values...);
}

inline void reportThrown(const char* operation) noexcept
{
    try
    {
        throw;
    }
    catch (const std::exception& error)
    {
        Log::error("ApiRenderEngine::%s failed: %s", operation, error.what());
    }
    catch (...)
    {
        Log::error("ApiRenderEngine::%s failed with an unknown exception", operation);
    }
}

// The work's result, or the fallback after the error line when it throws.
template <typename Result, typename Work>
Result guarded(const char* operation, Result fallback, Work&& work) noexcept
{
    try
    {
        return std::forward<Work>(work)();
    }
    catch (...)
    {
        reportThrown(operation);
    }
    return fallback;
}

template <typename Work>
void guardedVoid(const char* operation, Work&& work) noexcept
{
    try
    {
        std::forward<Work>(work)();
    }
    catch (...)
    {
        reportThrown(operation);
    }
}
} // namespace apiRenderGuard
