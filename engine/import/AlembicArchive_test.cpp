#include "import/AlembicArchive.h"

#include <fstream>

#include <gtest/gtest.h>

#include "import/abcreader/AbcTestSupport.h"
#include "project/Package.h"
#include "project/ProjectTestSupport.h"

namespace alembicArchiveTest
{
FileReference archiveOnDisk(const std::string& path)
{
    return FileReference(FileName(path), FileName());
}

std::string archiveBytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace alembicArchiveTest

using namespace alembicArchiveTest;

TEST(AlembicArchive, FindsObjectsByPathWithOrWithoutSlashes)
{
    SKIP_WITHOUT_ABC_DATA();
    RefPtr<AlembicArchive> archive(new AlembicArchive(archiveOnDisk(abcTestSupport::dataPath("valid/cube.abc"))));
    ASSERT_TRUE(archive->isOpen());
    const AbcReader::IObject top = archive->topObject();
    ASSERT_GT(top.getNumChildren(), 0u);
    const std::string child = top.getChild(size_t(0)).getName();
    for (const std::string& path : {child, "/" + child, child + "/"})
        EXPECT_EQ(archive->findObject(path).getFullName(), "/" + child) << path;
    EXPECT_EQ(archive->findObject("").getFullName(), top.getFullName());
    EXPECT_EQ(archive->findObject("/").getFullName(), top.getFullName());
    EXPECT_FALSE(archive->findObject("//" + child).valid());
    EXPECT_FALSE(archive->findObject("no such object").valid());
    archive->close();
    EXPECT_FALSE(archive->isOpen());
    EXPECT_FALSE(archive->findObject(child).valid());
}

TEST(AlembicArchive, FilesThatAreNoReadableArchiveStayClosed)
{
    SKIP_WITHOUT_ABC_DATA();
    projectTest::LogCapture log;
    projectTest::TemporaryFolder folder;
    for (const std::string& path : {folder.file("missing.abc").toString(),
                                    folder.write("text.abc", "no archive").toString(),
                                    abcTestSupport::dataPath("hdf5/cube.abc"), std::string()})
        EXPECT_FALSE(AlembicArchive(archiveOnDisk(path)).isOpen()) << path;
}

TEST(AlembicArchive, PackageEntriesOpenThroughTheirStream)
{
    SKIP_WITHOUT_ABC_DATA();
    projectTest::TemporaryFolder folder;
    const FileName packagePath = folder.file("scene.orbx");
    {
        RefPtr<Package> package = Package::open(packagePath, Package::WRITE, false);
        ASSERT_TRUE(package);
        const std::string bytes = archiveBytesOf(abcTestSupport::dataPath("valid/cube.abc"));
        ASSERT_TRUE(package->writeFile(FileName("geo/cube.abc"), bytes.data(), bytes.size()));
        ASSERT_TRUE(package->close());
    }
    EXPECT_TRUE(AlembicArchive(FileReference(FileName("geo/cube.abc"), packagePath)).isOpen());
    EXPECT_FALSE(AlembicArchive(FileReference(FileName("geo/none.abc"), packagePath)).isOpen());
}

TEST(AlembicFileArchive, IsSharedAndOpensOnceTheFileIsReadable)
{
    SKIP_WITHOUT_ABC_DATA();
    projectTest::LogCapture log;
    projectTest::TemporaryFolder folder;
    const FileReference reference = archiveOnDisk(folder.file("late.abc").toString());
    RefPtr<AlembicFileArchive> first = AlembicFileArchive::get(reference);
    EXPECT_EQ(AlembicFileArchive::get(reference), first);
    EXPECT_FALSE(first->openArchive());
    EXPECT_FALSE(first->archive());
    folder.write("late.abc", archiveBytesOf(abcTestSupport::dataPath("valid/cube.abc")));
    EXPECT_TRUE(first->openArchive());
    ASSERT_TRUE(first->archive());
    const RefPtr<AlembicArchive> held = first->archive();
    std::ostringstream out;
    EXPECT_FALSE(first->saveContent(out, nullptr, nullptr));
    EXPECT_TRUE(projectTest::LogCapture::contains("We don't create geometry archives with only attributes"));
    // The last holder of the file data closes the archive for everyone.
    first.reset();
    EXPECT_FALSE(held->isOpen());
}

TEST(AlembicFileArchive, StreamsOgawaFilesAndRefusesHdf5InOneLine)
{
    SKIP_WITHOUT_ABC_DATA();
    const struct
    {
        const char* what;
        std::string path;
        bool streamable;
        size_t errorLines;
    } cases[] = {
        {"an Ogawa file", abcTestSupport::dataPath("valid/cube.abc"), true, 0},
        {"an HDF5 file", abcTestSupport::dataPath("hdf5/cube.abc"), false, 1},
        {"a missing file", "/nowhere/missing.abc", false, 1},
    };
    for (const auto& c : cases)
    {
        projectTest::LogCapture log;
        const size_t before = log.lines().size();
        RefPtr<AlembicFileArchive> file(new AlembicFileArchive(archiveOnDisk(c.path)));
        EXPECT_EQ(file->isStreamable(), c.streamable) << c.what;
        EXPECT_EQ(log.lines().size() - before, c.errorLines) << c.what;
    }
    // Archives are only read: a copy is refused with a line, not written half.
    RefPtr<AlembicFileArchive> file(new AlembicFileArchive(archiveOnDisk(abcTestSupport::dataPath("valid/cube.abc"))));
    ASSERT_TRUE(file->openArchive());
    std::ostringstream out;
    projectTest::LogCapture log;
    EXPECT_FALSE(file->copyTo(out));
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(projectTest::LogCapture::contains("Can't copy the Alembic archive"));
}
