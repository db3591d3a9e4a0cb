#pragma once
// The engine's single log: every subsystem writes lines through it, and each composed line
// is handed to an ordered list of at most 16 callbacks (the library's own sinks among them).
// Log flags, named integer switches read from a text file beside the library at start,
// choose the sinks and the line layout (LogFlags.h).

#include <cstdarg>
#include <cstddef>
#include <string>

namespace juce { class String; }

class Log
{
public:
    using Callback = void (*)(const char* line);

    static constexpr int maxCallbacks = 16;
    static constexpr int lineBufferSize = 102400;

    // Registers a named integer switch; returns the default so that the registering file can
    // initialise its flag variable with the result. prefixText is the prefix as written in
    // the registering source, quotes included.
    static int registerFlag(int* variable, int defaultValue, const char* prefixText, const char* name,
                            const char* description, bool debugOnly);

    static void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void prefixed(const char* prefix, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

    static void write(const char* prefix, const juce::String& text);
    static void line(const char* prefix, const juce::String& text);
    static void lineString(const char* prefix, const std::string& text);
    static void infoText(const juce::String& text);
    static void errorText(const juce::String& text);
    static void errorString(const std::string& text);
    static void warningText(const juce::String& text);

    static bool addCallback(Callback callback);
    static bool removeCallback(Callback callback);

    // Reads "<baseName>_log_flags.txt" from directory, adds the sinks the flags ask for and
    // writes the start banner. A null baseName counts as empty.
    static void start(const char* baseName, const char* directory);
    // Writes the stop banner, drops every callback (clients register again after a restart)
    // and closes the log file.
    static void stop();

    // The memory log keeps the last `lines` lines (at least one) for the log window.
    static void setMemoryLogSize(unsigned lines);
    static void clearMemoryLog();
    static int memoryLogChangeCount();
    static juce::String memoryLogText();
    static void memoryLogTextAndCount(juce::String& text, int& changeCount);

    // The library's own sinks, entries of the same callback list as the clients' callbacks.
    static void memorySink(const char* line);
    static void stdoutSink(const char* line);
    static void debugConsoleSink(const char* line);
    static void fileSink(const char* line);

    // Writes any buffered log file bytes to disk; the flush timer calls it periodically.
    static void flushFile();

    class LogFlushTimer;
};

// Formats at most 999 characters and writes them as one error line.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A warning the user must see, written as a line with the prefix "WARNING" (Log::prefixed):
// what a scene names that cannot be read (a material file, a texture), what an import leaves out
// (archive objects of kinds the renderer has no form for) or renders otherwise than the scene
// asks. Log::warning itself stays silent, for the engine's inner diagnostics.
void reportWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a fixed buffer: a null format prints "(null)", a formatting error leaves the empty
// text, and a cut never ends inside a UTF-8 character.
void formatLineText(char* buffer, std::size_t size, const char* format, va_list args);
