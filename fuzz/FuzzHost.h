#pragma once
// The host stand-in's session for the process, for readers of the host's files and of the
// plug-in's files in the host's folders. It ends at exit before the host's own statics go.

#include "FuzzSupport.h"
#include "testing/HostSession.h"

namespace fuzzSupport
{

inline void startHostSession()
{
    static HostSession* session = nullptr;
    session = new HostSession();
    std::atexit([] { delete session; });
}

} // namespace fuzzSupport
