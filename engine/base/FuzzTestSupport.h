#pragma once
// Replays of mutated inputs for the readers of outside bytes, mutated as a fuzzer mutates them
// but from fixed seeds and in bounded numbers, so that they run inside the ordinary tests: every
// seed of a small committed corpus, then a fixed number of mutations of each (bit flips, random
// bytes, cuts, repeated and dropped spans, numbers made extreme), each read once while its heap
// growth (under the sanitizers) and its time are measured. A replay reports the reader's worst
// cost per input byte (inputs under 256 bytes counting 256) and the inputs whose heap growth
// passed the reader's bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "LibUtil/src/mAllocationMeterTestSupport.h"

namespace fuzzTest
{
using Bytes = std::string;

inline Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of a folder, by name.
inline std::vector<Bytes> corpus(const std::string& folder)
{
    juce::Array<juce::File> files =
        juce::File(folder).findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    files.sort();
    std::vector<Bytes> seeds;
    for (const juce::File& file : files)
        seeds.push_back(fileBytes(file.getFullPathName().toStdString()));
    return seeds;
}

// Values that break readers more often than random ones: limits of the integer widths, numbers
// beyond the float range, signs and the empty field.
inline const std::vector<Bytes>& extremeTexts()
{
    static const std::vector<Bytes> texts = {"0",    "-1",        "65536",    "2147483648", "4294967297",
                                             "1e400", "-1e-400",  "nan",      "inf",        "99999999999999999999",
                                             "",     "1.0e4294967297", "-0", "0x10"};
    return texts;
}

// One to three of the mutations, applied in turn.
inline Bytes mutated(Bytes input, std::mt19937& random)
{
    const auto below = [&random](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };
    for (int steps = 1 + int(random() % 3); steps > 0; --steps)
    {
        switch (random() % 7)
        {
        case 0:
            for (int flips = 1 + int(random() % 4); flips > 0 && !input.empty(); --flips)
                input[below(input.size())] ^= char(1u << (random() % 8));
            break;
        case 1:
            for (size_t at = below(input.size()), end = std::min(input.size(), at + 1 + below(8)); at < end; ++at)
                input[at] = char(random());
            break;
        case 2: input.resize(below(input.size() + 1)); break;
        case 3:
        {
            const size_t from = below(input.size()), length = below(std::min<size_t>(input.size() - from, 256) + 1);
            const Bytes span = input.substr(from, length);
            for (int copies = 1 + int(random() % 8); copies > 0; --copies)
                input.insert(below(input.size() + 1), span);
            break;
        }
        case 4: input.erase(below(input.size()), below(64)); break;
        case 5:
        {
            // A number in the text becomes an extreme one.
            const size_t digit = input.find_first_of("0123456789", below(input.size()));
            if (digit == Bytes::npos)
                break;
            const size_t end = input.find_first_not_of("0123456789.eE+-", digit);
            input.replace(digit, (end == Bytes::npos ? input.size() : end) - digit,
                          extremeTexts()[below(extremeTexts().size())]);
            break;
        }
        default:
        {
            // Binary fields become limits: all bits set, all clear, the sign bit alone.
            static const unsigned char fills[] = {0xFF, 0x00, 0x7F, 0x80};
            const unsigned char fill = fills[below(4)];
            for (size_t at = below(input.size()), end = std::min(input.size(), at + 1 + below(4)); at < end; ++at)
                input[at] = char(fill);
            break;
        }
        }
    }
    return input;
}

// Per-byte figures charge every input at least this many bytes.
constexpr size_t chargedBytes = 256;

struct Replay
{
    int inputs = 0;
    // The worst time and heap growth per input byte, and the sizes of those inputs.
    double worstNanosPerByte = 0.0;
    size_t worstTimeInputBytes = 0;
    double worstHeapPerByte = 0.0;
    size_t worstHeapInputBytes = 0;
    int64_t largestHeapGrowth = 0;
    // Inputs whose heap growth passed the bound, as "bytes: growth".
    std::vector<std::string> overBound;
};

// Reads every seed and `rounds` mutations of each; heapBound(input bytes) is the growth an input
// may cause.
inline Replay replay(const std::vector<Bytes>& seeds, int rounds, unsigned randomSeed,
                     const std::function<void(const Bytes&)>& read,
                     const std::function<int64_t(size_t)>& heapBound)
{
    Replay result;
    std::mt19937 random(randomSeed);
    for (const Bytes& seed : seeds)
        for (int round = 0; round <= rounds; ++round)
        {
            const Bytes input = round == 0 ? seed : mutated(seed, random);
            const auto start = std::chrono::steady_clock::now();
            int64_t growth = 0;
            {
                const mAllocationMeterTestSupport::AllocationMeter meter;
                read(input);
                growth = meter.peakGrowth();
            }
            const double nanos =
                double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                           .count());
            // Small inputs count as chargedBytes: their cost is the reader's fixed part.
            const double bytes = double(std::max<size_t>(input.size(), chargedBytes));
            ++result.inputs;
            if (nanos / bytes > result.worstNanosPerByte)
            {
                result.worstNanosPerByte = nanos / bytes;
                result.worstTimeInputBytes = input.size();
            }
            if (double(growth) / bytes > result.worstHeapPerByte)
            {
                result.worstHeapPerByte = double(growth) / bytes;
                result.worstHeapInputBytes = input.size();
            }
            result.largestHeapGrowth = std::max(result.largestHeapGrowth, growth);
            if (growth > heapBound(input.size()))
                result.overBound.push_back(std::to_string(input.size()) + ": " + std::to_string(growth));
        }
    return result;
}

// One line in the test's output and properties in its XML report; the figures are measured, never
// asserted.
inline void report(const char* reader, const Replay& replayed)
{
    char line[400];
    std::snprintf(line, sizeof line,
                  "%s: %d inputs; worst %.0f ns per byte (input of %zu bytes); worst heap growth %.0f bytes per "
                  "byte (input of %zu bytes), largest %.1f MiB%s",
                  reader, replayed.inputs, replayed.worstNanosPerByte, replayed.worstTimeInputBytes,
                  replayed.worstHeapPerByte, replayed.worstHeapInputBytes,
                  double(replayed.largestHeapGrowth) / double(1 << 20),
                  mAllocationMeterTestSupport::AllocationMeter::available() ? "" : " (heap not measured here)");
    std::printf("[ fuzz     ] %s\n", line);
    ::testing::Test::RecordProperty("worstNanosPerByte", int(replayed.worstNanosPerByte));
    ::testing::Test::RecordProperty("worstHeapBytesPerByte", int(replayed.worstHeapPerByte));
}
} // namespace fuzzTest
