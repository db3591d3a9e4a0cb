#pragma once
// Work of the exported interface that must run on the engine's message thread: there it runs at
// once; from any other thread it is handed over and the caller waits for it, with the bound of
// the message thread call (a message thread that does not take the call within it gives the
// call up, and the work never runs). Without a running message manager nothing runs and the
// answer is false.

#include "base/MessageThreadCall.h"

namespace apiMessageThread
{
// The work's answer, or false when it did not run.
template <typename Work>
bool run(Work work)
{
    bool answer = false;
    const bool ran = messageThreadCall::call([&] { answer = work(); },
                                             messageThreadCall::WithoutMessageManager::refuse);
    return ran && answer;
}

// For the window calls, which answer nothing: an error line says why the window work did not
// run ("Can't <what>: ..."): the library is not running, or the message thread did not take the
// call in time.
void runWindowWork(const char* what, const std::function<void()>& work);
} // namespace apiMessageThread
