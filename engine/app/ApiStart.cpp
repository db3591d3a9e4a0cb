// The library's start and stop: which thread becomes the engine's message thread, and the
// application start and stop run in it.
#include "api/zizuza.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/ZizuzaApp.h"
#include "base/Log.h"

namespace {

bool libraryStarted = false;
bool ownMessageThread = false;
std::thread messageThread;

std::string& libraryErrorText()
{
    static std::string text;
    return text;
}

// Lives on the starting thread's stack until the message thread has reported.
struct StartRecord
{
    bool result = false;
    std::string clientIdentifier;
    std::string* errorText = nullptr;
    std::condition_variable reportedCondition;
    std::mutex mutex;
    bool reported = false;
};

void apiMessageThreadMain(StartRecord* record)
{
    bool started = false;
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        started = zizuzaApp().start(record->clientIdentifier.c_str(), *record->errorText);
        record->result = started;
        record->reported = true;
        record->reportedCondition.notify_all();
    }
    if (started)
        if (juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating())
            messages->runDispatchLoop();
}

bool startInOwnThread(const char* clientIdentifier)
{
    StartRecord record;
    record.clientIdentifier = clientIdentifier != nullptr ? clientIdentifier : "";
    record.errorText = &libraryErrorText();
    std::unique_lock<std::mutex> lock(record.mutex);
    messageThread = std::thread(apiMessageThreadMain, &record);
    record.reportedCondition.wait(lock, [&record] { return record.reported; });
    if (!record.result)
        messageThread.join();
    return record.result;
}

} // namespace

namespace Zizuza {

bool apiMode_Shared_start(const char* clientIdentifier, bool startMessageThread, const char** errorText)
{
    std::string& text = libraryErrorText();
    text.clear();
    if (libraryStarted)
    {
        text = "Tried to start DLL more than once.";
        if (errorText != nullptr)
            *errorText = text.c_str();
        Log::error("Starting the Zizuza API twice is not allowed!");
        return false;
    }
    if (startMessageThread)
    {
        libraryStarted = startInOwnThread(clientIdentifier);
        ownMessageThread = libraryStarted;
    }
    else
        libraryStarted = zizuzaApp().start(clientIdentifier, text);
    if (errorText != nullptr)
        *errorText = text.c_str();
    return libraryStarted;
}

bool apiMode_Shared_isStarted()
{
    return libraryStarted;
}

void apiMode_Shared_exit()
{
    if (!libraryStarted)
    {
        Log::error("API that wasn't started can't be stopped!");
        return;
    }
    libraryStarted = false;
    if (ownMessageThread)
    {
        if (juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating())
            messages->stopDispatchLoop();
        messageThread.join();
        zizuzaApp().stop();
        ownMessageThread = false;
    }
    else
        zizuzaApp().stop();
}

// Scripts of scripted graphs from files run in the sandbox of their own state, so there is
// nothing left for a client to allow.
void apiMode_Shared_allowFileScripts(bool)
{
}

} // namespace Zizuza
