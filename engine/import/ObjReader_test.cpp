/*
 * Feeds short OBJ texts to readObjFile, mostly through the ObjRead helper, and checks the stored
 * arrays, the return code, and the line number and error text of the record. The name lookup is
 * checked against namesInOrder, a second and simpler implementation of the naming rules that
 * searches its lists linearly. Both run on generated text with fixed seeds, so a failure repeats.
 * The progress test calls readObjFile directly because it needs a callback.
 */
#include "import/ObjReader.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <random>

#include "base/Utf8Text.h"
#include "import/GeometryImportPreferences.h"
#include "import/ObjImportTestSupport.h"
#include "project/ProjectTestSupport.h"

using namespace objImportTest;

// The later mark becomes part of the keyword, which then matches nothing, so that line is skipped
// without an error and one vertex is left. In the literals a "v" may follow \xBF because it is no
// hex digit; a letter from a to f would be taken into the escape.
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
        // "\r" and "\r\n" begin with the same character, so the trace shows the length as well.
        SCOPED_TRACE(testing::Message() << int(lineBreak[0]) << " " << std::string(lineBreak).size());
        const std::string b = lineBreak;
        ObjRead obj;
        EXPECT_EQ(obj.read("v 1 2\\" + b + "3" + b + "v 0 0 0" + b + b + "# note" + b + "v 1" + b), OBJ_READ_FORMAT_ERROR);
        EXPECT_EQ(obj.data.lineNumber, 6u);
        EXPECT_EQ(obj.data.errorText, "Badly formatted vertex");
        ObjRead joined;
        // The join must separate like a blank: if "2" and "3" ran together, the first vertex would
        // have two numbers and fail.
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
    // With four vertices defined, -3 -2 -1 resolve to 1, 2, 3. The two-corner face between the
    // others must leave no entries in either array.
    ASSERT_EQ(obj.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nf 1 2\nf -3 -2 -1\n"), OBJ_READ_OK);
    EXPECT_EQ(obj.ints(A_VERTICES_PER_POLY), (std::vector<int>{4, 3}));
    EXPECT_EQ(obj.ints(A_POLY_VERTEX_INDICES), (std::vector<int>{0, 1, 2, 3, 1, 2, 3}));
    // No "vt" was read, so the uvw indices, which would be -1 throughout, are not stored either.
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
        // The record's line number after the read: the failing line, or the last one when the read
        // succeeds.
        unsigned line;
    };
    // Indices count the elements defined so far, so a vertex after the face does not help it. A
    // note after a face fails because "#" is taken as a corner and reads as index 0, while a note
    // after a vertex lies beyond the three numbers read. Numbers too long for an int must still
    // end up out of range, not wrap into it. With normals off, "1//1" and a short "vn" pass, as
    // neither normal is read.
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
            // The text is compared for index errors here; the format errors have their texts
            // checked in other tests.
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
    // The first face names vertices only and gives -1 three times in both lists. Then "1/1/1"
    // gives 0 and 0, "2//1" has no uvw, and "3/1" has no normal. The third texture coordinate, 9,
    // is dropped.
    ASSERT_EQ(obj.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 2\nvt 0.5 0.25 9\nf 1 2 3\nf 1/1/1 2//1 3/1\n"), OBJ_READ_OK);
    ASSERT_EQ(obj.vectors(A_NORMALS).size(), 1u);
    EXPECT_TRUE(sameVector(obj.vectors(A_NORMALS)[0], {0, 0, 2})) << "normals are kept as written";
    EXPECT_EQ(obj.ints(A_POLY_NORMAL_INDICES), (std::vector<int>{-1, -1, -1, 0, 0, -1}));
    EXPECT_EQ(obj.ints(A_POLY_UVW_INDICES), (std::vector<int>{-1, -1, -1, 0, -1, 0}));
    EXPECT_TRUE(sameVector(obj.vectors(A_UVWS)[0], {0.5f, 0.25f, 0.0f}));

    // With the option off, "1//1" still reads, and neither normals nor their indices are stored.
    ObjRead withoutNormals;
    withoutNormals.set(A_GEOIMP_LOAD_VERTEX_NORMALS, false);
    ASSERT_EQ(withoutNormals.read("v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"), OBJ_READ_OK);
    EXPECT_TRUE(withoutNormals.vectors(A_NORMALS).empty());
    EXPECT_TRUE(withoutNormals.ints(A_POLY_NORMAL_INDICES).empty());
}

TEST(ObjReader, NumbersReadAsTheCLibraryReadsThemButClamped)
{
    ObjRead obj;
    // A word without a number, "abc", reads as 0, and "1,5" stops at the comma and gives 1. 1e-60
    // is too small for a float and becomes 0, while -3e38 is still in range.
    ASSERT_EQ(obj.read("v 1e2 -2.5e-1 +3.\nv abc .5 1,5\nv 1e-60 -3e38 7\n"), OBJ_READ_OK);
    const auto v = obj.vectors(A_VERTICES);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_TRUE(sameVector(v[0], {100.0f, -0.25f, 3.0f}));
    EXPECT_TRUE(sameVector(v[1], {0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(v[2].x, 0.0f);
    EXPECT_EQ(v[2].y, -3e38f);
    EXPECT_EQ(v[2].z, 7.0f);
}

TEST(ObjReader, CoordinatesBeyondTheFloatRangeOrNotANumberFailTheirLine)
{
    // A mesh with infinite or NaN positions has infinite bounds: a camera framing it sees noise.
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    // One or more lines for each keyword that reads numbers, as the error text depends on the
    // keyword. 1e39 fits a double but not a float, so the check must look at the float.
    const struct
    {
        std::string line;
        const char* error;
    } cases[] = {
        {"v 1e400 0 0", "Badly formatted vertex"},
        {"v 0 -1e60 0", "Badly formatted vertex"},
        {"v 0 0 nan", "Badly formatted vertex"},
        {"v inf 0 0", "Badly formatted vertex"},
        {"vt 0.5 -nan", "Badly formatted texture coordinate"},
        {"vn 0 1e39 0", "Badly formatted face normal"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        ObjRead obj;
        // The bad line is the fourth, after the three vertices, and the valid face behind it must
        // not be reached.
        EXPECT_EQ(obj.read(triangle + c.line + "\nf 1 2 3\n"), OBJ_READ_FORMAT_ERROR);
        EXPECT_EQ(obj.data.errorText, c.error);
        EXPECT_EQ(obj.data.lineNumber, 4u);
        EXPECT_TRUE(obj.vectors(A_VERTICES).empty()) << "nothing is stored";
    }
    ObjRead ignored;
    ignored.set(A_GEOIMP_LOAD_VERTEX_NORMALS, false);
    EXPECT_EQ(ignored.read(triangle + "vn nan 0 0\nvt 0 0 nan\nv 1 2 3 inf\nf 1 2 3\n"), OBJ_READ_OK)
        << "unread normals, a third texture coordinate and a w coordinate are not numbers of the mesh";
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
    // Without "usemtl" one unnamed material remains. Blanks around "B" are trimmed but those
    // inside "two words" are kept, and naming A again returns to index 0 instead of adding a
    // record.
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
        // No library is read here, so record 0 has the default's diffuse colour whether or not it
        // has a name.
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
    // "a" was named before the "o" line and becomes "default-a"; the blank in " obj-b" comes from
    // after the keyword. In the second case "g default" finds the object made for the faces before
    // the first group. With setting 2 no object arrays are stored although groups exist, while 1
    // and 3 keep them.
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

namespace objReaderTest
{
// The material and object names of OBJ text found as the format describes it, by searching the
// names met so far in order; libraries are the material names of the MTL files by file name.
struct NamesInOrder
{
    std::vector<std::string> materials;
    // One entry for each "f" line, as is faceObjects.
    std::vector<int> faceMaterials;
    std::vector<std::string> objects;
    std::vector<int> faceObjects;
};

// A text of blanks alone gives the empty string; otherwise both ends are cut, so " g3\t" becomes
// "g3".
std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\v\f";
    const size_t first = text.find_first_not_of(blanks);
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The first index of the name, found by searching in order; a name not there is appended, after
// the given default when it is the first name and faces came before it.
int searchInOrder(std::vector<std::string>& names, const std::string& name, bool facesBefore,
                  const char* defaultName)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    // The default goes in even if the new name equals it: faces followed by a bare "usemtl" give
    // two empty names and index 1, just as the parser does.
    if (names.empty() && facesBefore)
        names.push_back(defaultName);
    names.push_back(name);
    return int(names.size()) - 1;
}

// Understands only what the tests below generate: one blank after the keyword, no joined lines,
// and faces with at least three corners, since each "f" line is counted. A library missing from
// the map makes at() throw.
NamesInOrder namesInOrder(const std::string& text, const std::map<std::string, std::vector<std::string>>& libraries)
{
    NamesInOrder names;
    int material = 0, object = 0;
    std::string prefix;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t keywordEnd = line.find(' ');
        const std::string keyword = line.substr(0, keywordEnd);
        // Keeps the blank after the keyword, which belongs to the object prefix; the other names
        // are trimmed where they are used.
        const std::string rest = keywordEnd == std::string::npos ? std::string() : line.substr(keywordEnd);
        if (keyword == "usemtl")
            material = searchInOrder(names.materials, toValidUtf8(trimmed(rest)), !names.faceMaterials.empty(), "");
        else if (keyword == "o")
        {
            // The prefix is empty only before the first "o" line, so the rename happens once.
            if (prefix.empty())
                for (std::string& name : names.objects)
                    name = "default-" + name;
            prefix = toValidUtf8(rest) + "-";
        }
        else if (keyword == "g")
            object = searchInOrder(names.objects, prefix + toValidUtf8(trimmed(rest)), !names.faceObjects.empty(),
                                   "default");
        else if (keyword == "mtllib")
            names.materials = libraries.at(trimmed(rest));
        else if (keyword == "f")
        {
            names.faceMaterials.push_back(material);
            names.faceObjects.push_back(object);
        }
    }
    // Done after the last line, since a library further down can still change the number of
    // materials. Index 0 must exist before faces are sent to it.
    if (names.materials.empty())
        names.materials.push_back("");
    for (int& index : names.faceMaterials)
        if (index >= int(names.materials.size()))
            index = 0;
    return names;
}
} // namespace objReaderTest

TEST(ObjReader, NamesFoundByLookupAreThoseASearchInOrderFinds)
{
    using namespace objReaderTest;
    // Names drawn from a small set so that most come again: Latin-1 and UTF-8 spellings of one
    // name, the empty name, blanks around names, object prefixes that rename the names before
    // them, and libraries (one naming a material twice) that replace the records mid-file.
    projectTest::TemporaryFolder folder;
    // Has to list the names of the files written below, in order and with the repeated m1. The
    // Latin-1 letter in a.mtl is expected here in UTF-8.
    const std::map<std::string, std::vector<std::string>> libraries = {
        {"a.mtl", {"m1", "m\xC3\xA9", "m1", "solo"}},
        {"b.mtl", {"", "m7"}},
    };
    folder.write("a.mtl", "newmtl m1\nnewmtl m\xE9\nnewmtl m1\nKd 1 0 0\nnewmtl solo\n");
    folder.write("b.mtl", "newmtl\nnewmtl m7\n");
    const char* materialNames[] = {"m1", "m2", "m\xE9", "m\xC3\xA9", "", "  m3 ", "m7", "solo"};
    const char* groupNames[] = {"g1", "g2", "g\xE9", "g\xC3\xA9", "", " g3\t"};
    std::mt19937 random(59);
    // A face before the first name, so that the defaults for materials and objects are needed.
    std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
    for (int line = 0; line < 600; ++line)
    {
        // Out of 100 lines about 40 choose a material, 35 a group, 3 set a prefix, 2 load a
        // library and 20 are faces. Adding or removing a draw changes the text from there on.
        const unsigned pick = random() % 100;
        if (pick < 40)
            text += std::string("usemtl ") + materialNames[random() % std::size(materialNames)] + "\n";
        else if (pick < 75)
            text += std::string("g ") + groupNames[random() % std::size(groupNames)] + "\n";
        else if (pick < 78)
            text += random() % 2 ? "o part\n" : "o  other \n";
        else if (pick < 80)
            text += random() % 2 ? "mtllib a.mtl\n" : "mtllib b.mtl\n";
        else
            text += "f 1 2 3\n";
    }
    const NamesInOrder expected = namesInOrder(text, libraries);
    // Guards against text that names too little to test anything, for instance after a change of
    // seed.
    ASSERT_GT(expected.materials.size(), 3u);
    ASSERT_GT(expected.objects.size(), 10u);

    ObjRead obj;
    // A setting under which the object arrays are stored; otherwise there would be nothing to
    // compare.
    obj.setInt(A_GEOIMP_OBJECT_LAYER_IMPORT, 1);
    // The folder is passed because an empty directory would make the reader ignore the "mtllib"
    // lines.
    ASSERT_EQ(obj.read(text, FileName(folder.folder)), OBJ_READ_OK);
    EXPECT_EQ(obj.names(A_MATERIAL_NAMES), expected.materials);
    EXPECT_EQ(obj.ints(A_POLY_MATERIAL_INDICES), expected.faceMaterials);
    EXPECT_EQ(obj.names(A_OBJECT_NAMES), expected.objects);
    EXPECT_EQ(obj.ints(A_POLY_OBJECT_INDICES), expected.faceObjects);
}

TEST(ObjReader, ThousandsOfNamesAreFoundAsASearchInOrderFinds)
{
    using namespace objReaderTest;
    // Enough names that the lookup's table grows many times, most of them met again later, and an
    // object prefix half-way that renames a thousand names at once; some material names end in
    // a Latin-1 or a UTF-8 spelling of one letter, which name the same material.
    std::mt19937 random(17);
    std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
    for (int line = 0; line < 4000; ++line)
    {
        // By now the table holds many names, and the rename must clear and refill it.
        if (line == 2000)
            text += "o part\n";
        const unsigned material = random() % 1500, group = random() % 1500;
        // Multiples of 7 get an accented ending, in Latin-1 on odd lines and UTF-8 on even ones.
        // Such a material met on both kinds of line must still be one record.
        const char* accent = material % 7 != 0 ? "" : line % 2 != 0 ? "\xE9" : "\xC3\xA9";
        text += "usemtl material_" + std::to_string(material) + accent + "\n";
        text += "g group_" + std::to_string(group) + (group % 5 == 0 ? "\xC3\xA9" : "") + "\nf 1 2 3\n";
    }
    // The text has no "mtllib" line, so the map can be empty.
    const NamesInOrder expected = namesInOrder(text, {});
    // More than 1000 distinct names at no more than half full need at least 2048 slots, which
    // takes seven doublings from 16.
    ASSERT_GT(expected.materials.size(), 1000u);
    // More than the 1500 group numbers there are, so this also shows that groups before and after
    // the prefix are different objects.
    ASSERT_GT(expected.objects.size(), 1500u);

    ObjRead obj;
    obj.setInt(A_GEOIMP_OBJECT_LAYER_IMPORT, 1);
    ASSERT_EQ(obj.read(text), OBJ_READ_OK);
    EXPECT_EQ(obj.names(A_MATERIAL_NAMES), expected.materials);
    EXPECT_EQ(obj.ints(A_POLY_MATERIAL_INDICES), expected.faceMaterials);
    EXPECT_EQ(obj.names(A_OBJECT_NAMES), expected.objects);
    EXPECT_EQ(obj.ints(A_POLY_OBJECT_INDICES), expected.faceObjects);
}

TEST(ObjReader, SmoothingGroupsAreReadOnlyWhenTheyBoundSmoothing)
{
    const std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\ns 4\nf 1 2 3\ns off\nf 1 2 3\ns 2\ns 0\nf 1 2 3\n"
                             "s 3\ns\nf 1 2 3\ns 99999999999\nf 1 2 3\n";
    ObjRead obj;
    obj.set(A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES, true);
    ASSERT_EQ(obj.read(text), OBJ_READ_OK);
    // By face: 0 before any "s" line, 4, -1 for "off", -1 for the "s 0" that overrides 2, -1 for
    // the bare "s", which does not keep 3, and INT32_MAX for the number too large for an int.
    EXPECT_EQ(obj.ints(A_SMOOTH_GROUPS), (std::vector<int>{0, 4, -1, -1, -1, INT32_MAX}));
    // Leaves the option as the helper sets it up, under which the lines are skipped and no groups
    // are stored.
    ObjRead ignored;
    ASSERT_EQ(ignored.read(text), OBJ_READ_OK);
    EXPECT_TRUE(ignored.ints(A_SMOOTH_GROUPS).empty());
}

TEST(ObjReader, AFileWithoutFacesReadsEmpty)
{
    ObjRead obj;
    // Lines and points are skipped without an error, and the vertex is stored even though no face
    // uses it.
    EXPECT_EQ(obj.read("# only a comment\nv 1 2 3\nl 1 1\np 1\n"), OBJ_READ_OK);
    EXPECT_TRUE(obj.ints(A_VERTICES_PER_POLY).empty());
    EXPECT_EQ(obj.vectors(A_VERTICES).size(), 1u);
    ObjRead empty;
    EXPECT_EQ(empty.read(""), OBJ_READ_OK);
    // No statement was read, so the line number stays at 0.
    EXPECT_EQ(empty.data.lineNumber, 0u);
}

TEST(ObjReader, TheProgressCallbackSeesPercentagesAndCanStopTheRead)
{
    std::string text;
    // Eight bytes a line make 160000 bytes. The calls come after statements 8192 and 16384, that
    // is at about 40 and 81 percent.
    for (int i = 0; i < 20000; ++i)
        text += "v 1 2 3\n";
    struct Progress
    {
        std::vector<int> seen;
        bool answer = true;
        // Static, so that it can be passed as a plain function pointer; the object comes back
        // through the user data.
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
    // The bounds are loose because the reader may have consumed more of the stream than the
    // statements handed out so far.
    EXPECT_GT(going.seen[0], 30);
    EXPECT_LT(going.seen[0], 50);
    EXPECT_LE(going.seen[1], 100);
    Progress stopping;
    stopping.answer = false;
    std::istringstream again(text);
    // Uses the record of the finished read again, which readObjFile clears first. Refusing the
    // first call must end the read, so no second one is seen.
    EXPECT_EQ(readObjFile(data, again, FileName(), &Progress::call, &stopping, attributes), OBJ_READ_STOPPED);
    EXPECT_EQ(stopping.seen.size(), 1u);
}
