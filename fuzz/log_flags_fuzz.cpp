// The log flags file over arbitrary text, read as the log's start reads it beside the library.
#include "FuzzSupport.h"
#include "base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzzSupport::scratchFile("fuzz_log_flags.txt", bytes, size);
    Log::start("fuzz", fuzzSupport::scratchFolder().c_str());
    Log::stop();
    return 0;
}
