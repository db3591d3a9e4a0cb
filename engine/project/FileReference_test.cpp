#include "project/FileReference.h"

#include <fstream>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "base/Log.h"

namespace fileReferenceTest
{
std::vector<std::string>& loggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void recordLine(const char* line)
{
    loggedLines().emplace_back(line ? line : "");
}

TEST(FileReferenceTest, PrintsPackagedEntriesWithTheirPackage)
{
    const FileReference packaged(FileName("textures/a.png"), FileName("/p/scene.drux"));
    EXPECT_EQ(packaged.toString(false), "/p/scene.drux::textures/a.png");
    EXPECT_EQ(packaged.toString(true), "/p/scene.drux::a.png");
    EXPECT_EQ(FileReference(FileName("/d/b.png"), FileName()).toString(true), "/d/b.png");
}

TEST(FileReferenceTest, ParentsAndResolution)
{
    const FileReference packaged(FileName("textures/a.png"), FileName("/p/scene.drux"));
    struct Case
    {
        const char* what;
        FileReference result;
        std::string file;
        std::string package;
    };
    const Case cases[] = {
        {"parent inside the package", packaged.parent(), "textures", "/p/scene.drux"},
        {"parent of the package root", FileReference(FileName(), FileName("/p/scene.drux")).parent(), "/p", ""},
        {"parent on disk", FileReference(FileName("/d/e/f.png"), FileName()).parent(), "/d/e", ""},
        {"absolute paths leave the package", packaged.resolve(FileName("/x/y.png")), "/x/y.png", ""},
        {"relative paths stay inside", packaged.resolve(FileName("b.png")), "textures/a.png/b.png", "/p/scene.drux"},
        {"climbing out ends beside the package",
         FileReference(FileName("textures"), FileName("/p/scene.drux")).resolve(FileName("../../b.png")), "/p/b.png",
         ""},
        {"on disk a relative path joins", FileReference(FileName("/d"), FileName()).resolve(FileName("e/f.png")),
         "/d/e/f.png", ""},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.result.file.toString(), test.file) << test.what;
        EXPECT_EQ(test.result.package.toString(), test.package) << test.what;
    }
}

TEST(FileReferenceTest, ExistenceOnDiskAndInPackages)
{
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("fileref-%%%%-%%%%");
    boost::filesystem::create_directories(folder);
    const std::string file = (folder / "a.txt").string();
    std::ofstream(file) << "x";
    EXPECT_TRUE(FileReference(FileName(file), FileName()).existsAsFile());
    EXPECT_FALSE(FileReference(FileName((folder / "none.txt").string()), FileName()).existsAsFile());
    EXPECT_FALSE(FileReference(FileName(file), FileName((folder / "missing.drux").string())).existsAsFile());
    // A file that is no package holds no entries.
    EXPECT_FALSE(FileReference(FileName("a.txt"), FileName(file)).existsAsFile());

    loggedLines().clear();
    Log::addCallback(&recordLine);
    EXPECT_FALSE(FileReference(FileName("relative.txt"), FileName()).existsAsFile());
    EXPECT_FALSE(FileReference(FileName("a.txt"), FileName("relative.drux")).existsAsFile());
    Log::removeCallback(&recordLine);
    ASSERT_EQ(loggedLines().size(), 2u);
    for (const std::string& line : loggedLines())
        EXPECT_NE(line.find("FileName::existsAsFile() can be called only on absolute file names"), std::string::npos);
    boost::filesystem::remove_all(folder);
}

TEST(FileReferenceTest, EqualityComparesExactlyOnThisFileSystem)
{
    const FileReference lower(FileName("a/b.png"), FileName("/p/scene.drux"));
    EXPECT_EQ(lower, FileReference(FileName("a/b.png"), FileName("/p/scene.drux")));
    // Two files that differ in case are two files here.
    EXPECT_NE(lower, FileReference(FileName("A/B.PNG"), FileName("/P/SCENE.DRUX")));
    EXPECT_NE(lower, FileReference(FileName("a/b.png"), FileName("/p/other.drux")));
    EXPECT_NE(FileReference(FileName("x/y.png"), FileName()), FileReference(FileName("/x/y.png"), FileName()));
}

TEST(FileReferenceTest, OrderTakesThePackageFirst)
{
    struct Case
    {
        const char* what;
        FileReference lesser;
        FileReference greater;
    };
    const Case cases[] = {
        {"a disk file before a packaged one", FileReference(FileName("z.png"), FileName()),
         FileReference(FileName("a.png"), FileName("/p.drux"))},
        {"fewer package tokens first", FileReference(FileName("z.png"), FileName("/p.drux")),
         FileReference(FileName("a.png"), FileName("/a/p.drux"))},
        {"equal packages: the files decide", FileReference(FileName("a.png"), FileName("/p.drux")),
         FileReference(FileName("b.png"), FileName("/p.drux"))},
        {"relative before absolute", FileReference(FileName("x/y.png"), FileName()),
         FileReference(FileName("/x/y.png"), FileName())},
        {"upper case bytes order first", FileReference(FileName("B.png"), FileName()),
         FileReference(FileName("a.png"), FileName())},
    };
    for (const Case& test : cases)
    {
        EXPECT_TRUE(test.lesser < test.greater) << test.what;
        EXPECT_FALSE(test.greater < test.lesser) << test.what;
    }
    const FileReference same(FileName("a.png"), FileName("/p.drux"));
    EXPECT_FALSE(same < same);
}

TEST(FileReferenceTest, AbsoluteDiskNameIsADiskFile)
{
    const FileReference disk(FileName("/x/y.png"), FileName());
    EXPECT_FALSE(disk.hasPackage());
    EXPECT_EQ(disk.toString(false), "/x/y.png");
    EXPECT_TRUE(FileReference().isEmpty());
}
} // namespace fileReferenceTest
