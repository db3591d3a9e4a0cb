// The plug-in's ways of telling something: console lines, log lines that also reach the
// engine's log, lines filtered by the log-output mask, user messages, and the callback for the
// engine's own log lines.
#pragma once

#include <atomic>

#include "c4d.h"

// Bits of the log-output mask LOGOUT; 0 means always.
enum LogType : Int32 {
    LOGTYPE_ALWAYS = 0,
    LOGTYPE_ENVIRONMENT = 1,
    LOGTYPE_MATERIAL = 2,
    LOGTYPE_GEOMETRY_UPDATE = 4,
    LOGTYPE_MOTION = 16,
};
constexpr Int32 LOGOUT_ALL = 65535;

// Read by every thread that logs; set by the settings and cleared by the controller.
extern std::atomic<Int32> LOGOUT;
// The debug lines are written only while every kind is logged.
inline bool logsEverything() { return LOGOUT.load() == LOGOUT_ALL; }
// Held while a thread appends to or empties the controller's status lines.
extern std::atomic_flag lockMessages;

// printf into at most 1023 characters, one console line.
void GePrintF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A console line; once the engine is initialised, also a line of the engine's log.
void info(const String& text);
// As info(text) when kind is 0 or shares a bit with LOGOUT, then "Zizuza:" + text in the
// status bar; else nothing.
void info(LogType kind, const String& text);
// The status bar and the controller's status lines (a console line too when LOGOUT is all).
void userMsg(const String& text);

// The engine's log callback: a console line per engine line and, until the user declines,
// a question. It runs inside the engine's log lock on any thread, so the question is handed
// to the main thread with the core message MSG_ZIZUZA_ENGINE_ERROR_QUESTION. The plug-in's own
// lines, which info writes into the engine's log, come back through it too: they are no engine
// error and are left alone (info put them on the console already).
void zizuzaErrorLogMessage(const char* line);
// Main thread, on that core message: asks the queued questions, one per engine line, until
// the user answers yes; from then on engine lines only reach the console.
void askEngineErrorQuestions();
// At load: the question is asked again until the user declines it anew.
void resetEngineErrorQuestions();
