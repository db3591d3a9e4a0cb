// Damaged archives must end in clear errors: no crash, no endless walk, no allocation far beyond
// the archive's own size. This file counts what the process allocates: it replaces the global
// allocation functions of the test binary with counting ones.

#include "AbcTestSupport.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

namespace malformedArchivesTest {

// Bytes held at this moment through the operators below. Static initialisation of both counters
// needs no code at run time, so allocations made by static constructors already find them usable.
std::atomic<size_t> gLiveBytes{0};
std::atomic<size_t> gPeakBytes{0};

// On failure compare_exchange_weak reloads peak, so the loop ends as soon as another thread has
// recorded a mark at least as high as this one.
void noteAllocation(void* pointer)
{
    // The usable size can exceed the request. It is counted because countedRelease can ask for the
    // same figure again from the pointer alone, so each block adds and subtracts the same amount.
    const size_t now = gLiveBytes += malloc_usable_size(pointer);
    size_t peak = gPeakBytes.load();
    while (now > peak && !gPeakBytes.compare_exchange_weak(peak, now))
    {
    }
}

void* countedAllocation(size_t size)
{
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // must return a real pointer for size 0.
    void* pointer = std::malloc(size ? size : 1);
    if (!pointer)
        throw std::bad_alloc();
    noteAllocation(pointer);
    return pointer;
}

void* countedAlignedAllocation(size_t size, std::align_val_t alignment)
{
    // posix_memalign refuses alignments below the size of a pointer, so with 8-byte pointers a
    // request for 4 is raised to 8.
    const size_t align = std::max(size_t(alignment), sizeof(void*));
    void* pointer = nullptr;
    if (posix_memalign(&pointer, align, size ? size : 1) != 0)
        throw std::bad_alloc();
    noteAllocation(pointer);
    return pointer;
}

void countedRelease(void* pointer) noexcept
{
    if (!pointer)
        return;
    // The size must be read before free, after which the block may no longer be queried.
    gLiveBytes -= malloc_usable_size(pointer);
    std::free(pointer);
}

// Bytes allocated at the peak of a call, beyond what was allocated before it.
template <class Function>
size_t peakAllocation(Function function)
{
    const size_t before = gLiveBytes.load();
    // The peak restarts at the current level and can only rise, so the subtraction below cannot
    // wrap. With 1000 bytes live, a rise to 5000 and a fall to 1200, the result is 4000.
    // Allocations of other threads count too.
    gPeakBytes = before;
    function();
    return gPeakBytes.load() - before;
}

} // namespace malformedArchivesTest

void* operator new(size_t size)
{
    return malformedArchivesTest::countedAllocation(size);
}

void* operator new[](size_t size)
{
    return malformedArchivesTest::countedAllocation(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // A bad_alloc leaving this noexcept function would end the process; the nothrow form reports
    // failure as null.
    try
    {
        return malformedArchivesTest::countedAllocation(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return malformedArchivesTest::countedAllocation(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return malformedArchivesTest::countedAlignedAllocation(size, alignment);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return malformedArchivesTest::countedAlignedAllocation(size, alignment);
}

void operator delete(void* pointer) noexcept
{
    malformedArchivesTest::countedRelease(pointer);
}

void operator delete[](void* pointer) noexcept
{
    malformedArchivesTest::countedRelease(pointer);
}

// The passed size is ignored: what has to be subtracted is the usable size that was added.
void operator delete(void* pointer, size_t) noexcept
{
    malformedArchivesTest::countedRelease(pointer);
}

void operator delete[](void* pointer, size_t) noexcept
{
    malformedArchivesTest::countedRelease(pointer);
}

// Blocks from posix_memalign go back through plain free, so the alignment is not needed.
void operator delete(void* pointer, std::align_val_t) noexcept
{
    malformedArchivesTest::countedRelease(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    malformedArchivesTest::countedRelease(pointer);
}

void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    malformedArchivesTest::countedRelease(pointer);
}

void operator delete[](void* pointer, size_t, std::align_val_t) noexcept
{
    malformedArchivesTest::countedRelease(pointer);
}

namespace malformedArchivesTest {

using namespace AbcReader;

// Every error of a walk names the archive. Opening errors end the walk at once.
abcTestSupport::Walk walkBytes(const std::vector<uint8_t>& bytes, const std::string& name, bool describe)
{
    abcTestSupport::Walk walk;
    walk.maxSamples = 8;
    walk.describe = describe;
    walk.guarded([&] {
        walk.archive(IArchive::openMemory(std::make_shared<const std::vector<uint8_t>>(bytes), name));
    });
    return walk;
}

// A few times the archive's size (the walk's own copy of the bytes among them), plus room for
// the fixed structures of the reader.
size_t allocationBound(size_t archiveSize)
{
    // An archive of 1000 bytes may take 65536 + 8000 = 73536 bytes. The fixed part outweighs the
    // other up to 8192 bytes.
    return 64 * 1024 + 8 * archiveSize;
}

TEST(MalformedArchives, EveryDamagedArchiveEndsInClearErrors)
{
    SKIP_WITHOUT_ABC_DATA();
    const std::vector<std::string> paths = abcTestSupport::archivesIn("malformed");
    // Without this an empty folder would pass with nothing tested.
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths)
    {
        const std::vector<uint8_t> bytes = abcTestSupport::readBytes(path);
        const abcTestSupport::Walk walk = walkBytes(bytes, path, true);
        EXPECT_FALSE(walk.errors.empty()) << path << " read without an error:\n" << walk.text;
        for (const std::string& error : walk.errors)
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    }
}

TEST(MalformedArchives, ReadingAllocatesAFewTimesTheArchiveSize)
{
    SKIP_WITHOUT_ABC_DATA();
    for (const char* folder : {"malformed", "valid", "usd"})
        for (const std::string& path : abcTestSupport::archivesIn(folder))
        {
            // Read before the measurement starts, so this copy is not charged to the walk.
            const std::vector<uint8_t> bytes = abcTestSupport::readBytes(path);
            const size_t peak = peakAllocation([&] { walkBytes(bytes, path, false); });
            EXPECT_LE(peak, allocationBound(bytes.size())) << path << " of " << bytes.size() << " bytes";
        }
}

// Damage as fuzzers make it: flipped bits, bytes and whole 64-bit words set to telling values
// (zero, the data flag, sizes near the file's), and cut tails.
std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, std::mt19937_64& random)
{
    // Taken once, so the size-based values below still refer to the undamaged length after a cut.
    const size_t size = bytes.size();
    const int edits = 1 + int(random() % 4);
    // One to four edits. The loop stops once a cut at 0 has emptied the bytes, since a remainder
    // by zero is undefined.
    for (int e = 0; e < edits && !bytes.empty(); ++e)
    {
        const size_t at = size_t(random() % bytes.size());
        switch (random() % 5)
        {
        case 0:
            bytes[at] ^= uint8_t(1u << (random() % 8));
            break;
        case 1:
            bytes[at] = uint8_t(random());
            break;
        case 2:
        {
            // The random() in this table runs whichever entry is then picked, so each pass through
            // this case draws equally often.
            const uint64_t values[] = {0,        uint64_t(1) << 63, size,     size - 8, size + 8,
                                       UINT64_MAX, UINT32_MAX,       random(), 16,       uint64_t(1) << 62};
            const uint64_t value = values[random() % 10];
            // Rounds down to a multiple of 8: position 29 gives word 24. The value is written low
            // byte first, and only in part when an earlier cut left an incomplete last word.
            const size_t word = at & ~size_t(7);
            for (size_t i = 0; i < 8 && word + i < bytes.size(); ++i)
                bytes[word + i] = uint8_t(value >> (8 * i));
            break;
        }
        case 3:
            bytes.resize(at);
            break;
        default:
            bytes[at] = uint8_t(bytes[at] + 1);
            break;
        }
    }
    return bytes;
}

TEST(MalformedArchives, SeededMutationsOfValidArchivesStayClean)
{
    SKIP_WITHOUT_ABC_DATA();
    // A fixed seed repeats the same damage in each run over the same files. One generator serves
    // all archives, so adding a file changes the damage done to those after it.
    std::mt19937_64 random(20240611);
    size_t failures = 0;
    size_t walks = 0;
    for (const char* folder : {"valid", "usd"})
        for (const std::string& path : abcTestSupport::archivesIn(folder))
        {
            const std::vector<uint8_t> original = abcTestSupport::readBytes(path);
            const int rounds = original.size() > 100000 ? 20 : 150;
            for (int round = 0; round < rounds; ++round)
            {
                const std::vector<uint8_t> damaged = mutate(original, random);
                size_t peak = 0;
                abcTestSupport::Walk walk;
                peak = peakAllocation([&] { walk = walkBytes(damaged, path, false); });
                ++walks;
                failures += walk.errors.empty() ? 0 : 1;
                // Measured against the original size, since a cut may leave only a few bytes.
                EXPECT_LE(peak, allocationBound(original.size())) << path << " round " << round;
                for (const std::string& error : walk.errors)
                    ASSERT_EQ(error.rfind(path + ": ", 0), 0u) << error;
            }
        }
    // Most damage shows; some lands in bytes nobody reads (hashes, padding, unused samples).
    EXPECT_GT(failures, walks / 3);
}

} // namespace malformedArchivesTest
