#pragma once
// The engine's single log: every subsystem writes lines through it, and each composed line
// is handed to an ordered list of at most 16 callbacks (the library's own sinks among them).

#include <string>

namespace juce { class String; }

class Log
{
public:
    using Callback = void (*)(const char* line);

    static constexpr int maxCallbacks = 16;
    static constexpr int lineBufferSize = 102400;

    // Registers a named integer switch; returns the default so that the registering file can
    // initialise its flag variable with the result.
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
};

// Formats at most 999 characters and writes them as one error line.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
