#pragma once
// The engine started once for the process, as a client starts it, for readers that reach the
// engine's services (the change manager, projects, the file data cache, node types). The fuzzer
// calls LLVMFuzzerInitialize before the first input.

#include <string>

#include "FuzzSupport.h"
#include "app/ZizuzaApp.h"

namespace fuzzSupport
{

inline void startEngine()
{
    std::string errorText;
    if (!zizuzaApp().start("fuzz", errorText))
    {
        std::fprintf(stderr, "fuzz: the engine did not start: %s\n", errorText.c_str());
        std::exit(1);
    }
    // The fuzzer ends the process with exit(): the engine stops before the node types' tables
    // go with the other statics.
    std::atexit([] { zizuzaApp().stop(); });
}

} // namespace fuzzSupport
