// A client of the engine library: starts its base services and reports what it did.
#include "app/Log.h"

#include <cstdio>

namespace {
void printLine(const char* line) { std::printf("%s\n", line); }
} // namespace

int main()
{
    Log::addCallback(printLine);
    Log::info("zizuza example client: log callback registered");
    Log::removeCallback(printLine);
    return 0;
}
