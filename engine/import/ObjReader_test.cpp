#include "import/ObjReader.h"

#include <cmath>
#include <limits>

#include "import/GeometryImportPreferences.h"
#include "import/ObjImportTestSupport.h"

using namespace objImportTest;

TEST(ObjReader, AByteOrderMarkAtTheStartIsDroppedAndLaterOnesAreNot)
{
    ObjRead plain, marked, markedLater;
    plain.read("v 1 2 3\nv 4 5 6\n");
    marked.read("\xEF\xBB\xBFv 1 2 3\nv 4 5 6\n");
    markedLater.read("v 1 2 3\n\xEF\xBB\xBFv 4 5 6\n");
    EXPECT_EQ(plain.vectors(A_VERTICES).size(), 2u);
    EXPECT_EQ(marked.vectors(A_VERTICES).size(), 2u);
    EXPECT_TRUE(sameVector(marked.vectors(A_VERTICES)[0], {1, 2, 3}));
    EXPECT_EQ(markedLater.vectors(A_VERTICES).size(), 1u);
}

TEST(ObjReader, EveryLineBreakCountsOneLineAndABackslashJoinsLines)
{
    for (const char* lineBreak : {"\n", "\r", "\r\n"})
    {
        SCOPED_TRACE(testing::Message() << int(lineBreak[0]) << " " << std::string(lineBreak).size());
        const std::string b = lineBreak;
        ObjRead obj;
        EXPECT_EQ(obj.read("v 1 2\\" + b + "3" + b + "v 0 0 0" + b + b + "# note" + b + "v 1" + b), OBJ_READ_FORMAT_ERROR);
        EXPECT_EQ(obj.data.lineNumber, 6u);
        EXPECT_EQ(obj.data.errorText, "Badly formatted vertex");
        ObjRead joined;
        joined.read("v 1 2\\" + b + "3" + b + "v 4 5 6" + b + "v 7 8 9" + b + "f 1 2 3");
        ASSERT_EQ(joined.vectors(A_VERTICES).size(), 3u);
        EXPECT_TRUE(sameVector(joined.vectors(A_VERTICES)[0], {1, 2, 3}));
        EXPECT_EQ(joined.data.lineNumber, 5u);
        EXPECT_EQ(joined.ints(A_VERTICES_PER_POLY), std::vector<int>{3});
    }
}

TEST(ObjReader, FacesKeepTheirCornersAndShortFacesAreDropped)
{
    ObjRead obj;
    ASSERT_EQ(obj.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nf 1 2\nf -3 -2 -1\n"), OBJ_READ_OK);
    EXPECT_EQ(obj.ints(A_VERTICES_PER_POLY), (std::vector<int>{4, 3}));
    EXPECT_EQ(obj.ints(A_POLY_VERTEX_INDICES), (std::vector<int>{0, 1, 2, 3, 1, 2, 3}));
    EXPECT_TRUE(obj.vectors(A_UVWS).empty());
    EXPECT_TRUE(obj.ints(A_POLY_UVW_INDICES).empty());
}

TEST(ObjReader, CornersOutsideTheDefinedElementsFailWithTheirLine)
{
    struct Case
    {
        const char* text;
        bool normals;
        int result;
        unsigned line;
    };
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 0 1 2\n", true, OBJ_READ_INDEX_ERROR, 4},
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\nv 1 1 0\n", true, OBJ_READ_INDEX_ERROR, 3},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf -4 1 2\n", true, OBJ_READ_INDEX_ERROR, 4},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2/2 3/3\n", true, OBJ_READ_INDEX_ERROR, 4},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1//1 2//2 3//3\n", true, OBJ_READ_INDEX_ERROR, 4},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1//1 2//2 3//3\n", false, OBJ_READ_OK, 4},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3 # closing note\n", true, OBJ_READ_INDEX_ERROR, 4},
        {"v 0 0 0 # a note\nv 1 0 0\nv 1 1 0\nf 1 2 3\n", true, OBJ_READ_OK, 4},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 99999999999999999999\n", true, OBJ_READ_INDEX_ERROR, 4},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 -99999999999999999999\n", true, OBJ_READ_INDEX_ERROR, 4},
        {"vt 0 0\nvt 1\n", true, OBJ_READ_FORMAT_ERROR, 2},
        {"vn 0 0 1\nvn 0 1\n", true, OBJ_READ_FORMAT_ERROR, 2},
        {"vn 0 1\n", false, OBJ_READ_OK, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ObjRead obj;
        obj.set(A_GEOIMP_LOAD_VERTEX_NORMALS, c.normals);
        EXPECT_EQ(obj.read(c.text), c.result);
        EXPECT_EQ(obj.data.lineNumber, c.line);
        if (c.result == OBJ_READ_INDEX_ERROR)
        {
            EXPECT_EQ(obj.data.errorText, "Index out of range");
        }
        if (c.result != OBJ_READ_OK)
        {
            EXPECT_TRUE(obj.vectors(A_VERTICES).empty()) << "nothing is stored on failure";
        }
    }
}

TEST(ObjReader, NormalsAreIndexedPerCornerWithMinusOneWhereACornerNamesNone)
{
    ObjRead obj;
    ASSERT_EQ(obj.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 2\nvt 0.5 0.25 9\nf 1 2 3\nf 1/1/1 2//1 3/1\n"), OBJ_READ_OK);
    ASSERT_EQ(obj.vectors(A_NORMALS).size(), 1u);
    EXPECT_TRUE(sameVector(obj.vectors(A_NORMALS)[0], {0, 0, 2})) << "normals are kept as written";
    EXPECT_EQ(obj.ints(A_POLY_NORMAL_INDICES), (std::vector<int>{-1, -1, -1, 0, 0, -1}));
    EXPECT_EQ(obj.ints(A_POLY_UVW_INDICES), (std::vector<int>{-1, -1, -1, 0, -1, 0}));
    EXPECT_TRUE(sameVector(obj.vectors(A_UVWS)[0], {0.5f, 0.25f, 0.0f}));

    ObjRead withoutNormals;
    withoutNormals.set(A_GEOIMP_LOAD_VERTEX_NORMALS, false);
    ASSERT_EQ(withoutNormals.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"), OBJ_READ_OK);
    EXPECT_TRUE(withoutNormals.vectors(A_NORMALS).empty());
    EXPECT_TRUE(withoutNormals.ints(A_POLY_NORMAL_INDICES).empty());
}

TEST(ObjReader, NumbersReadAsTheCLibraryReadsThemButClamped)
{
    ObjRead obj;
    ASSERT_EQ(obj.read("v 1e2 -2.5e-1 +3.\nv abc .5 1,5\nv 1e60 -1e60 7\n"), OBJ_READ_OK);
    const auto v = obj.vectors(A_VERTICES);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_TRUE(sameVector(v[0], {100.0f, -0.25f, 3.0f}));
    EXPECT_TRUE(sameVector(v[1], {0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(v[2].x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(v[2].y, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(v[2].z, 7.0f);
}

TEST(ObjReader, MaterialsComeFromUsemtlLinesWithADefaultForFacesBeforeThem)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    struct Case
    {
        std::string body;
        std::vector<std::string> materials;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"f 1 2 3\nf 1 2 3\n", {""}, {0, 0}},
        {"usemtl A\nf 1 2 3\nusemtl  B \nf 1 2 3\nusemtl A\nf 1 2 3\n", {"A", "B"}, {0, 1, 0}},
        {"f 1 2 3\nusemtl A\nf 1 2 3\n", {"", "A"}, {0, 1}},
        {"usemtl two words\nf 1 2 3\n", {"two words"}, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        ObjRead obj;
        ASSERT_EQ(obj.read(triangle + c.body), OBJ_READ_OK);
        EXPECT_EQ(obj.names(A_MATERIAL_NAMES), c.materials);
        EXPECT_EQ(obj.ints(A_POLY_MATERIAL_INDICES), c.indices);
        ASSERT_EQ(obj.data.materials.size(), c.materials.size());
        EXPECT_EQ(obj.data.materials[0].diffuse.x, 0.7f);
    }
}

TEST(ObjReader, GroupsBecomeObjectNamesWithTheObjectPrefix)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    struct Case
    {
        std::string body;
        int layerImport;
        std::vector<std::string> objects;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"g a\nf 1 2 3\no obj\ng b\nf 1 2 3\n", 1, {"default-a", " obj-b"}, {0, 1}},
        {"f 1 2 3\ng two words \nf 1 2 3\ng default\nf 1 2 3\n", 3, {"default", "two words"}, {0, 1, 0}},
        {"g a\nf 1 2 3\ng b\nf 1 2 3\n", 2, {}, {}},
        {"f 1 2 3\n", 1, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        ObjRead obj;
        obj.setInt(A_GEOIMP_OBJECT_LAYER_IMPORT, c.layerImport);
        ASSERT_EQ(obj.read(triangle + c.body), OBJ_READ_OK);
        EXPECT_EQ(obj.names(A_OBJECT_NAMES), c.objects);
        EXPECT_EQ(obj.ints(A_POLY_OBJECT_INDICES), c.indices);
    }
}

TEST(ObjReader, SmoothingGroupsAreReadOnlyWhenTheyBoundSmoothing)
{
    const std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\ns 4\nf 1 2 3\ns off\nf 1 2 3\ns 2\ns 0\nf 1 2 3\n"
                             "s 3\ns\nf 1 2 3\ns 99999999999\nf 1 2 3\n";
    ObjRead obj;
    obj.set(A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES, true);
    ASSERT_EQ(obj.read(text), OBJ_READ_OK);
    EXPECT_EQ(obj.ints(A_SMOOTH_GROUPS), (std::vector<int>{0, 4, -1, -1, -1, INT32_MAX}));
    ObjRead ignored;
    ASSERT_EQ(ignored.read(text), OBJ_READ_OK);
    EXPECT_TRUE(ignored.ints(A_SMOOTH_GROUPS).empty());
}

TEST(ObjReader, AFileWithoutFacesReadsEmpty)
{
    ObjRead obj;
    EXPECT_EQ(obj.read("# only a comment\nv 1 2 3\nl 1 1\np 1\n"), OBJ_READ_OK);
    EXPECT_TRUE(obj.ints(A_VERTICES_PER_POLY).empty());
    EXPECT_EQ(obj.vectors(A_VERTICES).size(), 1u);
    ObjRead empty;
    EXPECT_EQ(empty.read(""), OBJ_READ_OK);
    EXPECT_EQ(empty.data.lineNumber, 0u);
}

TEST(ObjReader, TheProgressCallbackSeesPercentagesAndCanStopTheRead)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "v 1 2 3\n";
    struct Progress
    {
        std::vector<int> seen;
        bool answer = true;
        static bool call(void* self, int32_t percent)
        {
            auto* progress = static_cast<Progress*>(self);
            progress->seen.push_back(percent);
            return progress->answer;
        }
    };
    AttributeContainer attributes(ObjFileMesh::attributeInfos().layoutForVersion(currentEngineVersion));
    Progress going;
    ObjData data;
    std::istringstream in(text);
    EXPECT_EQ(readObjFile(data, in, FileName(), &Progress::call, &going, attributes), OBJ_READ_OK);
    ASSERT_EQ(going.seen.size(), 2u);
    EXPECT_GT(going.seen[0], 30);
    EXPECT_LT(going.seen[0], 50);
    EXPECT_LE(going.seen[1], 100);
    Progress stopping;
    stopping.answer = false;
    std::istringstream again(text);
    EXPECT_EQ(readObjFile(data, again, FileName(), &Progress::call, &stopping, attributes), OBJ_READ_STOPPED);
    EXPECT_EQ(stopping.seen.size(), 1u);
}
