// The library's start and stop: which thread becomes the engine's message thread, and the
// application start and stop run in it.
#include "api/zizuza.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

#include "api/ApiRenderCallbackHandler.h"
#include "app/ZizuzaApp.h"
#include "base/Log.h"
#include "base/ProcessExit.h"

namespace {

// Read by apiMode_Shared_isStarted on any thread.
std::atomic<bool> libraryStarted{false};
bool ownMessageThread = false;
std::thread messageThread;
std::atomic<bool> messageLoopEnded{false};

// The toolkit's dispatch loop on Linux can miss the quit: when a loop nested inside a message
// (a modal loop, a wait that runs the message loop) handles the quit message and its last round
// found nothing, the outer loop is left waiting for an event that never comes, and once the quit
// is posted no other message may be posted. The stopping thread sends this descriptor of our
// own until the message thread has left its loop.
class MessageThreadWaker
{
public:
    // On the message thread, once the toolkit's run loop exists.
    void listen()
    {
        const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd >= 0)
            juce::LinuxEventLoop::registerFdCallback(fd, [](int ready) {
                eventfd_t count = 0;
                eventfd_read(ready, &count);
            });
        descriptor.store(fd, std::memory_order_release);
    }
    // On the message thread, after its loop.
    void stopListening() const
    {
        const int fd = descriptor.load(std::memory_order_acquire);
        if (fd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback(fd);
    }
    // From the stopping thread, which may come before the message thread has listened: the
    // descriptor is published once it is ready.
    void wake() const
    {
        const int fd = descriptor.load(std::memory_order_acquire);
        if (fd >= 0)
            eventfd_write(fd, 1);
    }
    // Once the message thread has ended.
    void close()
    {
        const int fd = descriptor.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::atomic<int> descriptor {-1};
};

MessageThreadWaker messageThreadWaker;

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
        {
            messageThreadWaker.listen();
            messages->runDispatchLoop();
            messageThreadWaker.stopListening();
        }
    messageLoopEnded.store(true);
}

bool startInOwnThread(const char* clientIdentifier)
{
    StartRecord record;
    record.clientIdentifier = clientIdentifier != nullptr ? clientIdentifier : "";
    record.errorText = &libraryErrorText();
    std::unique_lock<std::mutex> lock(record.mutex);
    messageLoopEnded.store(false);
    messageThread = std::thread(apiMessageThreadMain, &record);
    record.reportedCondition.wait(lock, [&record] { return record.reported; });
    if (!record.result)
        messageThread.join();
    return record.result;
}

// A process that ends while the library runs (its client returned from main without
// apiMode_Shared_exit, or exit() was called on another thread) would take the library's static
// data down under its running threads: the library stops first. The render notification handler
// is built before the stop is registered, so that it is still there when the stop detaches it.
void stopAtProcessExit()
{
    if (!libraryStarted)
        return;
    Log::error("The process ends without apiMode_Shared_exit: stopping the library first");
    if (ownMessageThread && messageThread.get_id() == std::this_thread::get_id())
    {
        // exit() was called on the message thread itself, which cannot wait for its own end: the
        // application stops here, and the thread ends with the process.
        libraryStarted = false;
        ownMessageThread = false;
        zizuzaApp().stop();
        messageThread.detach();
        return;
    }
    Zizuza::apiMode_Shared_exit();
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
    if (libraryStarted)
    {
        ApiRenderCallbackHandler::instance();
        // The toolkit keeps the registry of its threads in a static made on first use. Made after
        // the stop is registered (when the first toolkit thread starts with the render), it would
        // be destroyed before the stop, and a toolkit thread that starts or ends during the stop
        // (its timer thread, which the stop deletes) would read freed memory.
        juce::Thread::getCurrentThread();
        processExit::setStop(stopAtProcessExit);
    }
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
        while (!messageLoopEnded.load())
        {
            messageThreadWaker.wake();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        messageThread.join();
        messageThreadWaker.close();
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
