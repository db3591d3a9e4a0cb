/*
 * Writes small texts into a temporary folder, loads them with ScatterFile::load() and compares the
 * matrices that come out. The caller's attributes come from Settings, while transformsOf() and
 * equal() fetch and compare the results. Loads bypass the cache except in the test about sharing,
 * so each of them has to read its file anew. Failures are expected as null pointers, not as
 * exceptions.
 */
#include "import/ScatterFile.h"

#include <string>

#include <gtest/gtest.h>

#include "nodes/AttributeContainer.h"
#include "nodetypes/NodeTypesTestSupport.h"
#include "project/Package.h"
#include "project/ProjectTestSupport.h"

namespace scatterFileTest
{
using Matrix = Zizuza::Matrix<float>;

// Stands in for the attributes a node hands to load(). container() returns a reference into this
// object; a temporary Settings in the argument list lives until the load() call is over, which is
// long enough.
struct Settings
{
    TestAttributes attributes{AttributeInfo::makeInt(A_GEOIMP_SCALE_UNIT, "", 4),
                              AttributeInfo::makeBool(A_INHERIT, "", true),
                              AttributeInfo(A_TRANSFORMS, AT_MATRIX, true, "")};
    explicit Settings(int unit) { attributes[A_GEOIMP_SCALE_UNIT].setInt(unit); }
    const AttributeContainer& container() const { return attributes.container; }
};

// Copies the matrices, so the result stays usable after the file object is gone.
std::vector<Matrix> transformsOf(const RefPtr<ScatterFile>& file)
{
    const auto array = file->attributes().valueById(A_TRANSFORMS).getMatrixArray();
    return std::vector<Matrix>(array->begin(), array->end());
}

// Compares without tolerance. Expected values therefore have to come from the same float
// arithmetic as the loader's, such as 10 * 0.0254f instead of a rounded decimal.
bool equal(const Matrix& a, const Matrix& b)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c])
                return false;
    return true;
}
} // namespace scatterFileTest

using namespace scatterFileTest;
using projectTest::LogCapture;
using projectTest::TemporaryFolder;

TEST(ScatterFile, ConvertsOnlyTheTranslationToMetres)
{
    TemporaryFolder folder;
    struct Case
    {
        const char* name;
        const char* text;
        int unit;
        Matrix expected;
    };
    // Unit 15 has no known length, and its translation of 3, 4, 5 must come through unchanged, as
    // with a factor of 1.
    const Case cases[] = {
        {"centimetres", "1,0,0,100;0,1,0,0;0,0,1,0", 2, {{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}}}},
        // A CSV in inches: the scale of 2 stays, the translation becomes metres.
        {"inches.csv", "2,0,0,10\r\n0,2,0,20\r\n0,0,2,-100\r\n", 8,
         {{{2, 0, 0, 10 * 0.0254f}, {0, 2, 0, 20 * 0.0254f}, {0, 0, 2, -100 * 0.0254f}}}},
        {"metres", "0.5 0 0 3 0 0.5 0 4 0 0 0.5 5", 4, {{{0.5f, 0, 0, 3}, {0, 0.5f, 0, 4}, {0, 0, 0.5f, 5}}}},
        {"unknown unit", "1 0 0 3 0 1 0 4 0 0 1 5", 15, {{{1, 0, 0, 3}, {0, 1, 0, 4}, {0, 0, 1, 5}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FileName file = folder.write(c.name, c.text);
        RefPtr<ScatterFile> scatter = ScatterFile::load(FileReference(file, FileName()), Settings(c.unit).container(), true);
        ASSERT_TRUE(scatter);
        const std::vector<Matrix> transforms = transformsOf(scatter);
        ASSERT_EQ(transforms.size(), 1u);
        EXPECT_TRUE(equal(transforms[0], c.expected));
        // The attribute keeps the unit of the file, although the matrices are in metres by now.
        EXPECT_EQ(scatter->attributes().valueById(A_GEOIMP_SCALE_UNIT).getInt(), c.unit);
    }
}

TEST(ScatterFile, EveryTwelveNumbersAreOneMatrixWhateverTheSeparators)
{
    TemporaryFolder folder;
    std::string twelveLines;
    for (const char* n : {"1", "0", "0", "7", "0", "1", "0", "8", "0", "0", "1", "9"})
        twelveLines += std::string(n) + "\n";
    const std::string oneLine = "1 0 0 7 0 1 0 8 0 0 1 9";
    const std::string tabs = "1\t0\t0\t7\t0\t1\t0\t8\t0\t0\t1\t9";
    const struct
    {
        std::string text;
        size_t matrices;
    } cases[] = {{oneLine, 1}, {twelveLines, 1}, {tabs, 1}, {oneLine + " " + oneLine, 2},
                 {oneLine + " " + oneLine + " 5", 2}};
    // Each case overwrites the same t.txt, so the cache must be bypassed: a hit would return the
    // matrices of an earlier case.
    for (const auto& c : cases)
    {
        const FileName file = folder.write("t.txt", c.text);
        RefPtr<ScatterFile> scatter = ScatterFile::load(FileReference(file, FileName()), Settings(4).container(), true);
        ASSERT_TRUE(scatter) << c.text;
        const std::vector<Matrix> transforms = transformsOf(scatter);
        // The last case has 25 numbers: two matrices come out and the single number left over is
        // dropped without failing the load.
        ASSERT_EQ(transforms.size(), c.matrices);
        // Checking the last matrix shows, for 24 numbers, that the second one starts exactly at
        // number 13.
        EXPECT_TRUE(equal(transforms.back(), {{{1, 0, 0, 7}, {0, 1, 0, 8}, {0, 0, 1, 9}}}));
    }
}

TEST(ScatterFile, IncompleteMissingAndRelativeFilesLoadNothing)
{
    TemporaryFolder folder;
    LogCapture log;
    // One number short of a matrix, so the list stays empty and load() gives null.
    const FileName eleven = folder.write("eleven.csv", "1 0 0 0 0 1 0 0 0 0 1");
    EXPECT_FALSE(ScatterFile::load(FileReference(eleven, FileName()), Settings(4).container(), true));
    EXPECT_FALSE(ScatterFile::load(FileReference(folder.file("missing.csv"), FileName()), Settings(4).container(), true));
    EXPECT_FALSE(ScatterFile::load(FileReference(FileName("relative.csv"), FileName()), Settings(4).container(), true));

    // The transforms a node already holds are no content of a file that cannot be read.
    Settings holding(4);
    const Matrix identity = Matrix::identity();
    // load() copies this matrix into the new object along with the unit, so only the reset in
    // loadContent() keeps the missing file from looking like one with a transform.
    holding.attributes[A_TRANSFORMS].setMatrixArray(ConstRefArray<Matrix>::copyOf(&identity, 1));
    EXPECT_FALSE(ScatterFile::load(FileReference(folder.file("gone.csv"), FileName()), holding.container(), true));
}

TEST(ScatterFile, LoadedFilesAreSharedUnlessTheCacheIsBypassed)
{
    TemporaryFolder folder;
    const FileReference reference(folder.write("shared.csv", "1 0 0 0 0 1 0 0 0 0 1 0"), FileName());
    RefPtr<ScatterFile> first = ScatterFile::load(reference, Settings(4).container(), false);
    ASSERT_TRUE(first);
    // Compares the pointers: the second load must return the very same object, not an equal one.
    EXPECT_EQ(ScatterFile::load(reference, Settings(4).container(), false), first);
    RefPtr<ScatterFile> fresh = ScatterFile::load(reference, Settings(4).container(), true);
    ASSERT_TRUE(fresh);
    // first still holds its object, so the fresh one cannot have been given the same address, and
    // different pointers prove a second object.
    EXPECT_NE(fresh, first);
}

TEST(ScatterFile, ReadsPackageEntriesAndIsNeverWrittenIntoOne)
{
    TemporaryFolder folder;
    const FileName packagePath = folder.file("scene.orbx");
    {
        // The block makes sure that the writing side is closed and released before load() opens
        // the same package for reading.
        RefPtr<Package> package = Package::open(packagePath, Package::WRITE, false);
        ASSERT_TRUE(package);
        const std::string text = "1 0 0 100 0 1 0 0 0 0 1 0";
        ASSERT_TRUE(package->writeFile(FileName("data/t.csv"), text.data(), text.size()));
        ASSERT_TRUE(package->close());
    }
    RefPtr<ScatterFile> scatter =
        ScatterFile::load(FileReference(FileName("data/t.csv"), packagePath), Settings(1).container(), true);
    ASSERT_TRUE(scatter);
    // Unit 1 is the millimetre, so 100 becomes 0.1. The comparison allows for the rounding of that
    // product.
    EXPECT_FLOAT_EQ(transformsOf(scatter)[0].m[0][3], 0.1f);

    LogCapture log;
    std::ostringstream out;
    EXPECT_FALSE(scatter->saveContent(out, nullptr, nullptr));
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(LogCapture::contains("We don't create geometry scatter file archives"));
}
