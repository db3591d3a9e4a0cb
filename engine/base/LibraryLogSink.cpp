/*
 * Receives the lines the base library queued, splits off their level and passes the message on to
 * the engine's log at that level. The drain thread does this at intervals, and deliverQueued does
 * it at once on the caller's thread.
 */
#include "base/LibraryLogSink.h"

#include <cstring>
#include <mutex>

#include "base/Log.h"

namespace libraryLogSinkDetail
{
// "YYYY-MM-DD hh:mm:ss.uuuuuu" of the composed line.
constexpr size_t timeStampLength = 26;
constexpr int drainIntervalMs = 100;
} // namespace libraryLogSinkDetail

void LibraryLogSink::install()
{
    static std::once_flag once;
    // Concurrent callers wait until the first has finished, and a second sink would deliver every
    // line twice.
    std::call_once(once, [] {
        mLogger* logger = mLogger::instance();
        logger->addSink(std::make_unique<LibraryLogSink>());
        logger->startDrainThread(libraryLogSinkDetail::drainIntervalMs);
    });
}

void LibraryLogSink::deliverQueued()
{
    install();
    mLogger::instance()->drain();
}

std::string LibraryLogSink::messageOf(const char* line, std::string& level)
{
    level.clear();
    if (line == nullptr)
        return std::string();
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t levelEnd = text.find(':');
    if (levelEnd == std::string::npos)
        return text;
    level = text.substr(0, levelEnd);
    // After the time stamp come the unit and the line number, each closed by ':'.
    size_t position = levelEnd + 1 + libraryLogSinkDetail::timeStampLength;
    // For "ERROR:" the position is 6 + 26 = 32, the colon that closes the time stamp. Three
    // searches then pass the stamp, the unit and the line number; later colons belong to the
    // message.
    for (int field = 0; field < 3 && position != std::string::npos; ++field)
    {
        position = text.find(':', position);
        if (position != std::string::npos)
            ++position;
    }
    if (position == std::string::npos || position > text.size())
        return text.substr(levelEnd + 1);
    return text.substr(position);
}

void LibraryLogSink::write(const char* line)
{
    std::string level;
    const std::string message = messageOf(line, level);
    // The message goes through "%s", so a percent sign in it is not read as a format.
    if (level == "ERROR")
        Log::error("%s", message.c_str());
    else if (level == "WARNING")
        reportWarning("%s", message.c_str());
    else
        Log::info("%s", message.c_str());
}
