#include "LibComp/src/mFastCodecReader.h"
#include "LibComp/src/mFastCodecWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct CodecMode
{
    const char* name;
    int32_t budget;
    int niceLength;
    bool rolz;
    bool pwcm;
};

// LZ77 with and without PWCM, ROLZ with the package writer's settings, and both fast parses.
const CodecMode kCodecModes[] = {
    {"lz77-optimal", 1 << 20, 64, false, false}, {"lz77-pwcm", 1 << 20, 64, false, true},
    {"rolz-package", 1 << 20, 512, true, false}, {"rolz-pwcm", 1 << 20, 512, true, true},
    {"lz77-fast", 1 << 20, 0, false, false},     {"rolz-fast", 1 << 20, 0, true, false},
};

std::vector<uint8_t> compressWith(const CodecMode& mode, const std::vector<uint8_t>& data, size_t piece = 0,
                                  uint32_t rebaseAt = 0)
{
    LibComp::mCodecMemorySink sink;
    auto writer = LibComp::mFastCodecWriter::create(sink, mode.budget, mode.niceLength, mode.rolz, mode.pwcm);
    EXPECT_NE(writer, nullptr);
    if (!writer)
        return {};
    if (rebaseAt)
        writer->setRebasePosition(rebaseAt);
    if (piece == 0)
        piece = data.size() + 1;
    for (size_t at = 0; at < data.size(); at += piece)
        writer->write(data.data() + at, std::min(piece, data.size() - at));
    writer->finish();
    return sink.bytes;
}

std::vector<uint8_t> decompressWith(const CodecMode& mode, const std::vector<uint8_t>& packed, size_t rawLength,
                                    bool* damaged = nullptr, uint32_t rebaseAt = 0)
{
    LibComp::mCodecMemorySource source(packed);
    auto reader = LibComp::mFastCodecReader::create(source, mode.budget, mode.rolz, mode.pwcm, rawLength);
    EXPECT_NE(reader, nullptr);
    if (!reader)
        return {};
    if (rebaseAt)
        reader->setRebasePosition(rebaseAt);
    std::vector<uint8_t> out(rawLength);
    out.resize(reader->read(out.data(), out.size()));
    if (damaged)
        *damaged = reader->damaged();
    return out;
}

std::vector<uint8_t> mixedSample(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data;
    const std::string words[] = {"render ", "node ", "graph ", "kernel ", "package ", "\n", "0.25 ", "material "};
    while (data.size() < size) {
        switch (random() % 4) {
        case 0:
            for (int i = random() % 40; i > 0; --i)
                data.push_back(static_cast<uint8_t>(random()));
            break;
        case 1:
            for (int i = random() % 30; i > 0; --i) {
                const std::string& w = words[random() % 8];
                data.insert(data.end(), w.begin(), w.end());
            }
            break;
        case 2:
            if (data.size() > 10) {
                const size_t from = random() % data.size();
                const size_t n = std::min<size_t>(random() % 300, data.size() - from);
                for (size_t i = 0; i < n; ++i)
                    data.push_back(data[from + i]);
            }
            break;
        default:
            data.insert(data.end(), random() % 100, static_cast<uint8_t>(random()));
        }
    }
    data.resize(size);
    return data;
}

std::vector<uint8_t> readFilePrefix(const std::string& path, size_t limit)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes(limit);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

// Files that packages of this machine install: text, binary and image data nobody here wrote.
// The first existing file of each kind is used.
struct CorpusKind
{
    const char* kind;
    std::vector<const char*> candidates;
};
const CorpusKind kCorpusKinds[] = {
    {"text", {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/GPL-2"}},
    {"binary", {"/usr/share/mime/mime.cache", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                "/usr/share/zoneinfo/zone1970.tab"}},
    {"image", {"/usr/share/doc/libtclap-dev/docs/html/StdOutput_8h__incl.png",
               "/usr/share/doc/tclap/html/StdOutput_8h__incl.png", "/usr/share/pixmaps/debian-logo.png"}},
};

TEST(FastCodecRoundTrip, InstalledFilesInEveryMode)
{
    for (const CorpusKind& kind : kCorpusKinds) {
        std::vector<uint8_t> data;
        for (const char* path : kind.candidates) {
            data = readFilePrefix(path, 64 * 1024);
            if (!data.empty())
                break;
        }
        ASSERT_FALSE(data.empty()) << "no " << kind.kind << " file of the corpus is installed";
        for (const CodecMode& mode : kCodecModes) {
            SCOPED_TRACE(std::string(kind.kind) + " " + mode.name);
            bool damaged = true;
            EXPECT_EQ(decompressWith(mode, compressWith(mode, data), data.size(), &damaged), data);
            EXPECT_FALSE(damaged);
        }
    }
}

TEST(FastCodecRoundTrip, MixedDataInEveryMode)
{
    const std::vector<uint8_t> data = mixedSample(300000, 7);
    for (const CodecMode& mode : kCodecModes) {
        SCOPED_TRACE(mode.name);
        const std::vector<uint8_t> packed = compressWith(mode, data);
        EXPECT_LT(packed.size(), data.size() / 2);
        bool damaged = true;
        EXPECT_EQ(decompressWith(mode, packed, data.size(), &damaged), data);
        EXPECT_FALSE(damaged);
    }
}

} // namespace
