#include "LibComp/src/mFastCodecReader.h"
#include "LibComp/src/mFastCodecWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

TEST(FastCodecStream, EmptyInputIsFourZeroBytes)
{
    for (const CodecMode& mode : kCodecModes) {
        SCOPED_TRACE(mode.name);
        EXPECT_EQ(compressWith(mode, {}), std::vector<uint8_t>(4, 0));
        EXPECT_TRUE(decompressWith(mode, std::vector<uint8_t>(4, 0), 0).empty());
    }
}

TEST(FastCodecStream, PiecesWrittenAndReadMatchTheWhole)
{
    const std::vector<uint8_t> data = mixedSample(120000, 11);
    for (const CodecMode& mode : kCodecModes) {
        SCOPED_TRACE(mode.name);
        // Small writes with a flush in the middle: positions coded before the flush must keep the
        // reader's ROLZ numbering in step with what follows.
        LibComp::mCodecMemorySink sink;
        auto writer = LibComp::mFastCodecWriter::create(sink, mode.budget, mode.niceLength, mode.rolz, mode.pwcm);
        ASSERT_NE(writer, nullptr);
        for (size_t at = 0; at < data.size(); at += 1000) {
            writer->write(data.data() + at, std::min<size_t>(1000, data.size() - at));
            if (at == 50000)
                writer->flush();
        }
        writer->finish();

        for (size_t piece : {size_t(1), size_t(777), size_t(70000)}) {
            LibComp::mCodecMemorySource source(sink.bytes);
            auto reader = LibComp::mFastCodecReader::create(source, mode.budget, mode.rolz, mode.pwcm, data.size());
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->read(nullptr, 0), 0u);
            LibComp::mCodecMemorySink out;
            while (out.bytes.size() < data.size() + 10) {
                const size_t before = out.bytes.size();
                if (out.bytes.size() % 2) {
                    reader->copyTo(out, piece);
                } else {
                    std::vector<uint8_t> chunk(piece);
                    chunk.resize(reader->read(chunk.data(), piece));
                    out.write(chunk.data(), chunk.size());
                }
                if (out.bytes.size() == before)
                    break;
            }
            EXPECT_EQ(out.bytes, data) << "pieces of " << piece;
            EXPECT_FALSE(reader->damaged());
        }
    }
}

// A source that hands out a few bytes per call, as a pipe may: the decoder must gather what one
// symbol needs across calls instead of reading the zeros it keeps beyond the data.
class TricklingSource final : public LibComp::mCodecSource
{
public:
    explicit TricklingSource(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
    size_t read(uint8_t* data, size_t count) override
    {
        const size_t n = std::min({count, mBytes.size() - mAt, size_t(1 + mCalls++ % 3)});
        std::copy_n(mBytes.begin() + std::ptrdiff_t(mAt), n, data);
        mAt += n;
        return n;
    }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mAt = 0;
    size_t mCalls = 0;
};

TEST(FastCodecStream, SourceDeliveringAFewBytesPerCallDecodesTheSame)
{
    const std::vector<uint8_t> data = mixedSample(40000, 5);
    for (const CodecMode& mode : kCodecModes) {
        SCOPED_TRACE(mode.name);
        const std::vector<uint8_t> packed = compressWith(mode, data);
        TricklingSource source(packed);
        auto reader = LibComp::mFastCodecReader::create(source, mode.budget, mode.rolz, mode.pwcm, data.size());
        ASSERT_NE(reader, nullptr);
        std::vector<uint8_t> out(data.size());
        EXPECT_EQ(reader->read(out.data(), out.size()), data.size());
        EXPECT_EQ(out, data);
        EXPECT_FALSE(reader->damaged());
    }
}

// Repeats at every distance and length around the widths the reader copies at once (8 and 16
// bytes): a distance shorter than the length repeats the bytes the same match just wrote.
TEST(FastCodecRoundTrip, OverlappingAndAdjacentRepeatsAtShortDistances)
{
    std::mt19937 random(77);
    std::vector<uint8_t> data;
    for (int distance : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 48}) {
        for (int length : {2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 700}) {
            for (int i = 0; i < 24; ++i)
                data.push_back(static_cast<uint8_t>(random()));
            const size_t start = data.size();
            for (int i = 0; i < distance; ++i)
                data.push_back(static_cast<uint8_t>(random()));
            for (int i = 0; i < length; ++i)
                data.push_back(data[start + size_t(i)]);
        }
    }
    for (const CodecMode& mode : kCodecModes) {
        SCOPED_TRACE(mode.name);
        bool damaged = true;
        EXPECT_EQ(decompressWith(mode, compressWith(mode, data), data.size(), &damaged), data);
        EXPECT_FALSE(damaged);
    }
}

TEST(FastCodecStream, RebaseChangesNoCodedBit)
{
    // Small windows so that many passes through the ring and several rebases happen in a short
    // stream; the full 2^30 crossing runs in the benchmark program.
    const std::vector<uint8_t> data = mixedSample(200000, 5);
    const uint32_t rebaseAt = 70000;
    for (CodecMode mode : kCodecModes) {
        SCOPED_TRACE(mode.name);
        mode.budget = 32768;
        const std::vector<uint8_t> plain = compressWith(mode, data, 3000);
        const std::vector<uint8_t> rebased = compressWith(mode, data, 3000, rebaseAt);
        EXPECT_EQ(rebased, plain);
        bool damaged = true;
        EXPECT_EQ(decompressWith(mode, rebased, data.size(), &damaged, rebaseAt), data);
        EXPECT_FALSE(damaged);
    }
}

TEST(FastCodecRoundTrip, RolzMatchesOverRunsOfOneContextAtEveryTableSize)
{
    // Long matches whose consecutive bytes share a ROLZ context (runs of one byte, two bytes
    // alternating), so that a match records several positions into one table, including across
    // the table's growth and its wrap at odd and even sizes.
    std::mt19937 random(31);
    std::vector<uint8_t> data;
    while (data.size() < 120000) {
        const uint8_t a = static_cast<uint8_t>('a' + random() % 3), b = static_cast<uint8_t>(0x40 + random() % 3);
        for (int i = int(random() % 90); i > 0; --i)
            data.push_back(random() % 5 == 0 ? b : a);
        for (int i = int(random() % 60); i > 0; --i)
            data.push_back(i % 2 ? a : b);
        if (data.size() > 400 && random() % 2) {
            const size_t from = data.size() - 1 - random() % 400;
            for (size_t i = 0, n = 20 + random() % 300; i < n; ++i)
                data.push_back(data[from + i % (data.size() - from)]);
        }
    }
    for (int32_t budget : {2048, 4096, 6144, 10240, 1 << 17, 1 << 20}) {
        for (int niceLength : {512, 0}) {
            const CodecMode mode{"rolz", budget, niceLength, true, false};
            SCOPED_TRACE(testing::Message() << budget << " nice " << niceLength);
            bool damaged = true;
            EXPECT_EQ(decompressWith(mode, compressWith(mode, data), data.size(), &damaged), data);
            EXPECT_FALSE(damaged);
        }
    }
}

TEST(FastCodecStream, SmallestWindowsRoundTrip)
{
    // ROLZ tables of one, two and four positions, and LZ77 rings too short for any match
    const std::vector<uint8_t> data = mixedSample(60000, 17);
    for (int32_t budget : {2048, 4096, 8192}) {
        for (int niceLength : {512, 0}) {
            const CodecMode mode{"rolz", budget, niceLength, true, false};
            SCOPED_TRACE(testing::Message() << budget << " nice " << niceLength);
            EXPECT_EQ(decompressWith(mode, compressWith(mode, data), data.size()), data);
        }
    }
    for (int32_t budget : {0, 16, 100}) {
        const CodecMode mode{"lz77", budget, 64, false, false};
        SCOPED_TRACE(budget);
        EXPECT_EQ(decompressWith(mode, compressWith(mode, data), data.size()), data);
    }
}

TEST(FastCodecStream, ParametersNoStreamCanHaveAreRefused)
{
    struct Case
    {
        int32_t budget;
        bool rolz;
        bool accepted;
    };
    const Case cases[] = {
        {0, false, true},           {2048, true, true},         {2047, true, false},
        {-1, false, false},         {-1, true, false},          {INT32_MAX, false, false},
        {(1 << 30) + 1, true, false}, {1 << 20, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.budget << (c.rolz ? " rolz" : " lz77"));
        LibComp::mCodecMemorySink sink;
        LibComp::mCodecMemorySource source(nullptr, 0);
        EXPECT_EQ(LibComp::mFastCodecWriter::create(sink, c.budget, 512, c.rolz, false) != nullptr, c.accepted);
        EXPECT_EQ(LibComp::mFastCodecReader::create(source, c.budget, c.rolz, false, 10) != nullptr, c.accepted);
    }
}

TEST(FastCodecStream, ReaderStopsAtTheRawLengthAndReportsAShortStream)
{
    const CodecMode mode = kCodecModes[2];
    const std::vector<uint8_t> data = mixedSample(20000, 3);
    const std::vector<uint8_t> packed = compressWith(mode, data);

    {
        LibComp::mCodecMemorySource source(packed);
        auto reader = LibComp::mFastCodecReader::create(source, mode.budget, mode.rolz, mode.pwcm, data.size());
        std::vector<uint8_t> out(15000);
        EXPECT_EQ(reader->read(out.data(), out.size()), out.size());
        out.resize(25000);
        EXPECT_EQ(reader->read(out.data() + 15000, 10000), data.size() - 15000);
        EXPECT_EQ(reader->read(out.data(), 1), 0u);
        out.resize(data.size());
        EXPECT_EQ(out, data);
        EXPECT_FALSE(reader->damaged());
    }

    bool damaged = false;
    const std::vector<uint8_t> cut(packed.begin(), packed.end() - 1);
    decompressWith(mode, cut, data.size(), &damaged);
    EXPECT_TRUE(damaged);

    // Without a known length the reader decodes on from zero bytes, but the endless filter
    // switches that zeros decode to end the stream as damaged instead of hanging.
    LibComp::mCodecMemorySource source(packed);
    auto reader = LibComp::mFastCodecReader::create(source, mode.budget, mode.rolz, mode.pwcm);
    std::vector<uint8_t> out(data.size() + 50000);
    out.resize(reader->read(out.data(), out.size()));
    ASSERT_GE(out.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
}

// ---- image filter ----

std::vector<uint8_t> syntheticImage(int width, int height, int channels, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int smooth = (x * (c + 1) + y * (3 - c) + (x * y) / 64) & 255;
                pixels.push_back(static_cast<uint8_t>(c == 3 ? 255 - (x + y) / 4 : smooth + int(random() % 5)));
            }
    return pixels;
}

TEST(FastCodecImageFilter, RawRgbAndRgbaRoundTripAndShrink)
{
    for (int channels : {3, 4}) {
        const int width = 160, height = 90;
        const std::vector<uint8_t> header = mixedSample(300, 1);
        const std::vector<uint8_t> pixels = syntheticImage(width, height, channels, 9);
        std::vector<uint8_t> data = header;
        data.insert(data.end(), pixels.begin(), pixels.end());
        data.insert(data.end(), header.begin(), header.end());
        for (const CodecMode& mode : kCodecModes) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << mode.name);
            LibComp::mCodecMemorySink sink;
            auto writer = LibComp::mFastCodecWriter::create(sink, mode.budget, mode.niceLength, mode.rolz, mode.pwcm);
            writer->write(header.data(), header.size());
            ASSERT_TRUE(writer->addImageFilter(width * channels, channels));
            writer->write(pixels.data(), pixels.size());
            ASSERT_TRUE(writer->addImageFilter(0, 0));
            writer->write(header.data(), header.size());
            writer->finish();

            bool damaged = true;
            EXPECT_EQ(decompressWith(mode, sink.bytes, data.size(), &damaged), data);
            EXPECT_FALSE(damaged);
            EXPECT_LT(sink.bytes.size(), compressWith(mode, data).size());
        }
    }
}

TEST(FastCodecImageFilter, RefusesStridesThatLookAhead)
{
    struct Case
    {
        int stride, step;
        bool accepted;
    };
    const Case cases[] = {{0, 0, true},   {300, 3, true},  {400, 4, true},   {2, 1, true},   {-1, 3, false},
                          {100, 0, false}, {100, 5, false}, {3, 3, false},   {2, 3, false},  {20000, 4, true}};
    for (const Case& c : cases) {
        LibComp::mCodecMemorySink sink;
        auto writer = LibComp::mFastCodecWriter::create(sink, 1 << 16, 0, false, false);
        EXPECT_EQ(writer->addImageFilter(c.stride, c.step), c.accepted) << c.stride << "/" << c.step;
    }
    // a ring with no room for two rows behind the waiting bytes
    LibComp::mCodecMemorySink sink;
    auto small = LibComp::mFastCodecWriter::create(sink, 0, 0, false, false);
    EXPECT_FALSE(small->addImageFilter(300, 3));
}

// ---- damaged streams ----

TEST(FastCodecDamage, FuzzedStreamsStayInBounds)
{
    std::mt19937 random(20261216);
    const std::vector<uint8_t> data = mixedSample(6000, 21);
    const CodecMode fuzzModes[] = {kCodecModes[0], kCodecModes[1], kCodecModes[2], kCodecModes[5]};
    int reported = 0, cases = 0;
    for (const CodecMode& mode : fuzzModes) {
        SCOPED_TRACE(mode.name);
        LibComp::mCodecMemorySink sink;
        auto writer = LibComp::mFastCodecWriter::create(sink, mode.budget, mode.niceLength, mode.rolz, mode.pwcm);
        writer->write(data.data(), 3000);
        writer->addImageFilter(60, 3);
        writer->write(data.data() + 3000, data.size() - 3000);
        writer->finish();
        const std::vector<uint8_t>& packed = sink.bytes;
        for (int i = 0; i < 800; ++i, ++cases) {
            std::vector<uint8_t> damaged = packed;
            bool truncated = false;
            switch (random() % 4) {
            case 0:
                for (int flips = 1 + random() % 4; flips > 0; --flips)
                    damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1: {
                const size_t at = random() % damaged.size();
                for (size_t j = at; j < std::min(damaged.size(), at + 1 + random() % 16); ++j)
                    damaged[j] = static_cast<uint8_t>(random());
                break;
            }
            case 2:
                damaged.resize(random() % damaged.size());
                truncated = true;
                break;
            default:
                for (auto& byte : damaged)
                    byte = static_cast<uint8_t>(random());
            }
            const bool knownLength = random() % 8 != 0;
            LibComp::mCodecMemorySource source(damaged);
            auto reader = LibComp::mFastCodecReader::create(source, mode.budget, mode.rolz, mode.pwcm,
                                                            knownLength ? data.size() : LibComp::mFastCodecReader::kUnknownLength);
            std::vector<uint8_t> out(data.size());
            const size_t got = reader->read(out.data(), out.size());
            EXPECT_LE(got, data.size());
            if (truncated && knownLength) {
                EXPECT_TRUE(reader->damaged());
            }
            reported += reader->damaged() ? 1 : 0;
        }
    }
    // Most damage shows as an impossible value long before the end.
    EXPECT_GT(reported, cases / 2);
}

} // namespace

namespace fastCodecWindowTest {

// Bytes whose every three-byte run is unique: the bits of a maximal 24-bit shift register taken
// eight at a time. A writer finds no match in them but the ones a test plants.
std::vector<uint8_t> uniqueTriples(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 0xACE1u;
    for (auto& byte : bytes) {
        int value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const uint32_t out = ((state >> 23) ^ (state >> 22) ^ (state >> 21) ^ (state >> 16)) & 1;
            state = ((state << 1) | out) & 0xFFFFFF;
            value = (value << 1) | int(out);
        }
        byte = static_cast<uint8_t>(value);
    }
    return bytes;
}

// Mixed data whose tail keeps repeating what lies one distance back, with small changes every few
// thousand bytes: the writer codes long matches from as far back as its window allows.
std::vector<uint8_t> farRepeats(size_t size, size_t distance, uint32_t seed)
{
    std::vector<uint8_t> data = mixedSample(size, seed);
    std::mt19937 random(seed);
    for (size_t p = distance; distance > 0 && p < size; ++p)
        data[p] = random() % 5000 == 0 ? static_cast<uint8_t>(random()) : data[p - distance];
    return data;
}

// Window budgets a ring can have, from the smallest each mode accepts to 1 MiB.
struct WindowCase
{
    int32_t budget;
    bool rolz;
    int niceLength;
    int rounds;
};
const WindowCase kWindowCases[] = {
    {0, false, 64, 60},     {100, false, 0, 60},   {4096, false, 64, 60}, {65536, false, 0, 16},
    {262144, false, 0, 16}, {1 << 20, false, 0, 8}, {2048, true, 512, 60}, {4096, true, 0, 60},
    {65536, true, 512, 16}, {1 << 20, true, 0, 8},
};

} // namespace fastCodecWindowTest

TEST(FastCodecStream, MatchReachingBackAlmostAWholeRingCopiesTheRightBytes)
{
    // A reader with a smaller ring than its writer decodes the same symbols as long as every
    // distance keeps its offset bucket in both tables. A writer never reaches further back than
    // its ring minus the look-ahead; the 32 KiB reader meets a 49000-byte match on its
    // 49152-byte ring, so source and destination overlap across the ring's end.
    std::vector<uint8_t> data = fastCodecWindowTest::uniqueTriples(56000);
    const size_t from = 1152, to = 50152, length = 3000;
    std::copy(data.begin() + long(from), data.begin() + long(from + length), data.begin() + long(to));
    const CodecMode writerMode{"lz77", 65536, 64, false, false};
    const CodecMode readerMode{"lz77", 32768, 64, false, false};
    const std::vector<uint8_t> packed = compressWith(writerMode, data);
    ASSERT_LT(packed.size(), data.size() - length / 2);
    bool damaged = true;
    EXPECT_EQ(decompressWith(writerMode, packed, data.size(), &damaged), data);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(decompressWith(readerMode, packed, data.size(), &damaged), data);
    EXPECT_FALSE(damaged);
}

// A match may reach back to the first byte the stream produced and no further, and never as far
// as the ring's length: one reaching before the start decodes to bytes no writer wrote, so the
// stream is damaged there. Each stream is its bytes as literals, then the one match.
TEST(FastCodecDamage, AMatchReachingBeforeTheFirstByteEndsTheStreamAsDamaged)
{
    uint32_t ring = 0;
    {
        LibComp::mCodecMemorySink probe;
        ring = LibComp::mFastCodecWriter::create(probe, 0, 64, false, false)->bufferLength();
    }
    const struct
    {
        size_t written;
        uint32_t distance;
        bool valid;
    } cases[] = {
        {5, 5, true},     {5, 2, true},      {5, 6, false},
        {1, 1, true},     {1, 2, false},     {0, 1, false},
        {300, 300, true}, {300, 301, false}, {ring + 40, ring - 1, true},
        {ring + 40, ring, false},
    };
    const int length = 7;
    for (const CodecMode& mode : {CodecMode{"lz77", 0, 64, false, false}, CodecMode{"lz77-pwcm", 0, 64, false, true}})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << mode.name << ": " << c.written << " bytes, then distance "
                                            << c.distance);
            const std::vector<uint8_t> bytes = fastCodecWindowTest::uniqueTriples(c.written);
            LibComp::mCodecMemorySink sink;
            auto writer = LibComp::mFastCodecWriter::create(sink, mode.budget, mode.niceLength, mode.rolz, mode.pwcm);
            ASSERT_NE(writer, nullptr);
            writer->write(bytes.data(), bytes.size());
            writer->finishWithMatchForTest(c.distance, length);
            std::vector<uint8_t> expected = bytes;
            for (int k = 0; c.valid && k < length; ++k)
                expected.push_back(expected[expected.size() - c.distance]);
            bool damaged = !c.valid;
            EXPECT_EQ(decompressWith(mode, sink.bytes, c.written + length, &damaged), expected);
            EXPECT_EQ(damaged, !c.valid);
        }
}

TEST(FastCodecDamage, FuzzedStreamsOfEveryWindowSizeLongerThanTheRing)
{
    std::mt19937 random(424242);
    for (const auto& c : fastCodecWindowTest::kWindowCases) {
        const CodecMode mode{"window", c.budget, c.niceLength, c.rolz, false};
        uint32_t ring = 0;
        {
            LibComp::mCodecMemorySink probe;
            ring = LibComp::mFastCodecWriter::create(probe, c.budget, 0, c.rolz, false)->bufferLength();
        }
        SCOPED_TRACE(testing::Message() << (c.rolz ? "rolz " : "lz77 ") << c.budget << ", ring " << ring);
        // A little more than a lap, repeating from as far back as the writer reaches: late
        // matches reach into the previous lap, and the models learn long lengths and far buckets.
        const size_t far = size_t(std::max(c.budget - 8, 0));
        const std::vector<uint8_t> data =
            fastCodecWindowTest::farRepeats(ring + ring / 4 + 3000, far, uint32_t(c.budget) + 1);
        const std::vector<uint8_t> packed = compressWith(mode, data);
        bool damaged = true;
        ASSERT_EQ(decompressWith(mode, packed, data.size(), &damaged), data);
        ASSERT_FALSE(damaged);
        for (int round = 0; round < c.rounds; ++round) {
            std::vector<uint8_t> mutated = packed;
            // Damage late in the stream, where any distance below the ring is accepted.
            const size_t at = mutated.size() / 2 + random() % (mutated.size() - mutated.size() / 2);
            size_t wanted = data.size();
            switch (random() % 4) {
            case 0:
                mutated[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                for (size_t j = at; j < std::min(mutated.size(), at + 1 + random() % 32); ++j)
                    mutated[j] = static_cast<uint8_t>(random());
                break;
            case 2:
                mutated.resize(at);
                break;
            default:
                // The whole stream goes on into noise: every symbol it decodes past the first lap
                // may name any distance the ring holds, with lengths up to the longest.
                mutated.resize(mutated.size() - 4);
                for (int k = 0; k < 4096; ++k)
                    mutated.push_back(static_cast<uint8_t>(random()));
                wanted = data.size() + ring;
            }
            if (random() % 4 == 0)
                wanted = data.size() / 3;
            LibComp::mCodecMemorySource source(mutated);
            auto reader = LibComp::mFastCodecReader::create(source, c.budget, c.rolz, false, wanted);
            ASSERT_NE(reader, nullptr);
            std::vector<uint8_t> out(wanted);
            EXPECT_LE(reader->read(out.data(), out.size()), wanted);
        }
    }
}
