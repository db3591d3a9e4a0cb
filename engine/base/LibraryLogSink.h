#pragma once
// Carries the base library's log lines (package container, streams, compressor) into the
// engine's log. The base library queues its lines and never writes them anywhere itself, so
// without this sink its errors would vanish.

#include <string>

#include "LibUtil/src/mLogger.h"

class LibraryLogSink : public mLogSink
{
public:
    // Adds the sink to the base library's logger and starts its drain thread, once per process.
    static void install();
    // Delivers every queued line now, so that a caller's own line follows the library's cause.
    static void deliverQueued();

    void write(const char* line) override;

    // The message of a composed line "LEVEL:date time:unit:line:message\r\n", and its level.
    static std::string messageOf(const char* line, std::string& level);
};
