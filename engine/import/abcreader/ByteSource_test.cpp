/*
 * Checks that the file, stream and memory sources return the same bytes for reads chosen around
 * the page size and the paged read limit, and that opening fails for a missing path and for a
 * folder. The fixture writes one random buffer to a temporary file and keeps it as the reference
 * for each comparison.
 */
#include "AbcException.h"
#include "ByteSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace byteSourceTest {

using namespace AbcReader;

class ByteSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixed seed gives the same bytes in every run.
        std::mt19937 random(7);
        // Three full pages and a last one of 123 bytes, 12411 in all.
        mBytes = std::make_shared<std::vector<uint8_t>>(3 * 4096 + 123);
        for (uint8_t& byte : *mBytes)
            byte = uint8_t(random());
        mPath = (std::filesystem::temp_directory_path()
                 / ("abcreader_bytes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_"
                    + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".bin"))
                    .string();
        // The temporary stream is closed at the end of the statement, so the bytes are written out
        // before a test opens the path.
        std::ofstream(mPath, std::ios::binary).write(reinterpret_cast<const char*>(mBytes->data()),
                                                     std::streamsize(mBytes->size()));
    }

    void TearDown() override { std::filesystem::remove(mPath); }

    std::shared_ptr<std::vector<uint8_t>> mBytes;
    std::string mPath;
};

// Reads across page edges, at the very end, small and large, from every kind of source.
TEST_F(ByteSources, EveryKindReadsTheSameBytes)
{
    std::vector<std::unique_ptr<ByteSource>> sources;
    sources.push_back(ByteSource::openFile(mPath));
    sources.push_back(ByteSource::fromStream(
        std::make_unique<std::istringstream>(std::string(mBytes->begin(), mBytes->end()))));
    sources.push_back(ByteSource::fromMemory(mBytes));
    const size_t size = mBytes->size();
    // 4090 + 12 crosses a page edge, 12000 + 300 runs into the short last page, and 1024 against
    // 1025 bytes falls on either side of the paged limit.
    const std::pair<size_t, size_t> reads[] = {
        {0, 8},           {4090, 12},       {4096, 1},    {size - 8, 8},  {size - 1, 1}, {100, 1024},
        {100, 1025},      {7000, 5000},     {0, size},    {4095, 4098},   {12000, 300},  {3, 0},
    };
    for (const auto& source : sources)
    {
        EXPECT_EQ(source->size(), size);
        for (const auto& read : reads)
        {
            std::vector<uint8_t> out(read.second);
            source->read(read.first, out.data(), out.size());
            EXPECT_TRUE(std::equal(out.begin(), out.end(), mBytes->begin() + std::ptrdiff_t(read.first)))
                << read.first << " + " << read.second;
        }
    }
}

TEST_F(ByteSources, MissingFilesAndFoldersAreErrors)
{
    EXPECT_THROW(ByteSource::openFile(mPath + ".missing"), Exception);
    // A folder can be opened for reading on POSIX systems, so it is the regular file check that
    // refuses it.
    EXPECT_THROW(ByteSource::openFile(std::filesystem::temp_directory_path().string()), Exception);
}

} // namespace byteSourceTest
