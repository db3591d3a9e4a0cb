// The archive reader's full decode of the Alembic test archives against the floor that the same
// bytes set: reading every group and data block of the file plainly, without decoding. Both run
// twice in the same run: on the file through pread, and on the file's bytes held in memory
// (where a plain read copies each block into one buffer), which shows the decoding's own cost
// without the read calls. Prints a Markdown table.
//
//   abcreader_bench [folder with valid/ and usd/]   (default: the shared data beside the checkout)
//
// Decoding walks every stored object (an instance is not walked again below the instance: its
// source is decoded where it lives), every property and, per array sample index, the sample
// key; it reads a sample's data only when the key differs from the one before, as the geometry
// reader does. Scalars are read at every sample index.

#include "import/abcreader/AbcException.h"
#include "import/abcreader/IArchive.h"
#include "import/abcreader/IArrayProperty.h"
#include "import/abcreader/ICompoundProperty.h"
#include "import/abcreader/IObject.h"
#include "import/abcreader/IScalarProperty.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace abcreaderBench {

using namespace AbcReader;

void decodeCompound(const ICompoundProperty& compound, size_t& bytes)
{
    for (size_t i = 0; i < compound.getNumProperties(); ++i)
    {
        const PropertyHeader& header = compound.getPropertyHeader(i);
        if (header.isCompound())
        {
            decodeCompound(ICompoundProperty(compound, header.name), bytes);
        }
        else if (header.isScalar())
        {
            const IScalarProperty property(compound, header.name);
            const DataType type = header.dataType;
            std::vector<uint8_t> values(type.numBytes());
            std::vector<std::string> texts(type.extent);
            std::vector<std::wstring> wideTexts(type.extent);
            void* out = type.pod == kStringPOD ? static_cast<void*>(texts.data())
                        : type.pod == kWstringPOD ? static_cast<void*>(wideTexts.data())
                                                  : static_cast<void*>(values.data());
            for (size_t s = 0; s < property.getNumSamples(); ++s)
            {
                property.get(out, index_t(s));
                bytes += values.size();
            }
        }
        else
        {
            const IArrayProperty property(compound, header.name);
            ArraySampleKey previous;
            for (size_t s = 0; s < property.getNumSamples(); ++s)
            {
                ArraySampleKey key;
                property.getKey(key, index_t(s));
                if (s == 0 || key != previous)
                {
                    ArraySamplePtr sample;
                    property.get(sample, index_t(s));
                    bytes += sample->numBytes() + sample->size();
                }
                previous = key;
            }
        }
    }
}

void decodeObject(const IObject& object, size_t& bytes)
{
    decodeCompound(object.getProperties(), bytes);
    for (size_t i = 0; i < object.getNumChildren(); ++i)
    {
        const IObject child = object.getChild(i);
        if (!child.isInstanceRoot())
            decodeObject(child, bytes);
    }
}

size_t decode(const IArchive& archive)
{
    size_t bytes = 0;
    decodeObject(archive.getTop(), bytes);
    return bytes;
}

// The floor: every group and data block read once, nothing decoded; from the file, or from its
// bytes in memory when they are given.
class PlainReader
{
public:
    explicit PlainReader(const std::string& path) : mFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    explicit PlainReader(const std::vector<uint8_t>& bytes) : mMemory(&bytes) {}
    ~PlainReader()
    {
        if (mFile >= 0)
            ::close(mFile);
    }

    size_t readAll()
    {
        uint8_t header[16];
        read(0, header, 16);
        uint64_t root;
        std::copy(header + 8, header + 16, reinterpret_cast<uint8_t*>(&root));
        group(root);
        return mBytes;
    }

private:
    void read(uint64_t offset, void* out, size_t size)
    {
        if (mMemory)
        {
            if (offset + size > mMemory->size())
                throw Exception("short read");
            std::copy_n(mMemory->data() + offset, size, static_cast<uint8_t*>(out));
        }
        else if (::pread(mFile, out, size, off_t(offset)) != ssize_t(size))
            throw Exception("short read");
    }

    void group(uint64_t offset)
    {
        if (offset == 0 || !mSeen.insert(offset).second)
            return;
        uint64_t count;
        read(offset, &count, 8);
        std::vector<uint64_t> refs(count);
        read(offset + 8, refs.data(), count * 8);
        for (uint64_t ref : refs)
        {
            if ((ref >> 63) == 0)
            {
                group(ref);
                continue;
            }
            const uint64_t block = ref & ~(uint64_t(1) << 63);
            if (block == 0)
                continue;
            uint64_t size;
            read(block, &size, 8);
            mBuffer.resize(size);
            read(block + 8, mBuffer.data(), size);
            mBytes += size;
        }
    }

    int mFile = -1;
    const std::vector<uint8_t>* mMemory = nullptr;
    std::unordered_set<uint64_t> mSeen;
    std::vector<uint8_t> mBuffer;
    size_t mBytes = 0;
};


// Seconds per call: the best of five batches of at least 50 ms each.
template <class Function>
double secondsPerCall(Function function, size_t& sink)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int batch = 0; batch < 5; ++batch)
    {
        size_t calls = 0;
        const Clock::time_point start = Clock::now();
        double elapsed = 0;
        do
        {
            sink += function();
            ++calls;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        } while (elapsed < 0.05);
        best = std::min(best, elapsed / double(calls));
    }
    return best;
}

} // namespace abcreaderBench

int main(int argc, char** argv)
{
    using namespace abcreaderBench;
    const std::string folder = argc > 1 ? argv[1] : std::string(ZIZUZA_SOURCE_DIR) + "/../shared/data/alembic";
    std::vector<std::string> paths;
    for (const char* sub : {"valid", "usd"})
    {
        const std::filesystem::path dir = std::filesystem::path(folder) / sub;
        if (!std::filesystem::is_directory(dir))
        {
            std::fprintf(stderr, "no test archives at %s\n", dir.c_str());
            return 1;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".abc")
                paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());

    size_t sink = 0;
    double totals[4] = {};
    std::printf("| archive | bytes | file: decode µs | file: plain µs | ratio | memory: decode µs | memory: plain µs "
                "| ratio |\n|---|---|---|---|---|---|---|---|\n");
    for (const std::string& path : paths)
    {
        auto bytes = std::make_shared<std::vector<uint8_t>>(std::filesystem::file_size(path));
        PlainReader(path).readAll();
        {
            const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (::pread(file, bytes->data(), bytes->size(), 0) != ssize_t(bytes->size()))
                return 1;
            ::close(file);
        }
        const IArchive inMemory = IArchive::openMemory(bytes, path);
        const double times[4] = {
            secondsPerCall([&] { return decode(IArchive::openFile(path)); }, sink),
            secondsPerCall([&] { return PlainReader(path).readAll(); }, sink),
            secondsPerCall([&] { return decode(IArchive::openMemory(bytes, path)); }, sink),
            secondsPerCall([&] { return PlainReader(*bytes).readAll(); }, sink),
        };
        for (int i = 0; i < 4; ++i)
            totals[i] += times[i];
        std::printf("| %s | %zu | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f |\n",
                    std::filesystem::path(path).filename().c_str(), bytes->size(), times[0] * 1e6, times[1] * 1e6,
                    times[0] / times[1], times[2] * 1e6, times[3] * 1e6, times[2] / times[3]);
    }
    std::printf("| all %zu archives | | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f |\n", paths.size(), totals[0] * 1e6,
                totals[1] * 1e6, totals[0] / totals[1], totals[2] * 1e6, totals[3] * 1e6, totals[2] / totals[3]);
    return sink == 0 ? 1 : 0;
}
