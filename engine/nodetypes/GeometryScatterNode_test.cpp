/*
 * Checks where a scatter node's transforms come from and when its file is read. The fixture gives
 * each test a temporary folder and one scatter node; load sets the file name and evaluates, and
 * transforms copies out the list for comparison. The files hold twelve numbers per transform, the
 * rows of a 3 by 4 matrix whose fourth column is the translation. Some tests rewrite a file on
 * disk to tell a fresh read from a kept one.
 */
#include "nodetypes/GeometryScatterNode.h"

#include "import/ScatterFile.h"
#include "nodetypes/GeometryTestSupport.h"
#include "project/ProjectTestSupport.h"

namespace geometryScatterTest
{
using namespace geometryTest;
using Matrix = Zizuza::Matrix<float>;

class GeometryScatter : public liveGraphTest::LiveGraphTest
{
protected:
    projectTest::TemporaryFolder folder;
    GeometryScatterNode* scatter = nullptr;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        scatter = static_cast<GeometryScatterNode*>(root->createNode(NT_GEO_SCATTER, 0, "", false, true, {0, 0}));
        ASSERT_NE(scatter, nullptr);
    }

    std::vector<Matrix> transforms() const
    {
        const auto array = scatter->attributes().valueById(A_TRANSFORMS).getMatrixArray();
        return {array->begin(), array->end()};
    }

    // An empty path is allowed and makes the node drop its file.
    void load(const std::string& path)
    {
        setText(*scatter, A_FILENAME, path);
        scatter->evaluate(false);
    }

    std::string fileName() const { return scatter->attributes().valueById(A_FILENAME).getString(); }
};
} // namespace geometryScatterTest

using namespace geometryScatterTest;

TEST_F(GeometryScatter, ClientTransformsStayWithoutAFile)
{
    const Matrix moved{{{1, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    scatter->attributes().valueById(A_TRANSFORMS).setMatrixArray(ConstRefArray<Matrix>::copyOf(&moved, 1));
    // Evaluated twice, since an evaluation with an empty file name must leave the client's list
    // alone however often it runs.
    scatter->evaluate(false);
    scatter->evaluate(false);
    ASSERT_EQ(transforms().size(), 1u);
    EXPECT_EQ(transforms()[0].m[0][3], 5.0f);
    EXPECT_TRUE(scatter->isAttributeVisible(A_TRANSFORMS));
    EXPECT_FALSE(scatter->isAttributeVisible(A_RELOAD));
    EXPECT_EQ(scatter->scatterFile(), nullptr);
}

TEST_F(GeometryScatter, AFileInInchesScalesOnlyTheTranslation)
{
    // Set before load, because a unit changed afterwards does not by itself cause a read. One
    // hundred inches are 100 * 0.0254 = 2.54, while the 2 in the first column stays as it is.
    setInt(*scatter, A_GEOIMP_SCALE_UNIT, 8);
    load(folder.write("in.csv", "2,0,0,100\n0,2,0,0\n0,0,2,0\n").toString());
    ASSERT_NE(scatter->scatterFile(), nullptr);
    ASSERT_EQ(transforms().size(), 1u);
    EXPECT_FLOAT_EQ(transforms()[0].m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(transforms()[0].m[0][3], 2.54f);
    EXPECT_FALSE(scatter->isAttributeVisible(A_TRANSFORMS));
    // Emptying the name keeps the loaded transforms as the node's own.
    load("");
    EXPECT_EQ(scatter->scatterFile(), nullptr);
    EXPECT_EQ(transforms().size(), 1u);
}

TEST_F(GeometryScatter, AFileIsReadOnceUnlessAReloadIsAsked)
{
    const FileName file = folder.write("t.txt", "1 0 0 1 0 1 0 0 0 0 1 0");
    load(file.toString());
    ScatterFile* first = scatter->scatterFile();
    ASSERT_NE(first, nullptr);
    // The new text holds 24 numbers, so a fresh read shows two transforms, moved by 7 and 8 in x.
    // The evaluation that follows must still show one, as the name is the same and no reload is
    // asked for.
    folder.write("t.txt", "1 0 0 7 0 1 0 0 0 0 1 0 1 0 0 8 0 1 0 0 0 0 1 0");
    scatter->evaluate(false);
    EXPECT_EQ(scatter->scatterFile(), first);
    EXPECT_EQ(transforms().size(), 1u);

    setBool(*scatter, A_RELOAD, true);
    scatter->evaluate(false);
    EXPECT_NE(scatter->scatterFile(), first);
    ASSERT_EQ(transforms().size(), 2u);
    EXPECT_EQ(transforms()[1].m[0][3], 8.0f);
    EXPECT_FALSE(scatter->attributes().valueById(A_RELOAD).getBool());
}

TEST_F(GeometryScatter, AReloadReachesEveryScatterOfTheFile)
{
    const FileName file = folder.write("t.txt", "1 0 0 1 0 1 0 0 0 0 1 0");
    auto* other = static_cast<GeometryScatterNode*>(root->createNode(NT_GEO_SCATTER, 0, "", false, true, {0, 0}));
    ASSERT_NE(other, nullptr);
    setText(*other, A_FILENAME, file.toString());
    other->evaluate(false);
    // Naming the same file gives both nodes one ScatterFile, which is how the reload below can
    // reach the other node.
    load(file.toString());
    ASSERT_NE(other->scatterFile(), nullptr);
    ASSERT_EQ(scatter->scatterFile(), other->scatterFile());
    folder.write("t.txt", "1 0 0 7 0 1 0 0 0 0 1 0 1 0 0 8 0 1 0 0 0 0 1 0");
    setBool(*scatter, A_RELOAD, true);
    scatter->evaluate(false);
    // The other scatter was told of the newer file and took its transforms.
    EXPECT_EQ(other->scatterFile(), scatter->scatterFile());
    // The test does not evaluate the other node after the reload; the change arrives through
    // fileDataReplaced.
    const auto held = other->attributes().valueById(A_TRANSFORMS).getMatrixArray();
    ASSERT_EQ(held->size(), 2u);
    EXPECT_EQ((*held)[1].m[0][3], 8.0f);
}

TEST_F(GeometryScatter, AFailedLoadRestoresTheFileLoadedLast)
{
    projectTest::LogCapture log;
    const std::string good = folder.write("good.csv", "1 0 0 3 0 1 0 0 0 0 1 0").toString();
    load(good);
    ASSERT_NE(scatter->scatterFile(), nullptr);
    // This load fails, so the name returns to good.csv and the transform moved by 3 stays.
    load(folder.file("missing.csv").toString());
    EXPECT_EQ(fileName(), good);
    ASSERT_EQ(transforms().size(), 1u);
    EXPECT_EQ(transforms()[0].m[0][3], 3.0f);

    // Without a previous file the bad name stays.
    GeometryScatterNode* fresh =
        static_cast<GeometryScatterNode*>(root->createNode(NT_GEO_SCATTER, 0, "", false, true, {0, 0}));
    const std::string bad = folder.file("nothing.csv").toString();
    setText(*fresh, A_FILENAME, bad);
    fresh->evaluate(false);
    EXPECT_EQ(std::string(fresh->attributes().valueById(A_FILENAME).getString()), bad);
    EXPECT_EQ(fresh->scatterFile(), nullptr);
}
