// One fuzz target's harness (fuzz/<reader>_fuzz.cpp, linked beside this file) over the inputs
// kept for it, in the ordinary test builds where libFuzzer is not: the seeds and the crashers the
// fuzzer found, which a fixed reader must read or refuse without breaking the harness's promises
// (a broken promise aborts the binary, as it ends a fuzz run) and, on the sanitizer road, without
// a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);
// Only the harnesses whose reader needs the engine or the host started define it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace
{

// The target's committed inputs, or the folder ZIZUZA_FUZZ_REPLAY_INPUTS names in the environment
// (a fuzz run's grown corpus or its crashers, replayed on the ordinary builds' sanitizers).
std::string inputFolder()
{
    const char* chosen = std::getenv("ZIZUZA_FUZZ_REPLAY_INPUTS");
    return chosen != nullptr && *chosen != '\0' ? chosen : ZIZUZA_FUZZ_REPLAY_INPUTS;
}

std::vector<std::filesystem::path> keptInputs()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(inputFolder()))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Each input runs after the same ones on every machine: a reader state an input leaves
    // behind meets the next input in one order only.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(FuzzReplay, EveryKeptInputReadsWithinTheHarnessPromises)
{
    if (LLVMFuzzerInitialize != nullptr)
    {
        int argc = 0;
        char** argv = nullptr;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    const std::vector<std::filesystem::path> files = keptInputs();
    ASSERT_FALSE(files.empty()) << "no inputs kept in " << inputFolder();
    for (const std::filesystem::path& file : files)
    {
        // Named before it runs: a broken promise or a sanitizer report ends the process.
        std::fprintf(stderr, "replaying %s\n", file.filename().c_str());
        // In a buffer of its exact size, as the fuzzer hands it, so that a read past its end
        // meets the sanitizer's guard.
        const std::vector<uint8_t> bytes = bytesOf(file);
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << file;
    }
}
