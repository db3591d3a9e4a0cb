// Reading a large package through its entry streams, against the floor that the same work sets:
// reading the package file's bytes and decoding its LZ4 chunks alone.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <lz4.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Drux/src/BMLReader.h"
#include "Drux/src/mDruxReader.h"
#include "Drux/src/mDruxWriter.h"
#include "LibUtil/src/mFileStream.h"
#include "LibUtil/src/mFileSystemProvider.h"
#include "LibUtil/src/mMemoryStream.h"

namespace druxBench {

// Each pass handles 32 entries of 2 MiB (2 << 20 = 2097152 bytes), so 64 MiB of unpacked content.
constexpr size_t kEntryCount = 32;
constexpr size_t kEntrySize = 2 << 20;
constexpr size_t kPiece = 1 << 20;

struct Chunk
{
    // Counted from the start of the package file, not of its data area, so it indexes a buffer
    // that holds the whole file.
    size_t payloadStart;
    size_t payloadLength;
    size_t rawLength; // 0 for a stored chunk
};

// Text-like rows with random numbers in them: LZ4 roughly halves them.
std::vector<unsigned char> entryContent(size_t index)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(kEntrySize);
    // The seed depends only on the index, so every run writes the same bytes, while the odd
    // multiplier gives each entry a different sequence.
    uint32_t x = uint32_t(index) * 2654435761u + 7;
    while (bytes.size() < kEntrySize)
    {
        x = x * 1664525u + 1013904223u;
        const std::string row = "vertex " + std::to_string(x % 100000) + " " + std::to_string((x >> 8) % 977) + " 0.5\n";
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    // The last row usually runs past the target; cutting it makes every entry exactly kEntrySize,
    // which the throughput figures rely on.
    bytes.resize(kEntrySize);
    return bytes;
}

struct Package
{
    std::string path;
    std::vector<Chunk> chunks;

    Package()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/druxBench.XXXXXX";
        path = std::string(mkdtemp(folder)) + "/large.drux";
        {
            const char* const properties[] = {"generator", "bench", nullptr, nullptr};
            auto writer = mRef<mDruxWriter>::adopt(mDruxWriter::create(mOpenStream(path.c_str(), 15), properties, 13));
            const int64_t section = writer->addSection(mString("file"), 1);
            // Chunks unpack to at most 65536 bytes here; the raw buffer in BM_FileReadAndLz4Decode
            // has the same size and must grow with this value.
            writer->setSectionCompression(mString("lz4"), 65536, 0, section);
            for (size_t k = 0; k < kEntryCount; ++k)
            {
                DruxSegmentInfo* entry = writer->addEntry(("entry" + std::to_string(k)).c_str(), section, false);
                auto stream = mRef<mStream>::adopt(writer->openEntryStream(entry, mDruxChunkIndexed));
                const auto content = entryContent(k);
                stream->write(content.data(), content.size());
            }
            // The inner scope then drops the writer before findChunks opens the same path for
            // reading.
            writer->finish();
        }
        findChunks();
    }

    // Cutting the path at its last slash leaves the temporary folder, so the package goes together
    // with the folder made for it.
    ~Package() { std::system(("rm -rf '" + path.substr(0, path.rfind('/')) + "'").c_str()); }

    // Where each chunk's payload lies, found by walking the data area once.
    void findChunks()
    {
        auto* file = static_cast<mSeekableStream*>(mOpenStream(path.c_str(), mOpenRead));
        auto reader = mRef<mDruxReader>::adopt(mDruxReader::open(file, 0));
        const int64_t dataStart = reader->dataStart();
        auto* again = static_cast<mSeekableStream*>(mOpenStream(path.c_str(), mOpenRead));
        // The whole file is copied from offset 0, so positions in this stream equal file offsets.
        // The reader below adopts the stream, which is why it is not released here.
        auto* memory = new mMemoryStream();
        again->copyTo(memory, uint64_t(again->size()));
        again->release();
        memory->seek(dataStart, mSeekableStream::kFromStart);
        BMLReader bml(memory, BMLReader::Reference::Adopt);
        size_t rawLength = 0;
        // The walk ends at the first element after the data area's chunks, or when next() gives 0.
        for (int type = bml.next(); type != 0 && type != BML_ELEMENT; type = bml.next())
        {
            // The raw length comes ahead of the blob it belongs to, so it is held until that blob
            // turns up.
            if (bml.id() == mDruxId::kChunkRawLength)
                rawLength = size_t(bml.integerValue());
            if (type == BML_BLOB)
            {
                chunks.push_back({size_t(memory->tell()), size_t(bml.blobLength()), rawLength});
                // Without this reset a stored chunk, which has no raw length of its own, would
                // inherit the previous chunk's and be decoded as LZ4.
                rawLength = 0;
            }
        }
    }
};

// Built on the first call and shared by both benchmarks. They call it ahead of their timing loops,
// so writing the package is not measured; the folder is removed at program exit.
Package& package()
{
    static Package instance;
    return instance;
}

} // namespace druxBench

// The floor: the file's bytes read in 1 MiB pieces, then every LZ4 chunk decoded.
static void BM_FileReadAndLz4Decode(benchmark::State& state)
{
    auto& package = druxBench::package();
    std::vector<char> file;
    std::vector<char> raw(65536);
    for (auto _ : state)
    {
        // Clearing keeps the capacity, so only the first pass pays for growing the buffer.
        file.clear();
        const int descriptor = open(package.path.c_str(), O_RDONLY);
        std::vector<char> piece(druxBench::kPiece);
        // read gives 0 at the end of the file and -1 on an error; the signed type lets both end
        // the loop.
        for (ssize_t got; (got = read(descriptor, piece.data(), piece.size())) > 0;)
            file.insert(file.end(), piece.begin(), piece.begin() + got);
        close(descriptor);
        for (const auto& chunk : package.chunks)
        {
            // Stored chunks are copied so that their bytes cost something too. Each chunk
            // overwrites the one before, as only the work matters.
            if (chunk.rawLength == 0)
                std::copy_n(file.data() + chunk.payloadStart, chunk.payloadLength, raw.data());
            else
                LZ4_decompress_safe(file.data() + chunk.payloadStart, raw.data(), int(chunk.payloadLength),
                                    int(chunk.rawLength));
        }
        benchmark::DoNotOptimize(raw.data());
    }
    // Counts unpacked bytes, as the other benchmark does, so the two rates compare directly
    // although the file itself is smaller.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(druxBench::kEntryCount * druxBench::kEntrySize));
}

// The package opened from its file and every entry read through its entry stream.
static void BM_PackageEntryStreams(benchmark::State& state)
{
    auto& package = druxBench::package();
    std::vector<unsigned char> buffer(druxBench::kPiece);
    for (auto _ : state)
    {
        // Opening the file and the reader is inside the loop, so its cost is part of the measured
        // time.
        auto* file = static_cast<mSeekableStream*>(mOpenStream(package.path.c_str(), mOpenRead));
        auto reader = mRef<mDruxReader>::adopt(mDruxReader::open(file, 16777216));
        for (int64_t e = 0; e < reader->entryCount(0); ++e)
        {
            auto stream = mRef<myDruxReaderStream>::adopt(myDruxReaderStream::create(reader.get(), reader->entryAt(e, 0)));
            // A 2 MiB entry takes at least two reads into the 1 MiB buffer, then one that returns
            // no data and ends the loop.
            while (stream->read(buffer.data(), buffer.size()) > 0)
                benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(druxBench::kEntryCount * druxBench::kEntrySize));
}

BENCHMARK(BM_FileReadAndLz4Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageEntryStreams)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
