// LibComp against lz4, zstd -19 and xz -9 on files that packages of this machine install, every
// codec called in-process on the same buffers in the same run, and a stream long enough to cross
// the 2^30 position rebase. Prints Markdown tables, and as its last line each LibComp mode's
// decompression speed over xz -9's on the file where that ratio is lowest.
//
//   libcomp_bench [--no-rebase] [file ...]
//   libcomp_bench --cross <mode index>     (one mode across the rebase on text-like data)
#include "LibComp/src/mFastCodecReader.h"
#include "LibComp/src/mFastCodecWriter.h"

#include <lz4.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace libcompBench {

using Bytes = std::vector<uint8_t>;

const char* const kDefaultCorpus[] = {
    "/usr/share/common-licenses/GPL-3",
    "/usr/share/vim/vim90/doc/version8.txt",
    "/usr/share/mime/packages/freedesktop.org.xml",
    "/usr/share/X11/locale/en_US.UTF-8/Compose",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/mime/mime.cache",
    "/usr/share/doc/libtclap-dev/docs/html/StdOutput_8h__incl.png",
};

struct Mode
{
    const char* name;
    int niceLength;
    bool rolz;
    bool pwcm;
};
const Mode kModes[] = {
    {"rolz (package)", 512, true, false}, {"rolz fast", 0, true, false},  {"lz77", 512, false, false},
    {"lz77+pwcm", 512, false, true},      {"lz77 fast", 0, false, false},
};
constexpr int32_t kBudget = 8 << 20;

// Each operation runs until this much time has passed (at least once, at most kMaxRuns times);
// the fastest run counts, so that short files are not measured by one cold call.
constexpr double kMinSeconds = 0.5;
constexpr int kMaxRuns = 50;

// One codec's one-shot calls: compress the whole input, decompress to its known size. Both
// return false when the library reports an error.
struct Codec
{
    std::string name;
    std::function<bool(const Bytes& in, Bytes& out)> compress;
    std::function<bool(const Bytes& packed, size_t rawSize, Bytes& out)> decompress;
};

struct Result
{
    double ratio = 0, compressMBs = 0, decompressMBs = 0;
    bool ok = false;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of repeated runs of one call, or a negative time when a run failed.
double fastestRun(const std::function<bool()>& run)
{
    double best = std::numeric_limits<double>::max();
    double total = 0;
    for (int k = 0; k < kMaxRuns && (k == 0 || total < kMinSeconds); ++k)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!run())
            return -1;
        const double seconds = secondsSince(start);
        best = std::min(best, seconds);
        total += seconds;
    }
    return best;
}

// Every codec's compression of one file, then their decompressions in rounds, one run of each
// codec per round: on a shared machine a change of load then slows all codecs alike instead of
// the ones that happened to run during it, so that the ratios between them hold.
std::vector<Result> measureAll(const std::vector<Codec>& codecs, const Bytes& data)
{
    std::vector<Result> results(codecs.size());
    std::vector<Bytes> packed(codecs.size());
    std::vector<double> best(codecs.size(), std::numeric_limits<double>::max()), total(codecs.size(), 0);
    std::vector<int> runs(codecs.size(), 0);
    std::vector<bool> failed(codecs.size(), false);
    for (size_t k = 0; k < codecs.size(); ++k)
    {
        const double seconds = fastestRun([&] { return codecs[k].compress(data, packed[k]); });
        failed[k] = seconds < 0;
        results[k].compressMBs = failed[k] ? 0 : double(data.size()) / 1e6 / seconds;
    }
    Bytes back;
    for (bool more = true; more;)
    {
        more = false;
        for (size_t k = 0; k < codecs.size(); ++k)
        {
            if (failed[k] || (runs[k] > 0 && (total[k] >= kMinSeconds || runs[k] >= kMaxRuns)))
                continue;
            const auto start = std::chrono::steady_clock::now();
            failed[k] = !codecs[k].decompress(packed[k], data.size(), back) || back != data;
            const double seconds = secondsSince(start);
            best[k] = std::min(best[k], seconds);
            total[k] += seconds;
            ++runs[k];
            more = true;
        }
    }
    for (size_t k = 0; k < codecs.size(); ++k)
    {
        if (failed[k] || packed[k].empty())
        {
            results[k] = Result();
            continue;
        }
        results[k].ok = true;
        results[k].ratio = double(data.size()) / double(packed[k].size());
        results[k].decompressMBs = double(data.size()) / 1e6 / best[k];
    }
    return results;
}

Codec libComp(const Mode& mode)
{
    return {std::string("LibComp ") + mode.name,
            [mode](const Bytes& in, Bytes& out) {
                LibComp::mCodecMemorySink sink;
                auto writer = LibComp::mFastCodecWriter::create(sink, kBudget, mode.niceLength, mode.rolz, mode.pwcm);
                if (!writer)
                    return false;
                writer->write(in.data(), in.size());
                writer->finish();
                out = std::move(sink.bytes);
                return true;
            },
            [mode](const Bytes& packed, size_t rawSize, Bytes& out) {
                LibComp::mCodecMemorySource source(packed);
                auto reader = LibComp::mFastCodecReader::create(source, kBudget, mode.rolz, mode.pwcm, rawSize);
                if (!reader)
                    return false;
                out.resize(rawSize);
                return reader->read(out.data(), rawSize) == rawSize && !reader->damaged();
            }};
}

// lz4 with the command-line tool's default level (LZ4_compress_default), as one block.
Codec lz4()
{
    return {"lz4",
            [](const Bytes& in, Bytes& out) {
                out.resize(size_t(LZ4_compressBound(int(in.size()))));
                const int n =
                    LZ4_compress_default(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                                         int(in.size()), int(out.size()));
                out.resize(size_t(std::max(n, 0)));
                return n > 0;
            },
            [](const Bytes& packed, size_t rawSize, Bytes& out) {
                out.resize(rawSize);
                return LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                                           reinterpret_cast<char*>(out.data()), int(packed.size()),
                                           int(rawSize)) == int(rawSize);
            }};
}

Codec zstd19()
{
    return {"zstd -19",
            [](const Bytes& in, Bytes& out) {
                out.resize(ZSTD_compressBound(in.size()));
                const size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 19);
                out.resize(ZSTD_isError(n) ? 0 : n);
                return !ZSTD_isError(n);
            },
            [](const Bytes& packed, size_t rawSize, Bytes& out) {
                out.resize(rawSize);
                return ZSTD_decompress(out.data(), rawSize, packed.data(), packed.size()) == rawSize;
            }};
}

// xz -9: preset 9 in the .xz container with a CRC64 check, the tool's defaults.
Codec xz9()
{
    return {"xz -9",
            [](const Bytes& in, Bytes& out) {
                out.resize(lzma_stream_buffer_bound(in.size()));
                size_t n = 0;
                const lzma_ret ret = lzma_easy_buffer_encode(9, LZMA_CHECK_CRC64, nullptr, in.data(), in.size(),
                                                             out.data(), &n, out.size());
                out.resize(n);
                return ret == LZMA_OK;
            },
            [](const Bytes& packed, size_t rawSize, Bytes& out) {
                out.resize(rawSize);
                uint64_t memoryLimit = UINT64_MAX;
                size_t inPosition = 0, outPosition = 0;
                const lzma_ret ret = lzma_stream_buffer_decode(&memoryLimit, 0, nullptr, packed.data(), &inPosition,
                                                               packed.size(), out.data(), &outPosition, rawSize);
                return ret == LZMA_OK && outPosition == rawSize;
            }};
}

Bytes readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

void printRow(const std::string& file, size_t size, const std::string& codec, const Result& r)
{
    std::printf("| %s | %zu | %s | %.3f | %.2f | %.2f | %s |\n", file.c_str(), size, codec.c_str(), r.ratio,
                r.compressMBs, r.decompressMBs, r.ok ? "equal" : "FAILED");
}

// Bytes of the long stream: blocks of a seeded random text alphabet that repeat with changes,
// so that matches, repeat matches and literals all occur; generated again for the check.
class LongStream
{
public:
    explicit LongStream(uint64_t seed) : mRandom(seed) {}
    void next(Bytes& block)
    {
        if (mBase.empty())
        {
            mBase.resize(block.size());
            for (auto& b : mBase)
                b = static_cast<uint8_t>('a' + mRandom() % 26);
        }
        block = mBase;
        for (int i = 0; i < 64; ++i)
            block[mRandom() % block.size()] = static_cast<uint8_t>(mRandom());
        mBase[mRandom() % mBase.size()] = static_cast<uint8_t>('a' + mRandom() % 26);
    }

private:
    std::mt19937_64 mRandom;
    Bytes mBase;
};

// Text-like bytes: words of a seeded vocabulary with numbers, so that the matches are short and
// the optimal parse runs at its usual speed.
class TextStream
{
public:
    explicit TextStream(uint64_t seed) : mRandom(seed)
    {
        for (int i = 0; i < 4000; ++i)
        {
            std::string word;
            for (int n = 2 + int(mRandom() % 9); n > 0; --n)
                word += static_cast<char>('a' + mRandom() % 26);
            mWords.push_back(word);
        }
    }
    void next(Bytes& block)
    {
        size_t at = 0;
        while (at < block.size())
        {
            std::string piece = mWords[mRandom() % mWords.size()];
            piece += mRandom() % 11 == 0 ? std::to_string(mRandom() % 1000) + "\n" : " ";
            for (char c : piece)
            {
                if (at == block.size())
                    break;
                block[at++] = static_cast<uint8_t>(c);
            }
        }
    }

private:
    std::mt19937_64 mRandom;
    std::vector<std::string> mWords;
};

template <typename Stream>
bool crossRebase(const Mode& mode)
{
    const uint64_t total = (uint64_t(1) << 30) + (uint64_t(64) << 20);
    const size_t blockSize = 1 << 20;
    const int32_t budget = 4 << 20;
    Bytes block(blockSize);
    LibComp::mCodecMemorySink sink;
    auto start = std::chrono::steady_clock::now();
    {
        auto writer = LibComp::mFastCodecWriter::create(sink, budget, mode.niceLength, mode.rolz, mode.pwcm);
        Stream stream(99);
        for (uint64_t done = 0; done < total; done += blockSize)
        {
            stream.next(block);
            writer->write(block.data(), block.size());
        }
        writer->finish();
    }
    const double compressSeconds = secondsSince(start);
    start = std::chrono::steady_clock::now();
    LibComp::mCodecMemorySource source(sink.bytes);
    auto reader = LibComp::mFastCodecReader::create(source, budget, mode.rolz, mode.pwcm, total);
    Stream expected(99);
    Bytes back(blockSize);
    bool same = true;
    for (uint64_t done = 0; done < total && same; done += blockSize)
    {
        expected.next(block);
        same = reader->read(back.data(), blockSize) == blockSize && back == block;
    }
    same = same && !reader->damaged();
    std::printf("| %s | %llu | %.3f | %.2f | %.2f | %s |\n", mode.name, static_cast<unsigned long long>(total),
                double(total) / double(sink.bytes.size()), double(total) / 1e6 / compressSeconds,
                double(total) / 1e6 / secondsSince(start), same ? "equal" : "DIFFERENT");
    return same;
}

} // namespace libcompBench

int main(int argc, char** argv)
{
    using namespace libcompBench;
    bool rebase = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--no-rebase")
            rebase = false;
        else if (arg == "--cross" && i + 1 < argc)
        {
            // one mode across the rebase on text-like data (the optimal parse takes minutes)
            const int index = std::atoi(argv[++i]);
            if (index < 0 || index >= int(std::size(kModes)))
                return 2;
            return crossRebase<TextStream>(kModes[index]) ? 0 : 1;
        }
        else
            files.push_back(arg);
    }
    if (files.empty())
        files.assign(std::begin(kDefaultCorpus), std::end(kDefaultCorpus));

    std::vector<Codec> codecs;
    for (const Mode& mode : kModes)
        codecs.push_back(libComp(mode));
    codecs.push_back(lz4());
    codecs.push_back(zstd19());
    codecs.push_back(xz9());

    // Per mode, the lowest ratio of its decompression speed to xz -9's over the files.
    std::vector<double> worstDecodeRatio(std::size(kModes), std::numeric_limits<double>::max());
    bool allOk = true;
    std::printf("| file | bytes | codec | ratio | compress MB/s | decompress MB/s | round trip |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const std::string& path : files)
    {
        const Bytes data = readFile(path);
        if (data.empty())
        {
            std::fprintf(stderr, "skipped %s (missing or empty)\n", path.c_str());
            continue;
        }
        const std::string name = std::filesystem::path(path).filename().string();
        const std::vector<Result> results = measureAll(codecs, data);
        for (size_t k = 0; k < codecs.size(); ++k)
        {
            allOk = allOk && results[k].ok;
            printRow(name, data.size(), codecs[k].name, results[k]);
        }
        std::fflush(stdout);
        const Result& xz = results.back();
        for (size_t m = 0; m < std::size(kModes); ++m)
            worstDecodeRatio[m] = std::min(worstDecodeRatio[m], xz.ok && results[m].ok
                                                                    ? results[m].decompressMBs / xz.decompressMBs
                                                                    : 0.0);
    }

    if (rebase)
    {
        std::printf("\n| stream across the 2^30 rebase | bytes | ratio | compress MB/s | decompress MB/s | "
                    "decoded |\n|---|---|---|---|---|---|\n");
        for (const Mode& mode : {kModes[1], kModes[4]})
            allOk = crossRebase<LongStream>(mode) && allOk;
    }
    std::printf("\ndecompression speed / xz -9's, worst file:");
    for (size_t m = 0; m < std::size(kModes); ++m)
        std::printf("%s %s %.3f", m == 0 ? "" : ";", kModes[m].name, worstDecodeRatio[m]);
    std::printf("\n");
    return allOk ? 0 : 1;
}
