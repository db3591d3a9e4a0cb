#pragma once
// The render engine interface's boundary: what an operation throws (allocation failures, mostly)
// ends as one error line and the operation's failure value, never in the client; and the
// interface's own lines, written while the log flag apiRender is on. Calls that reach the engine
// are client calls (render/EngineClientCall.h): refused, with the failure value, once the library
// has stopped.

#include <exception>
#include <new>
#include <utility>

#include "base/Log.h"
#include "base/LogFlags.h"
#include "render/EngineClientCall.h"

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

template <typename Result>
Result refused(const char* operation, Result fallback) noexcept
{
    logLine("%s refused: the render engine is stopping or stopped", operation);
    return fallback;
}

// The work's result, or the fallback after the error line when it throws or is refused.
template <typename Result, typename Work>
Result guarded(const char* operation, Result fallback, Work&& work) noexcept
{
    try
    {
        const EngineClientCall call;
        if (!call.admitted())
            return refused(operation, fallback);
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
    guarded(operation, true, [&work] {
        std::forward<Work>(work)();
        return true;
    });
}

// For calls that reach only the notification handler, which outlives every stop: they run even
// after it, so that a client can still give back what it was lent.
template <typename Work>
void guardedHandlerCall(const char* operation, Work&& work) noexcept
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
