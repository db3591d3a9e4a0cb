#pragma once
// What the harnesses share: the input as text, a scratch folder of the process for readers that
// take a file, and the engine started once for readers that need its services. A harness stops
// the process (a crash to the fuzzer) when a reader breaks a promise its header makes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fuzzSupport
{

inline std::string text(const uint8_t* bytes, size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Ends the run as a crash the fuzzer keeps, naming the broken promise.
[[noreturn]] inline void broken(const char* promise)
{
    std::fprintf(stderr, "fuzz: %s\n", promise);
    std::abort();
}

inline void require(bool held, const char* promise)
{
    if (!held)
        broken(promise);
}

// A folder of this process under the temporary folder, removed when the process ends (the text
// is never freed, so that the removal at exit still has it).
inline const std::string& scratchFolder()
{
    static const std::string* const folder = [] {
        std::string pattern = "/tmp/zizuza-fuzz-XXXXXX";
        require(mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        const std::string* made = new std::string(pattern);
        std::atexit([] { std::system(("rm -rf '" + scratchFolder() + "'").c_str()); });
        return made;
    }();
    return *folder;
}

// Writes the input as the scratch folder's file of that name and returns its path.
inline std::string scratchFile(const std::string& name, const uint8_t* bytes, size_t size)
{
    const std::string path = scratchFolder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes),
                                                                   std::streamsize(size));
    return path;
}

} // namespace fuzzSupport
