/*
 * Composes each log line in a bounded buffer, turns it into valid UTF-8 and hands it to the
 * registered callbacks. The built-in outputs, such as the file and the memory log, are callbacks
 * too, so every line takes one path: a public entry, composeFormatted or composeText, deliver,
 * deliverValid, then the sinks. One recursive lock guards the callback list and the file, a second
 * one the memory ring; where both are held, the log lock is taken first. start reads the flags
 * file before it picks sinks by flag, and stop removes all callbacks before it closes the file.
 */
#include "base/Log.h"

#include "base/FileName.h"
#include "base/LibraryLogSink.h"
#include "base/LibraryPath.h"
#include "base/LogFlags.h"
#include "base/Utf8Text.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <vector>

// The file stream buffers 65536 bytes, so without this or a forced flush a quiet program's last
// lines could stay off the disk for long.
class Log::LogFlushTimer : public juce::Timer
{
public:
    void timerCallback() override { Log::flushFile(); }
};

// Routes the toolkit's own log messages into our lines.
class JuceLog : public juce::Logger
{
public:
    void logMessage(const juce::String& message) override { Log::write(LogFlags::juceLinePrefix, message); }
};

namespace logDetail {

// The ten characters of prefix text plus ": ". writeLineHead adds this width without measuring, so
// the two constants must change together.
constexpr int prefixColumnWidth = 12;
constexpr int prefixTextWidth = 10;
constexpr int fileBufferSize = 65536;
constexpr const char* errorPrefix = "ERROR";
constexpr const char* warningPrefix = "WARNING";

struct FlagRecord
{
    // Belongs to whoever registered the flag; setFlag writes through it and dumpFlags reads it, so
    // it must stay valid as long as the table is used.
    int* variable = nullptr;
    std::string prefixText;
    std::string description;
    bool debugOnly = false;
};

// Ordered by name: the flags dump lists them so.
std::map<std::string, FlagRecord>& flagTable()
{
    // Built at first use, so that flags can register during the static initialization of other
    // units.
    static std::map<std::string, FlagRecord> table;
    return table;
}

struct LogState
{
    // Recursive because start and stop write lines, and thereby enter deliverValid, while they
    // hold it.
    std::recursive_mutex lock;
    std::vector<Log::Callback> callbacks;
    std::string baseName;
    std::unique_ptr<juce::FileOutputStream> file;
    // Set at the first failed open, so that later lines do not each try the disk again.
    bool fileFailed = false;
    int forceFlushCountdown = 0;
    std::unique_ptr<Log::LogFlushTimer> flushTimer;
};

// Lines may be written by any static destructor, so the log state outlives them all.
LogState& state()
{
    static LogState* const instance = new LogState;
    return *instance;
}

struct MemoryLog
{
    std::recursive_mutex lock;
    std::vector<juce::String> lines;
    // Until `capacity` lines are held, ringStart stays 0 and lines are appended; after that
    // ringStart is the index of the oldest line, the next to be overwritten.
    size_t capacity = 1;
    size_t ringStart = 0;
    size_t gMemLogBufferSize = 0; // characters of all held lines
    // Atomic so that memoryLogChangeCount can read it without the lock.
    std::atomic<int> changeCount{0};
};

MemoryLog& memoryLog()
{
    static MemoryLog* const instance = new MemoryLog;
    return *instance;
}

JuceLog& juceLog()
{
    static JuceLog* const instance = new JuceLog;
    return *instance;
}

// Cuts a trailing partial UTF-8 sequence so that a cut line stays valid text.
size_t completeUtf8Length(const char* text, size_t length)
{
    // Steps back over continuation bytes to the byte that should lead the last character. For E2
    // 82 cut from a three-byte character, the lead E2 expects 3 bytes and 2 are present, so the
    // cut moves to before E2.
    size_t start = length;
    while (start > 0 && length - start < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    // Empty text, or continuation bytes with no lead in front: there is no character to complete,
    // so the length stands.
    if (start == 0)
        return length;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    size_t expected = 1;
    if ((lead & 0xE0) == 0xC0)
        expected = 2;
    else if ((lead & 0xF0) == 0xE0)
        expected = 3;
    else if ((lead & 0xF8) == 0xF0)
        expected = 4;
    const size_t present = length - (start - 1);
    return present < expected ? start - 1 : length;
}

// Time stamp and prefix column as the flags ask; returns the number of bytes written.
size_t writeLineHead(char* buffer, const char* prefix)
{
    size_t length = 0;
    if (LogFlags::logTime != 0)
    {
        // Time of day in UTC, unlike localDateAndTime: 3723004 ms after midnight prints as
        // [01:02:03.004].
        const auto msOfDay = static_cast<long long>(juce::Time::currentTimeMillis() % 86400000);
        length += static_cast<size_t>(std::snprintf(buffer, 32, "[%02d:%02d:%02d.%03d] ", int(msOfDay / 3600000),
                                                    int(msOfDay / 60000 % 60), int(msOfDay / 1000 % 60),
                                                    int(msOfDay % 1000)));
    }
    if (LogFlags::logPrefix != 0)
    {
        // "ERROR" becomes "ERROR     : ", and a missing prefix becomes twelve blanks, so the
        // message text lines up either way. The memset writes no terminator, hence the one set
        // below.
        if (prefix == nullptr || *prefix == '\0')
            std::memset(buffer + length, ' ', prefixColumnWidth);
        else
            std::snprintf(buffer + length, prefixColumnWidth + 1, "%-*.*s: ", prefixTextWidth, prefixTextWidth, prefix);
        length += prefixColumnWidth;
        buffer[length] = '\0';
    }
    return length;
}

bool isRegistered(const std::vector<Log::Callback>& callbacks, Log::Callback callback)
{
    return std::find(callbacks.begin(), callbacks.end(), callback) != callbacks.end();
}

// A sink that fails (a client's callback that throws, a line the memory log cannot hold) loses
// that line alone; the writer and the other sinks go on. Reporting it would only feed the log.
void callSafely(Log::Callback callback, const char* line)
{
    try
    {
        callback(line);
    }
    catch (...)
    {
    }
}

void deliverValid(const char* line)
{
    LogState& log = state();
    // Held while the callbacks run, so lines from several threads reach the sinks one after
    // another and a slow callback delays every writer.
    std::lock_guard<std::recursive_mutex> hold(log.lock);
    // A callback may remove callbacks while the line is delivered: walk a copy, skip the removed.
    std::array<Log::Callback, Log::maxCallbacks> snapshot{};
    // addCallback refuses more than maxCallbacks, so the array has room for every registered one.
    const size_t count = std::min(log.callbacks.size(), snapshot.size());
    std::copy_n(log.callbacks.begin(), count, snapshot.begin());
    for (size_t i = 0; i < count; ++i)
        if (isRegistered(log.callbacks, snapshot[i]))
            callSafely(snapshot[i], line);
}

// The one entry of every line: sinks and clients get valid UTF-8 whatever bytes a writer quoted
// (names from files, packages and archives are often Latin-1, or damaged). Bad bytes read as
// their Latin-1 characters; a repaired line keeps the line bound.
void deliver(const char* line)
{
    const size_t length = std::strlen(line);
    if (isValidUtf8(reinterpret_cast<const unsigned char*>(line), length))
    {
        deliverValid(line);
        return;
    }
    std::string repaired = toValidUtf8(reinterpret_cast<const unsigned char*>(line), length);
    // Repair can lengthen a line: the single byte E9 becomes C3 A9. Only a line that fitted the
    // buffer before is cut back; one that was already longer passes whole.
    if (length < size_t(Log::lineBufferSize) && repaired.size() >= size_t(Log::lineBufferSize))
        repaired = utf8Prefix(repaired, Log::lineBufferSize - 1);
    deliverValid(repaired.c_str());
}

void composeFormatted(const char* prefix, const char* format, va_list args)
{
    char buffer[Log::lineBufferSize];
    const size_t head = writeLineHead(buffer, prefix);
    // The text goes straight behind the head and gets only the room that is left, so a longer head
    // shortens the message and never overruns the buffer.
    formatLineText(buffer + head, sizeof(buffer) - head, format, args);
    deliver(buffer);
}

void composeText(const char* prefix, const char* text, size_t length)
{
    // With no head to add, the caller's text is delivered uncopied and at any length, so it must
    // end in a null byte.
    if (LogFlags::logTime == 0 && LogFlags::logPrefix == 0)
    {
        deliver(text);
        return;
    }
    char buffer[Log::lineBufferSize];
    const size_t head = writeLineHead(buffer, prefix);
    // One byte is kept back for the terminator.
    size_t kept = std::min(length, sizeof(buffer) - head - 1);
    if (kept < length)
        kept = completeUtf8Length(text, kept);
    std::memcpy(buffer + head, text, kept);
    buffer[head + kept] = '\0';
    deliver(buffer);
}

void composeJuceText(const char* prefix, const juce::String& text)
{
    composeText(prefix, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void writeEmptyLine() { Log::info("%s", ""); }

std::string localDateAndTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Writes into the caller's struct, so threads do not share one result.
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof(text), "%d.%m.%y %H:%M:%S", &local);
    return text;
}

// "-" alone gives 0; values beyond int saturate.
int parseFlagValue(const juce::String& token)
{
    const char* c = token.toRawUTF8();
    const bool negative = *c == '-';
    if (negative)
        ++c;
    long long value = 0;
    // Held at INT_MAX + 1 rather than INT_MAX so that INT_MIN can still be reached: "-99999999999"
    // stops at 2147483648 and is then negated. The bound also keeps value * 10 far from overflow.
    // Parsing ends at the first character that is not a digit.
    for (; *c >= '0' && *c <= '9'; ++c)
        value = std::min<long long>(value * 10 + (*c - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void setFlag(const juce::String& name, int value)
{
    // Names that were never registered are skipped without a message.
    const auto found = flagTable().find(name.toStdString());
    if (found != flagTable().end())
        *found->second.variable = value;
}

void applyFlagsText(const juce::String& text)
{
    juce::StringArray tokens;
    // With '=' turned into a blank, "first=3", "first = 3" and "first 3" read the same. "first=3
    // second" sets first to 3 and second, which has no number behind it, to 1.
    tokens.addTokens(text.replaceCharacter('=', ' '), " \t\n\r", "\"");
    tokens.removeEmptyStrings();
    for (int i = 0; i < tokens.size(); ++i)
    {
        const bool valueFollows = i + 1 < tokens.size() && tokens[i + 1].containsOnly("-0123456789");
        setFlag(tokens[i], valueFollows ? parseFlagValue(tokens[i + 1]) : 1);
        // Steps over the value, which would otherwise be looked up as a flag name.
        if (valueFollows)
            ++i;
    }
}

void readFlagsFile(const FileName& path)
{
    // The flags file is optional; without it the flags keep their values.
    if (!path.existsAsFile())
        return;
    try
    {
        applyFlagsText(path.toJuceFile().loadFileAsString());
    }
    catch (const std::bad_alloc&)
    {
        reportError("Log flags file '%s' could not be read: out of memory.", path.toString().c_str());
    }
}

void dumpFlags()
{
    writeEmptyLine();
    Log::info("Flag                      Type    Value      Prefix     Description");
    Log::info("------------------------- ------- ---------- ---------- "
              "--------------------------------------------------------------------------------");
    // Values are read through the pointers, so the dump shows what the flags file has changed.
    for (const auto& [name, flag] : flagTable())
        Log::info("%-25s %-7s %-10d %-10s %s", name.c_str(), flag.debugOnly ? "debug" : "release", *flag.variable,
                  flag.prefixText.c_str(), flag.description.c_str());
}

// Opens the log file beside the library on the first line; false when no file can be written.
bool openLogFile(LogState& log)
{
    const FileName directory = libraryDirectory();
    if (!directory.isAbsolute()) // reporting here would log into this very sink
        return false;
    const juce::File file = FileName(directory, FileName(log.baseName + "_log.txt")).toJuceFile();
    // A FileOutputStream writes at the end of an existing file, so a fresh log needs the old file
    // removed first.
    if (file.exists() && LogFlags::logAppendToFile == 0)
        file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file, fileBufferSize);
    if (!stream->openedOk())
        return false;
    // Stored only once it is open: a non-null file is always one that can take lines.
    log.file = std::move(stream);
    log.forceFlushCountdown = LogFlags::logForceFlush;
    return true;
}

} // namespace logDetail

// Returns the default so that a flag's variable can be initialized by its own registration; the
// variable is not written here. A name registered again replaces its earlier record, and a null
// variable or name records nothing.
int Log::registerFlag(int* variable, int defaultValue, const char* prefixText, const char* name,
                      const char* description, bool debugOnly)
{
    if (variable == nullptr || name == nullptr)
        return defaultValue;
    logDetail::FlagRecord& record = logDetail::flagTable()[name];
    record.variable = variable;
    record.prefixText = prefixText != nullptr ? prefixText : "";
    record.description = description != nullptr ? description : "";
    record.debugOnly = debugOnly;
    return defaultValue;
}

void Log::info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logDetail::composeFormatted(nullptr, format, args);
    va_end(args);
}

void Log::prefixed(const char* prefix, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logDetail::composeFormatted(prefix, format, args);
    va_end(args);
}

void Log::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logDetail::composeFormatted(logDetail::errorPrefix, format, args);
    va_end(args);
}

// Both discard their text; a warning that must reach the sinks goes through reportWarning.
void Log::warning(const char*, ...) {}
void Log::warningText(const juce::String&) {}

void Log::write(const char* prefix, const juce::String& text) { logDetail::composeJuceText(prefix, text); }
void Log::line(const char* prefix, const juce::String& text) { write(prefix, text); }
void Log::lineString(const char* prefix, const std::string& text)
{
    // Measured to the first null byte, not by size(), so a string with a null inside ends at the
    // same place whether composeText copies it or passes it on.
    logDetail::composeText(prefix, text.c_str(), std::strlen(text.c_str()));
}
void Log::infoText(const juce::String& text) { logDetail::composeJuceText(nullptr, text); }
void Log::errorText(const juce::String& text) { logDetail::composeJuceText(logDetail::errorPrefix, text); }
void Log::errorString(const std::string& text)
{
    logDetail::composeText(logDetail::errorPrefix, text.c_str(), std::strlen(text.c_str()));
}

bool Log::addCallback(Callback callback)
{
    logDetail::LogState& log = logDetail::state();
    std::lock_guard<std::recursive_mutex> hold(log.lock);
    if (callback == nullptr)
        return false;
    // Registering twice succeeds but adds nothing, so each line reaches a callback once and a
    // single removal is enough.
    if (logDetail::isRegistered(log.callbacks, callback))
        return true;
    // deliverValid copies the list into an array of this size.
    if (log.callbacks.size() >= maxCallbacks)
        return false;
    log.callbacks.push_back(callback);
    return true;
}

// May be called from inside a callback; deliverValid then skips the removed one for the rest of
// that line. False means it was not registered.
bool Log::removeCallback(Callback callback)
{
    logDetail::LogState& log = logDetail::state();
    std::lock_guard<std::recursive_mutex> hold(log.lock);
    const auto end = std::remove(log.callbacks.begin(), log.callbacks.end(), callback);
    const bool found = end != log.callbacks.end();
    log.callbacks.erase(end, log.callbacks.end());
    return found;
}

void Log::start(const char* baseName, const char* directory)
{
    logDetail::LogState& log = logDetail::state();
    // Held to the end, so lines from other threads wait until the flags are read and the sinks are
    // in place.
    std::lock_guard<std::recursive_mutex> hold(log.lock);
    log.baseName = baseName != nullptr ? baseName : "";
    // Comes before the tests below, because the file may change the very flags that choose the
    // sinks.
    if (!logDetail::flagTable().empty())
        logDetail::readFlagsFile(FileName(FileName(directory), FileName(log.baseName + "_log_flags.txt")));

    if (LogFlags::logToStdout != 0)
        addCallback(stdoutSink);
    if (LogFlags::logToDebugConsole != 0)
        addCallback(debugConsoleSink);
    if (LogFlags::logToFile != 0)
    {
        addCallback(fileSink);
        // Without a message thread the timer could never fire, and the toolkit's shared timer
        // thread, once created without one, would stay idle for every later timer of the process.
        if (LogFlags::logFlushTime > 0 && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            log.flushTimer = std::make_unique<LogFlushTimer>();
            log.flushTimer->startTimer(LogFlags::logFlushTime);
        }
    }
    if (LogFlags::logJuce != 0)
        juce::Logger::setCurrentLogger(&logDetail::juceLog());
    // Installed after the sinks, so that the library's forwarded lines find them registered.
    LibraryLogSink::install();

    // With file logging on, this is the line that makes fileSink open the file.
    info("Started logging on %s", logDetail::localDateAndTime().c_str());
    if (LogFlags::logFlags != 0)
        logDetail::dumpFlags();
    logDetail::writeEmptyLine();
}

void Log::stop()
{
    logDetail::LogState& log = logDetail::state();
    std::lock_guard<std::recursive_mutex> hold(log.lock);
    // The closing lines are written while the sinks are still registered.
    logDetail::writeEmptyLine();
    info("Stopped logging on %s", logDetail::localDateAndTime().c_str());
    logDetail::writeEmptyLine();
    log.flushTimer.reset();
    // Must precede the closing of the file, as fileSink would open it again for the next line.
    // Client callbacks and the memory sink go too and have to be added again for a later start.
    log.callbacks.clear();
    if (log.file != nullptr)
        log.file->flush();
    log.file.reset();
}

void Log::setMemoryLogSize(unsigned lines)
{
    {
        // The block ends before addCallback runs. A writer takes the log lock and then this one;
        // taking them the other way round could deadlock.
        logDetail::MemoryLog& memory = logDetail::memoryLog();
        std::lock_guard<std::recursive_mutex> hold(memory.lock);
        memory.lines.clear();
        // At least one line, since memorySink overwrites the line at ringStart and divides by the
        // capacity.
        memory.capacity = std::max(lines, 1u);
        memory.ringStart = 0;
        memory.gMemLogBufferSize = 0;
        ++memory.changeCount;
    }
    // Never hold the memory-log lock while taking the log lock.
    addCallback(memorySink);
}

void Log::clearMemoryLog()
{
    logDetail::MemoryLog& memory = logDetail::memoryLog();
    std::lock_guard<std::recursive_mutex> hold(memory.lock);
    memory.lines.clear();
    memory.ringStart = 0;
    memory.gMemLogBufferSize = 0;
    // Clearing counts as a change, so a viewer that compares counts notices the emptied log.
    ++memory.changeCount;
}

int Log::memoryLogChangeCount() { return logDetail::memoryLog().changeCount.load(); }

juce::String Log::memoryLogText()
{
    juce::String text;
    int changeCount = 0;
    memoryLogTextAndCount(text, changeCount);
    return text;
}

void Log::memoryLogTextAndCount(juce::String& text, int& changeCount)
{
    logDetail::MemoryLog& memory = logDetail::memoryLog();
    bool consistent = true;
    {
        std::lock_guard<std::recursive_mutex> hold(memory.lock);
        // Read under the same lock as the lines, so the count belongs to exactly this text and a
        // caller can compare it later to see whether anything is new.
        changeCount = memory.changeCount.load();
        text = juce::String();
        const size_t lineCount = memory.lines.size();
        if (lineCount > 0)
        {
            // The characters plus one separator between neighbours: "ab", "c" and "def" give 6 + 2
            // = 8. This counts characters while `joined` holds bytes, so for text beyond ASCII the
            // reserve is only a starting size.
            const size_t expectedLength = lineCount + memory.gMemLogBufferSize - 1;
            // Joined as bytes: each append to a toolkit string measures the whole string again,
            // which made a full buffer cost the log window's refresh quadratic time.
            std::string joined;
            joined.reserve(expectedLength + 1);
            for (size_t i = 0; i < lineCount; ++i)
            {
                const juce::String& line = memory.lines[(i + memory.ringStart) % lineCount];
                if (i > 0)
                    joined += '\n';
                joined.append(line.toRawUTF8(), line.getNumBytesAsUTF8());
            }
            text = juce::String::fromUTF8(joined.data(), int(joined.size()));
            consistent = static_cast<size_t>(text.length()) == expectedLength;
        }
    }
    // Reported outside the memory-log lock: the report itself reaches the memory sink.
    if (!consistent)
        reportError("gMemLogBufferSize has wrong value.");
}

void Log::memorySink(const char* line)
{
    logDetail::MemoryLog& memory = logDetail::memoryLog();
    std::lock_guard<std::recursive_mutex> hold(memory.lock);
    ++memory.changeCount;
    // Converted before the ring is touched, so a failed allocation here leaves the lines and their
    // total in step.
    juce::String text = utf8ToJuceString(line);
    const auto length = static_cast<size_t>(text.length());
    if (memory.lines.size() < memory.capacity)
    {
        memory.lines.push_back(std::move(text));
        memory.gMemLogBufferSize += length;
        return;
    }
    juce::String& oldest = memory.lines[memory.ringStart];
    // The oldest line's length must be subtracted before the move below replaces it.
    memory.gMemLogBufferSize = memory.gMemLogBufferSize - static_cast<size_t>(oldest.length()) + length;
    oldest = std::move(text);
    memory.ringStart = (memory.ringStart + 1) % memory.capacity;
}

void Log::stdoutSink(const char* line)
{
    // The value 2 selects the error stream, any other the standard output.
    std::FILE* stream = LogFlags::logToStdout == 2 ? stderr : stdout;
    std::fputs(line, stream);
    std::fputc('\n', stream);
}

// Can be registered like the other sinks, but writes nothing.
void Log::debugConsoleSink(const char*) {}

void Log::fileSink(const char* line)
{
    logDetail::LogState& log = logDetail::state();
    std::lock_guard<std::recursive_mutex> hold(log.lock);
    if (log.fileFailed)
        return;
    // Opened by the first line to arrive, so a run that logs nothing to the file leaves an
    // existing one untouched.
    if (log.file == nullptr && !logDetail::openLogFile(log))
    {
        log.fileFailed = true;
        return;
    }
    log.file->write(line, std::strlen(line));
    log.file->writeByte('\n');
    // Counts lines down to a flush: with logForceFlush at 3 the countdown goes 3, 2, 1 and every
    // third line flushes; at 1 each line does.
    if (LogFlags::logForceFlush != 0 && log.forceFlushCountdown-- <= 1)
    {
        log.file->flush();
        log.forceFlushCountdown = LogFlags::logForceFlush;
    }
}

void Log::flushFile()
{
    logDetail::LogState& log = logDetail::state();
    std::lock_guard<std::recursive_mutex> hold(log.lock);
    // Null before the first line and after stop, when a flush has nothing to do.
    if (log.file != nullptr)
        log.file->flush();
}

void reportError(const char* format, ...)
{
    char buffer[1000];
    va_list args;
    va_start(args, format);
    formatLineText(buffer, sizeof(buffer), format, args);
    va_end(args);
    // The text is already formatted, so it goes through "%s"; a percent sign that came from an
    // argument would otherwise be read as a new format. The buffer limits the message to 999 bytes
    // before the line head is added.
    Log::error("%s", buffer);
}

void reportWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logDetail::composeFormatted(logDetail::warningPrefix, format, args);
    va_end(args);
}

void formatLineText(char* buffer, std::size_t size, const char* format, va_list args)
{
    // Not even the terminator would fit.
    if (size == 0)
        return;
    // vsnprintf returns the length the whole text needs, so a result of `size` or more means it
    // was cut. With size 8 and ten bytes of text, 7 are kept, or fewer where the cut splits a
    // character. A negative result, a formatting error, leaves an empty line.
    const int written = std::vsnprintf(buffer, size, format != nullptr ? format : "(null)", args);
    if (written < 0)
        buffer[0] = '\0';
    else if (static_cast<std::size_t>(written) >= size)
        buffer[logDetail::completeUtf8Length(buffer, size - 1)] = '\0';
}
