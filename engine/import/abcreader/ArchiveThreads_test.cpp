// Reads from several threads while another closes the archive: every read either succeeds or
// fails with the closed archive's error, and none touches freed memory (run it under the
// thread and address sanitizers).

#include "AbcTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

namespace archiveThreadsTest {

using namespace AbcReader;

struct ReaderResult
{
    int cleanWalks = 0;
    std::vector<std::string> lastErrors;
};

bool allClosed(const std::vector<std::string>& errors)
{
    for (const std::string& error : errors)
        if (error.find("the archive is closed") == std::string::npos)
            return false;
    return !errors.empty();
}

// Walks the archive until a walk fails; reports each clean walk.
void readUntilClosed(const IArchive& archive, ReaderResult& result, std::atomic<int>& cleanWalks)
{
    for (;;)
    {
        abcTestSupport::Walk walk;
        walk.describe = false;
        walk.guarded([&] { walk.archive(archive); });
        if (!walk.errors.empty())
        {
            result.lastErrors = walk.errors;
            return;
        }
        ++result.cleanWalks;
        ++cleanWalks;
    }
}

// Reads the samples of a property opened before the close, as a mesh animator does.
void readPropertyUntilClosed(const IArrayProperty& positions, ReaderResult& result, std::atomic<int>& cleanWalks)
{
    for (;;)
    {
        try
        {
            for (size_t i = 0; i < positions.getNumSamples(); ++i)
            {
                ArraySamplePtr sample;
                positions.get(sample, index_t(i));
            }
        }
        catch (const Exception& error)
        {
            result.lastErrors = {error.what()};
            return;
        }
        ++result.cleanWalks;
        ++cleanWalks;
    }
}

void closeWhileReading(IArchive archive)
{
    const IPolyMesh mesh(IObject(IObject(archive.getTop(), "sphere_object1"), "transform1"));
    std::vector<ReaderResult> results(4);
    std::atomic<int> cleanWalks{0};
    std::vector<std::thread> readers;
    readers.emplace_back(readPropertyUntilClosed, std::cref(mesh.getSchema().getPositionsProperty()),
                         std::ref(results[0]), std::ref(cleanWalks));
    for (size_t i = 1; i < results.size(); ++i)
        readers.emplace_back(readUntilClosed, std::cref(archive), std::ref(results[i]), std::ref(cleanWalks));
    std::thread closer([&] {
        while (cleanWalks.load() < 8)
            std::this_thread::yield();
        IArchive(archive).close();
    });
    closer.join();
    for (std::thread& reader : readers)
        reader.join();
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_TRUE(allClosed(results[i].lastErrors))
            << "reader " << i << " ended with " << (results[i].lastErrors.empty() ? "" : results[i].lastErrors[0]);
    EXPECT_FALSE(archive.isOpen());
}

TEST(ArchiveThreads, FourThreadsReadWhileAFifthCloses)
{
    SKIP_WITHOUT_ABC_DATA();
    const std::string path = abcTestSupport::dataPath("usd/testUsdAbcIsConstant.abc");
    closeWhileReading(IArchive::openFile(path));
    auto bytes = abcTestSupport::readBytes(path);
    closeWhileReading(IArchive::openStream(std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())),
                                           path));
    closeWhileReading(MemoryArchive::copyOf(IArchive::openFile(path)));
}

} // namespace archiveThreadsTest
