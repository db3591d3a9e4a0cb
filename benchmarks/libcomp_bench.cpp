// LibComp against lz4, zstd -19 and xz -9 on files that packages of this machine install, and a
// stream long enough to cross the 2^30 position rebase. Prints a Markdown table.
//
//   libcomp_bench [--no-rebase] [file ...]
//   libcomp_bench --cross <mode index>     (one mode across the rebase on text-like data)
#include "LibComp/src/mFastCodecReader.h"
#include "LibComp/src/mFastCodecWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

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
    {"rolz (package)", 512, true, false},
    {"rolz fast", 0, true, false},
    {"lz77", 512, false, false},
    {"lz77+pwcm", 512, false, true},
    {"lz77 fast", 0, false, false},
};
constexpr int32_t kBudget = 8 << 20;

struct Result
{
    double ratio = 0, compressMBs = 0, decompressMBs = 0;
    bool ok = false;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

Result runLibComp(const Mode& mode, const std::vector<uint8_t>& data)
{
    Result result;
    LibComp::mCodecMemorySink sink;
    auto start = std::chrono::steady_clock::now();
    {
        auto writer = LibComp::mFastCodecWriter::create(sink, kBudget, mode.niceLength, mode.rolz, mode.pwcm);
        writer->write(data.data(), data.size());
        writer->finish();
    }
    const double compressSeconds = secondsSince(start);
    std::vector<uint8_t> back(data.size());
    start = std::chrono::steady_clock::now();
    LibComp::mCodecMemorySource source(sink.bytes);
    auto reader = LibComp::mFastCodecReader::create(source, kBudget, mode.rolz, mode.pwcm, data.size());
    back.resize(reader->read(back.data(), back.size()));
    const double decompressSeconds = secondsSince(start);
    result.ok = back == data && !reader->damaged();
    result.ratio = double(data.size()) / double(sink.bytes.size());
    result.compressMBs = data.size() / 1e6 / compressSeconds;
    result.decompressMBs = data.size() / 1e6 / decompressSeconds;
    return result;
}

// An external tool on the same bytes, timed as a whole process.
Result runTool(const std::string& compress, const std::string& decompress, const std::filesystem::path& folder,
               const std::vector<uint8_t>& data)
{
    Result result;
    const auto in = folder / "in", packed = folder / "packed", out = folder / "out";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    auto start = std::chrono::steady_clock::now();
    if (std::system((compress + " < " + in.string() + " > " + packed.string()).c_str()) != 0)
        return result;
    const double compressSeconds = secondsSince(start);
    start = std::chrono::steady_clock::now();
    if (std::system((decompress + " < " + packed.string() + " > " + out.string()).c_str()) != 0)
        return result;
    const double decompressSeconds = secondsSince(start);
    result.ok = readFile(out.string()) == data;
    result.ratio = double(data.size()) / double(std::filesystem::file_size(packed));
    result.compressMBs = data.size() / 1e6 / compressSeconds;
    result.decompressMBs = data.size() / 1e6 / decompressSeconds;
    return result;
}

void printRow(const std::string& file, size_t size, const std::string& codec, const Result& r)
{
    std::printf("| %s | %zu | %s | %.3f | %.2f | %.2f |%s\n", file.c_str(), size, codec.c_str(), r.ratio,
                r.compressMBs, r.decompressMBs, r.ok ? "" : " ROUND TRIP FAILED");
}

// Bytes of the long stream: blocks of a seeded random text alphabet that repeat with changes,
// so that matches, repeat matches and literals all occur; generated again for the check.
class LongStream
{
public:
    explicit LongStream(uint64_t seed) : mRandom(seed) {}
    void next(std::vector<uint8_t>& block)
    {
        if (mBase.empty()) {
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
    std::vector<uint8_t> mBase;
};

// Text-like bytes: words of a seeded vocabulary with numbers, so that the matches are short and
// the optimal parse runs at its usual speed.
class TextStream
{
public:
    explicit TextStream(uint64_t seed) : mRandom(seed)
    {
        for (int i = 0; i < 4000; ++i) {
            std::string word;
            for (int n = 2 + int(mRandom() % 9); n > 0; --n)
                word += static_cast<char>('a' + mRandom() % 26);
            mWords.push_back(word);
        }
    }
    void next(std::vector<uint8_t>& block)
    {
        size_t at = 0;
        while (at < block.size()) {
            std::string piece = mWords[mRandom() % mWords.size()];
            piece += mRandom() % 11 == 0 ? std::to_string(mRandom() % 1000) + "\n" : " ";
            for (char c : piece) {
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
    std::vector<uint8_t> block(blockSize);
    LibComp::mCodecMemorySink sink;
    auto start = std::chrono::steady_clock::now();
    {
        auto writer = LibComp::mFastCodecWriter::create(sink, budget, mode.niceLength, mode.rolz, mode.pwcm);
        Stream stream(99);
        for (uint64_t done = 0; done < total; done += blockSize) {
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
    std::vector<uint8_t> back(blockSize);
    bool same = true;
    for (uint64_t done = 0; done < total && same; done += blockSize) {
        expected.next(block);
        same = reader->read(back.data(), blockSize) == blockSize && back == block;
    }
    same = same && !reader->damaged();
    std::printf("| %s | %llu | %.3f | %.2f | %.2f | %s |\n", mode.name, static_cast<unsigned long long>(total),
                double(total) / double(sink.bytes.size()), total / 1e6 / compressSeconds,
                total / 1e6 / secondsSince(start), same ? "equal" : "DIFFERENT");
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    bool rebase = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-rebase") {
            rebase = false;
        } else if (arg == "--cross" && i + 1 < argc) {
            // one mode across the rebase on text-like data (the optimal parse takes minutes)
            const int index = std::atoi(argv[++i]);
            if (index < 0 || index >= int(std::size(kModes)))
                return 2;
            return crossRebase<TextStream>(kModes[index]) ? 0 : 1;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty())
        files.assign(std::begin(kDefaultCorpus), std::end(kDefaultCorpus));

    const auto folder = std::filesystem::temp_directory_path() / ("libcomp_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    bool allOk = true;
    std::printf("| file | bytes | codec | ratio | compress MB/s | decompress MB/s |\n|---|---|---|---|---|---|\n");
    for (const std::string& path : files) {
        const std::vector<uint8_t> data = readFile(path);
        if (data.empty()) {
            std::fprintf(stderr, "skipped %s (missing or empty)\n", path.c_str());
            continue;
        }
        const std::string name = std::filesystem::path(path).filename().string();
        for (const Mode& mode : kModes) {
            const Result r = runLibComp(mode, data);
            allOk = allOk && r.ok;
            printRow(name, data.size(), std::string("LibComp ") + mode.name, r);
        }
        const struct
        {
            const char* name;
            const char* compress;
            const char* decompress;
        } tools[] = {{"lz4", "lz4 -q -c", "lz4 -d -q -c"},
                     {"zstd -19", "zstd -19 -q -c", "zstd -d -q -c"},
                     {"xz -9", "xz -9 -c", "xz -d -c"}};
        for (const auto& tool : tools) {
            const Result r = runTool(tool.compress, tool.decompress, folder, data);
            printRow(name, data.size(), tool.name, r);
        }
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);

    if (rebase) {
        std::printf("\n| stream across the 2^30 rebase | bytes | ratio | compress MB/s | decompress MB/s | "
                    "decoded |\n|---|---|---|---|---|---|\n");
        for (const Mode& mode : {kModes[1], kModes[4]})
            allOk = crossRebase<LongStream>(mode) && allOk;
    }
    return allOk ? 0 : 1;
}
