// Packages whose chunks and index are compressed with the "rolz" method (the LibComp codec).
#include "Drux/src/mDruxTestSupport.h"

#include <fstream>
#include <iterator>

namespace mDruxRolzTest {

using Bytes = mDruxTestSupport::Bytes;

// Adds nothing to the base fixture; the separate name gives these cases their own suite, while the
// captured log lines that hasDruxError searches come from LoggedPackageTest.
class RolzPackage : public mDruxTestSupport::LoggedPackageTest
{
};

Bytes installedText()
{
    // An absent or unreadable file leaves the vector empty, and 35000 generated bytes then stand
    // in, so the limits below must hold for either source.
    std::ifstream file("/usr/share/common-licenses/GPL-3", std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return bytes.empty() ? mDruxTestSupport::text(35000) : bytes;
}

TEST_F(RolzPackage, ChunksAndIndexRoundTrip)
{
    // Mixes compressible, noisy, tiny and empty content: neighbouring entries share blocks, and
    // the empty one must still be found and read back as nothing without reporting damage.
    const std::vector<std::pair<std::string, Bytes>> entries = {
        {"licence.txt", installedText()},
        {"noise.bin", mDruxTestSupport::pattern(30000, 3)},
        {"scene.rvs", mDruxTestSupport::text(70000)},
        {"small", Bytes{'o', 'k'}},
        {"empty", Bytes()},
    };
    // With the 35000-byte fallback the total is 135002, so the package must stay under 90001 bytes
    // although the 30000 noise bytes offer little to compress.
    size_t rawTotal = 0;
    for (const auto& entry : entries)
        rawTotal += entry.second.size();
    for (int32_t budget : {1 << 20, 2048}) {
        SCOPED_TRACE(budget);
        const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [&](mDruxWriter& w) {
            w.setIndexCompression(mString("rolz"), 1 << 16);
            const int64_t s = w.addSection(mString("file"), 1);
            w.setSectionCompression(mString("rolz"), 16384, budget, s);
            // Pieces of 5000 do not divide the 16384-byte block: counted from an empty block, the
            // fourth piece puts 1384 bytes into the full one and 3616 into the next.
            for (const auto& [name, content] : entries)
                mDruxTestSupport::writeEntry(w, name.c_str(), s, content, mDruxChunkIndexed, 5000);
        });
        // text compresses, so the package is far smaller than what it holds
        EXPECT_LT(package.size(), rawTotal * 2 / 3);

        mDruxTestSupport::OpenedPackage opened(package);
        ASSERT_TRUE(opened.reader);
        ASSERT_EQ(opened.reader->entryCount(0), int64_t(entries.size()));
        for (const auto& [name, content] : entries) {
            const DruxSegmentInfo* entry = opened.reader->findEntry(mString(name.c_str()), 0);
            ASSERT_NE(entry, nullptr) << name;
            // Starts true so that the check below also proves readEntry stored its result.
            bool failed = true;
            EXPECT_EQ(mDruxTestSupport::readEntry(opened.reader.get(), entry, &failed), content) << name;
            EXPECT_FALSE(failed) << name;
        }
        EXPECT_FALSE(hasDruxError());
    }
}

TEST_F(RolzPackage, BudgetsNoStreamCanHaveStoreTheData)
{
    const Bytes text = mDruxTestSupport::text(20000);
    const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [&](mDruxWriter& w) {
        const int64_t s = w.addSection(mString("file"), 1);
        // The encoder is expected to decline this budget, so blocks of 8192, 8192 and 3616 bytes
        // go out as they are, and headers and index make the package larger than its text.
        w.setSectionCompression(mString("rolz"), 8192, 1000, s);
        mDruxTestSupport::writeEntry(w, "text", s, text);
    });
    EXPECT_GT(package.size(), text.size());
    mDruxTestSupport::OpenedPackage opened(package);
    ASSERT_TRUE(opened.reader);
    bool failed = true;
    EXPECT_EQ(mDruxTestSupport::readEntry(opened.reader.get(), opened.reader->findEntry(mString("text"), 0), &failed), text);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(hasDruxError());
}

TEST_F(RolzPackage, DamagedChunkFailsTheReadWithAnErrorLine)
{
    const Bytes text = mDruxTestSupport::text(30000);
    const Bytes package = mDruxTestSupport::writePackage(nullptr, 13, [&](mDruxWriter& w) {
        const int64_t s = w.addSection(mString("file"), 1);
        w.setSectionCompression(mString("rolz"), 10000, 1 << 16, s);
        mDruxTestSupport::writeEntry(w, "text", s, text);
    });
    mDruxTestSupport::OpenedPackage intact(package);
    ASSERT_TRUE(intact.reader);
    // Chunk offsets count from dataStart, so the sum is where the second chunk's first header
    // record lies in the package bytes.
    const int64_t secondChunk = intact.reader->dataStart() + intact.reader->chunkAt(1, 0)->offset;
    Bytes damaged = package;
    for (int k = 12; k < 40; ++k)
        damaged[size_t(secondChunk) + size_t(k)] ^= 0x5A;
    mDruxTestSupport::OpenedPackage opened(damaged);
    ASSERT_TRUE(opened.reader);
    bool failed = false;
    const Bytes readBack =
        mDruxTestSupport::readEntry(opened.reader.get(), opened.reader->findEntry(mString("text"), 0), &failed);
    EXPECT_TRUE(failed);
    // The 30000 bytes were cut into three chunks of 10000, so only the first precedes the damage
    // and reaches the caller.
    EXPECT_EQ(readBack, Bytes(text.begin(), text.begin() + 10000));
    EXPECT_TRUE(hasDruxError());
}

} // namespace mDruxRolzTest
