#pragma once
// A client's call into the render engine through the exported interface, held as a scope. The
// host's own threads call the engine while its message thread may stop the library (the user
// closes the host, or the process ends): the engine is not destroyed under a call in flight,
// and once the library has stopped, calls are refused instead of making a new engine while the
// process's data is being torn down.

#include <chrono>

class EngineClientCall
{
public:
    EngineClientCall();
    ~EngineClientCall();
    EngineClientCall(const EngineClientCall&) = delete;
    EngineClientCall& operator=(const EngineClientCall&) = delete;

    // False when the library has stopped or the engine is being destroyed: the call must not
    // touch the engine. A call made inside another of the same thread is admitted with it.
    bool admitted() const { return admittedCall; }

    // How long the library's stop and the engine's destruction wait for calls in flight.
    static constexpr std::chrono::seconds waitBound{10};

    // The library's stop closes the engine to clients and waits, at most the bound, for the other
    // threads' calls in flight to end (the calling thread's own does not count); true when none
    // is left. The start opens it again; calls made before any start are admitted.
    static bool close(std::chrono::milliseconds bound);
    static void open();

    // For the engine's destruction: refuses new calls and waits, as close does. Calls stay
    // refused until endDestruction.
    static bool beginDestruction(std::chrono::milliseconds bound);
    static void endDestruction();

private:
    bool admittedCall = false;
};
