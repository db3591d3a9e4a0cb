#include "Logging.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

#include "CoreMessages.h"
#include "api/zizuza.h"
#include "core/LiveState.h"

std::atomic<Int32> LOGOUT {0};
std::atomic_flag lockMessages = ATOMIC_FLAG_INIT;

namespace {

// A storm of engine lines must not pile up questions without end: beyond this many unasked
// ones, further lines reach the console only.
constexpr size_t kMaxPendingQuestions = 32;

struct EngineQuestions
{
    std::mutex mutex;
    std::deque<String> pending;
    std::atomic<bool> disablePopup {false};
};

EngineQuestions& engineQuestions()
{
    static EngineQuestions questions;
    return questions;
}

// Set while this thread writes one of the plug-in's own lines into the engine's log: the engine
// hands it straight back to zizuzaErrorLogMessage on the same thread, and it is no engine error.
thread_local bool writingOwnLine = false;

struct OwnLine
{
    OwnLine() { writingOwnLine = true; }
    ~OwnLine() { writingOwnLine = false; }
    OwnLine(const OwnLine&) = delete;
    OwnLine& operator=(const OwnLine&) = delete;
};

} // namespace

void GePrintF(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    GePrint(String(buffer));
}

void info(const String& text)
{
    GePrint(text);
    if (liveState() == nullptr || liveState()->getStatus() == RENDERSTATUS_NOT_INITIALISED)
        return;
    char* utf8 = text.GetCStringCopy(STRINGENCODING_UTF8);
    {
        OwnLine own;
        Zizuza::ApiLogManager::log(utf8);
    }
    DeleteMem(utf8);
}

void info(LogType kind, const String& text)
{
    if (kind != LOGTYPE_ALWAYS && (Int32(kind) & LOGOUT.load()) == 0)
        return;
    info(text);
    StatusSetText(String("Zizuza:") + text);
}

void userMsg(const String& text)
{
    while (lockMessages.test_and_set(std::memory_order_acquire))
        GeSleep(1);
    if (LOGOUT.load() == LOGOUT_ALL)
        GePrint(text);
    StatusSetText(String("Zizuza:") + text);
    if (liveState() != nullptr)
        liveState()->statusLines.push_back(text);
    lockMessages.clear(std::memory_order_release);
}

void zizuzaErrorLogMessage(const char* line)
{
    // The plug-in's own line: already on the console, and no error of the engine's.
    if (writingOwnLine)
        return;
    const String text = String("ZIZUZA API ERROR:") + String(line != nullptr ? line : "(null)");
    // Never back into the engine's log: it would hand the line to this callback again.
    GePrint(text);
    EngineQuestions& questions = engineQuestions();
    if (questions.disablePopup.load())
        return;
    {
        std::lock_guard<std::mutex> lock(questions.mutex);
        if (questions.pending.size() >= kMaxPendingQuestions)
            return;
        questions.pending.push_back(text);
    }
    SpecialEventAdd(MSG_ZIZUZA_ENGINE_ERROR_QUESTION);
}

void askEngineErrorQuestions()
{
    EngineQuestions& questions = engineQuestions();
    for (;;)
    {
        String text;
        {
            std::lock_guard<std::mutex> lock(questions.mutex);
            if (questions.disablePopup.load())
                questions.pending.clear();
            if (questions.pending.empty())
                return;
            text = questions.pending.front();
            questions.pending.pop_front();
        }
        if (QuestionDialog(text + String("\n") + String("Disable error message?")))
            questions.disablePopup.store(true);
    }
}

void resetEngineErrorQuestions()
{
    EngineQuestions& questions = engineQuestions();
    std::lock_guard<std::mutex> lock(questions.mutex);
    questions.pending.clear();
    questions.disablePopup.store(false);
}
