#include "import/FileMesh.h"

#include <cstring>
#include <locale>
#include <random>

#include "import/GeometryImportPreferences.h"
#include "import/MeshValidation.h"
#include "import/ObjImportTestSupport.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/TestNodeTypeIds.h"
#include "project/Package.h"
#include "project/ProjectTestSupport.h"

namespace fileMeshTest
{
using namespace objImportTest;
using projectTest::LogCapture;
using projectTest::TemporaryFolder;

FileReference onDisk(const std::string& path)
{
    return FileReference(FileName(path), FileName());
}

std::string modelPath(const std::string& relative)
{
    return std::string(ZIZUZA_OBJ_MODELS) + "/" + relative;
}

RefPtr<FileMesh> exportMesh()
{
    std::string fileName;
    return FileMesh::createObjForExport(nullptr, fileName);
}

void setInts(AttributeContainer& mesh, AttributeId id, const std::vector<int>& values)
{
    mesh.valueById(id).setIntArray(ConstRefArray<int>::copyOf(values.data(), values.size()));
}

void setVectors(AttributeContainer& mesh, AttributeId id, const std::vector<Vec3f>& values)
{
    mesh.valueById(id).setFloat3Array(ConstRefArray<Vec3f>::copyOf(values.data(), values.size()));
}

void setNames(AttributeContainer& mesh, AttributeId id, const std::vector<std::string>& values)
{
    mesh.valueById(id).setStringArray(copyStringArray(values.data(), values.size()));
}

// Two triangles over four positions.
void setTwoTriangles(AttributeContainer& mesh)
{
    setInts(mesh, A_VERTICES_PER_POLY, {3, 3});
    setVectors(mesh, A_VERTICES, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    setInts(mesh, A_POLY_VERTEX_INDICES, {0, 1, 2, 0, 2, 3});
}

std::string written(FileMesh& mesh)
{
    std::ostringstream out;
    EXPECT_TRUE(mesh.saveContent(out, nullptr, nullptr));
    return out.str();
}

struct SettingsEditorProbe
{
    static std::string title;
    static bool materialsPresent;
    static bool accept;
    static bool edit(const AttributeContainer&, bool materials, const std::string& dialogTitle,
                     AttributeContainer& target)
    {
        title = dialogTitle;
        materialsPresent = materials;
        if (accept)
            target.valueById(A_GEOIMP_SCALE_UNIT).setInt(geometryImportScale::INCHES);
        return accept;
    }
};
std::string SettingsEditorProbe::title;
bool SettingsEditorProbe::materialsPresent = false;
bool SettingsEditorProbe::accept = false;

using FileMeshSettings = liveGraphTest::LiveGraphTest;

// A node type with every attribute of an OBJ file mesh, as a mesh node has them.
const NodeInfo& meshSettingsType()
{
    static const std::vector<AttributeInfo> attributes(
        ObjFileMesh::attributeInfos().data(), ObjFileMesh::attributeInfos().data() + ObjFileMesh::attributeInfos().count());
    static const NodeInfo info(NodeType(testNodeTypeIds::OBJ_MESH_SETTINGS), PT_GEOMETRY, "", "Mesh settings", 0,
                               NodeInfo::INTERNAL, &liveGraphTest::TestNode::create, nullptr, 0, attributes.data(),
                               uint32_t(attributes.size()));
    return info;
}

} // namespace fileMeshTest

using namespace fileMeshTest;

// Reference counts of the assimp-testmodels OBJ files, as tinyobjloader 2.0.0rc10 (Debian 12's
// libtinyobjloader-dev) reports them: tinyobj::ObjReader::ParseFromFile with triangulate off;
// vertices = attrib.vertices.size() / 3, normals = attrib.normals.size() / 3, uvs =
// attrib.texcoords.size() / 2, faces = entries of every shape's num_face_vertices, corners =
// their sum. tinyobjloader cuts the 936-corner face of box_longline.obj short (it reports 188
// corners); its count is that of awk '/^f/ { n += NF - 1 } END { print n }'. Files without
// faces (point clouds, lines) and box_UTF16BE.obj (UTF-16 text, read by neither reader) give no
// mesh.
TEST(FileMesh, TestModelsLoadWithTheCountsOfAnIndependentReader)
{
    struct Model
    {
        const char* file;
        size_t vertices, normals, uvs, faces, corners;
    };
    const Model models[] = {
        {"OBJ/WusonOBJ.obj", 2117, 2076, 1, 3732, 11196},
        {"OBJ/box.obj", 8, 0, 0, 6, 24},
        {"OBJ/box_longline.obj", 8, 0, 0, 6, 956},
        {"OBJ/box_mat_with_spaces.obj", 8, 0, 0, 6, 24},
        {"OBJ/box_without_lineending.obj", 8, 0, 0, 6, 24},
        {"OBJ/concave_polygon.obj", 64, 1, 0, 1, 66},
        {"OBJ/cube_mtllib_after_g.obj", 8, 6, 0, 12, 36},
        {"OBJ/cube_usemtl.obj", 8, 6, 0, 12, 36},
        {"OBJ/cube_with_vertexcolors.obj", 8, 6, 0, 12, 36},
        {"OBJ/cube_with_vertexcolors_uni.obj", 8, 6, 0, 12, 36},
        {"OBJ/empty_mat.obj", 130, 98, 0, 256, 768},
        {"OBJ/multiple_spaces.obj", 4, 0, 4, 1, 3},
        {"OBJ/number_formats.obj", 15, 0, 0, 1, 3},
        {"OBJ/regr01.obj", 2108, 0, 688, 2710, 8130},
        {"OBJ/regr_3429812.obj", 4, 0, 0, 3, 10},
        {"OBJ/space_in_material_name.obj", 64, 1, 0, 1, 66},
        {"OBJ/spider.obj", 762, 747, 302, 1368, 4104},
        {"OBJ/testmixed.obj", 8, 0, 0, 6, 24},
    };
    for (const Model& model : models)
    {
        SCOPED_TRACE(model.file);
        RefPtr<FileMesh> mesh = FileMesh::load(onDisk(modelPath(model.file)), "", nullptr, false);
        ASSERT_TRUE(mesh);
        const AttributeContainer& a = mesh->attributes();
        EXPECT_EQ(vectors(a, A_VERTICES).size(), model.vertices);
        EXPECT_EQ(vectors(a, A_NORMALS).size(), model.normals);
        EXPECT_EQ(vectors(a, A_UVWS).size(), model.uvs);
        EXPECT_EQ(ints(a, A_VERTICES_PER_POLY).size(), model.faces);
        EXPECT_EQ(ints(a, A_POLY_VERTEX_INDICES).size(), model.corners);
    }
    LogCapture log;
    for (const char* empty : {"OBJ/point_cloud.obj", "OBJ/testline.obj", "OBJ/testpoints.obj", "OBJ/box_UTF16BE.obj",
                              "invalid/empty.obj"})
        EXPECT_FALSE(FileMesh::load(onDisk(modelPath(empty)), "", nullptr, false)) << empty;
    EXPECT_TRUE(LogCapture::contains("a valid mesh contains at least 1 polygon"));
}

TEST(FileMesh, MaterialsOfTheLibraryAndTheirTexturesAreKept)
{
    RefPtr<FileMesh> spider = FileMesh::load(onDisk(modelPath("OBJ/spider.obj")), "", nullptr, false);
    ASSERT_TRUE(spider);
    const auto& records = static_cast<ObjFileMesh&>(*spider).objMaterialList().records();
    std::vector<std::string> recordNames;
    for (const ObjMaterial& record : records)
        recordNames.push_back(record.name);
    EXPECT_EQ(names(spider->attributes(), A_MATERIAL_NAMES), recordNames);
    EXPECT_EQ(spider->materialList().size(), 5u);
    const auto textured = std::find_if(records.begin(), records.end(),
                                       [](const ObjMaterial& r) { return !r.diffuseMap.empty(); });
    ASSERT_NE(textured, records.end());
    FileName found;
    EXPECT_TRUE(static_cast<ObjFileMesh&>(*spider).objMaterialList().findImageFile(textured->diffuseMap, found))
        << textured->diffuseMap;
}

TEST(FileMesh, ABrokenFileNamesItsLineAndLoadsNothing)
{
    LogCapture log;
    const std::string path = modelPath("invalid/malformed.obj");
    EXPECT_FALSE(FileMesh::load(onDisk(path), "", nullptr, false));
    EXPECT_TRUE(LogCapture::contains("error reading " + path + ": line 23: Index out of range"));
    EXPECT_TRUE(LogCapture::contains("Could not load '" + path + ":'."));
    EXPECT_FALSE(FileData::isCached(onDisk(path), ""));
}

TEST(FileMesh, TheExtensionChoosesTheReader)
{
    TemporaryFolder folder;
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
    LogCapture log;
    EXPECT_TRUE(FileMesh::load(onDisk(folder.write("MODEL.OBJ", triangle).toString()), "", nullptr, false));
    EXPECT_TRUE(LogCapture::lines().empty());
    EXPECT_FALSE(FileMesh::load(onDisk(folder.write("model.abc", triangle).toString()), "", nullptr, false));
    EXPECT_TRUE(LogCapture::lines().empty()) << "archives are refused silently";
    EXPECT_FALSE(FileMesh::load(onDisk(folder.write("model.ply", triangle).toString()), "", nullptr, false));
    EXPECT_TRUE(LogCapture::contains("Unsupported geometry file format '.ply'."));
    EXPECT_FALSE(FileMesh::load(onDisk(folder.write("model", triangle).toString()), "", nullptr, false));
    EXPECT_TRUE(LogCapture::contains("Unsupported geometry file format ''."));
}

TEST(FileMesh, TheCacheSharesAMeshUnlessAFreshReadIsAsked)
{
    TemporaryFolder folder;
    const FileReference file = onDisk(folder.write("a.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n").toString());
    RefPtr<FileMesh> first = FileMesh::load(file, "", nullptr, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(FileMesh::load(file, "", nullptr, true).get(), first.get());
    RefPtr<FileMesh> fresh = FileMesh::load(file, "", nullptr, false);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.get(), first.get());
    EXPECT_EQ(FileMesh::load(file, "", nullptr, true).get(), fresh.get()) << "the newer read replaced the older";
}

TEST_F(FileMeshSettings, ImportOptionsOfTheSettingsItemReachTheReader)
{
    TemporaryFolder folder;
    const FileReference file =
        onDisk(folder.write("g.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\ng a\nf 1//1 2//1 3//1\n").toString());
    RefPtr<FileMesh> plain = FileMesh::load(file, "", nullptr, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(names(plain->attributes(), A_OBJECT_NAMES), std::vector<std::string>{"a"});
    EXPECT_EQ(vectors(plain->attributes(), A_NORMALS).size(), 1u);

    // Any item with the import options will do; the preferences node has them all.
    Node* settings = root->createNode(NT_IMPORT_OBJ_PREFS, 0, "", false, true, {0, 0});
    ASSERT_NE(settings, nullptr);
    settings->attributes().valueById(A_GEOIMP_LOAD_VERTEX_NORMALS).setBool(false);
    settings->attributes().valueById(A_GEOIMP_OBJECT_LAYER_IMPORT).setInt(geometryImportObjectLayers::LOAD_AS_ONE_OBJECT_LAYER);
    settings->attributes().valueById(A_GEOIMP_SCALE_UNIT).setInt(geometryImportScale::FEET);
    RefPtr<FileMesh> set = FileMesh::load(file, "", settings, false);
    ASSERT_TRUE(set);
    EXPECT_TRUE(names(set->attributes(), A_OBJECT_NAMES).empty());
    EXPECT_TRUE(vectors(set->attributes(), A_NORMALS).empty());
    EXPECT_EQ(set->attributes().valueById(A_GEOIMP_SCALE_UNIT).getInt(), geometryImportScale::FEET);

    // A node that held other geometry passes its options, never its arrays.
    meshSettingsType();
    Node* meshNode = root->createNode(NodeType(testNodeTypeIds::OBJ_MESH_SETTINGS), 0, "", false, true, {0, 0});
    ASSERT_NE(meshNode, nullptr);
    setVectors(meshNode->attributes(), A_UVWS_2, {{1, 1, 1}});
    setInts(meshNode->attributes(), A_VERTICES_PER_HAIR, {2});
    setVectors(meshNode->attributes(), A_VERTICES, {{5, 5, 5}});
    meshNode->attributes().valueById(A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES).setBool(true);
    RefPtr<FileMesh> fromNode = FileMesh::load(file, "", meshNode, false);
    ASSERT_TRUE(fromNode);
    EXPECT_TRUE(vectors(fromNode->attributes(), A_UVWS_2).empty());
    EXPECT_TRUE(ints(fromNode->attributes(), A_VERTICES_PER_HAIR).empty());
    EXPECT_EQ(vectors(fromNode->attributes(), A_VERTICES).size(), 3u);
    EXPECT_EQ(ints(fromNode->attributes(), A_SMOOTH_GROUPS), std::vector<int>{0});
}

TEST(FileMesh, PackagedFilesReadWithoutTheirMaterialLibraries)
{
    TemporaryFolder folder;
    folder.write("lib.mtl", "newmtl red\nKd 1 0 0\n");
    const std::string text = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl red\nf 1 2 3\n";
    const FileName packagePath = folder.file("scene.drux");
    {
        RefPtr<Package> package = Package::open(packagePath, Package::WRITE, false);
        ASSERT_TRUE(package);
        ASSERT_TRUE(package->writeFile(FileName("assets/model.obj"), text.data(), text.size()));
    }
    LogCapture log;
    RefPtr<FileMesh> mesh = FileMesh::load(FileReference(FileName("assets/model.obj"), packagePath), "", nullptr, false);
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(LogCapture::lines().empty());
    EXPECT_EQ(names(mesh->attributes(), A_MATERIAL_NAMES), std::vector<std::string>{"red"});
    EXPECT_EQ(static_cast<ObjFileMesh&>(*mesh).objMaterialList().records()[0].diffuse.y, 0.7f) << "no library read";

    EXPECT_FALSE(FileMesh::load(FileReference(FileName("assets/none.obj"), packagePath), "", nullptr, false));
    EXPECT_TRUE(LogCapture::contains("Failed to find \"assets/none.obj\" in package \"" + packagePath.toString() + "\""));
    const FileName missing = folder.file("missing.drux");
    EXPECT_FALSE(FileMesh::load(FileReference(FileName("assets/model.obj"), missing), "", nullptr, false));
    EXPECT_TRUE(LogCapture::contains("Failed to find package \"" + missing.toString() + "\""));
}

TEST(MeshValidation, CountsAndIndicesAreCheckedInOrder)
{
    struct Case
    {
        const char* what;
        void (*change)(AttributeContainer&);
        const char* error; // null: valid
    };
    const Case cases[] = {
        {"two triangles", [](AttributeContainer&) {}, nullptr},
        {"no polygons", [](AttributeContainer& m) { setInts(m, A_VERTICES_PER_POLY, {}); },
         "a valid mesh contains at least 1 polygon"},
        {"no vertices", [](AttributeContainer& m) { setVectors(m, A_VERTICES, {}); }, "a valid mesh needs vertices"},
        {"five corners", [](AttributeContainer& m) { setInts(m, A_POLY_VERTEX_INDICES, {0, 1, 2, 0, 2}); },
         "each polygon needs at least 3 vertices (triangle)"},
        {"names without indices", [](AttributeContainer& m) { setNames(m, A_MATERIAL_NAMES, {"a"}); },
         "if materials names are given, each polygon needs to have a material index"},
        {"indices without names", [](AttributeContainer& m) { setInts(m, A_POLY_MATERIAL_INDICES, {0, 0}); },
         "poly material indices are specified but we don't have materials names"},
        {"object names without indices", [](AttributeContainer& m) { setNames(m, A_OBJECT_NAMES, {"a"}); },
         "if object names are given, each polygon needs to have an object index"},
        {"object indices without names", [](AttributeContainer& m) { setInts(m, A_POLY_OBJECT_INDICES, {0, 0}); },
         "poly object indices are specified but we don't have object names"},
        {"a two-corner polygon", [](AttributeContainer& m) { setInts(m, A_VERTICES_PER_POLY, {2, 4}); },
         "each polygon needs at least 3 vertices (triangle)"},
        {"sizes beyond the corners", [](AttributeContainer& m) { setInts(m, A_VERTICES_PER_POLY, {3, 4}); },
         "the number of polygon vertex indices must equal the sum of all polygon sizes"},
        {"a corner past the vertices", [](AttributeContainer& m) { setInts(m, A_POLY_VERTEX_INDICES, {0, 1, 2, 0, 2, 4}); },
         "polygon vertex index 4 at position 5 is out of range"},
        {"a negative corner", [](AttributeContainer& m) { setInts(m, A_POLY_VERTEX_INDICES, {0, 1, 2, -1, 2, 3}); },
         "polygon vertex index -1 at position 3 is out of range"},
        {"per-corner normals short", [](AttributeContainer& m) { setVectors(m, A_NORMALS, {{0, 0, 1}}); },
         "normals without indices need one entry per polygon vertex"},
        {"normal index past the normals",
         [](AttributeContainer& m) {
             setVectors(m, A_NORMALS, {{0, 0, 1}});
             setInts(m, A_POLY_NORMAL_INDICES, {0, 0, 0, -1, -1, 1});
         },
         "normal index 1 at position 5 is out of range"},
        {"normal indices without normals", [](AttributeContainer& m) { setInts(m, A_POLY_NORMAL_INDICES, {0, 0, 0, 0, 0, 0}); },
         "normal indices are specified but we don't have normals"},
        {"uvw indices short",
         [](AttributeContainer& m) {
             setVectors(m, A_UVWS, {{0, 0, 0}});
             setInts(m, A_POLY_UVW_INDICES, {0, 0, 0});
         },
         "uvw indices need one entry per polygon vertex"},
        {"smooth groups short", [](AttributeContainer& m) { setInts(m, A_SMOOTH_GROUPS, {1}); },
         "smooth groups need one entry per polygon"},
        {"material index past the names",
         [](AttributeContainer& m) {
             setNames(m, A_MATERIAL_NAMES, {"a"});
             setInts(m, A_POLY_MATERIAL_INDICES, {0, 1});
         },
         "polygon material index 1 at position 1 is out of range"},
        {"object index past the names",
         [](AttributeContainer& m) {
             setNames(m, A_OBJECT_NAMES, {"a", "b"});
             setInts(m, A_POLY_OBJECT_INDICES, {1, 7});
         },
         "polygon object index 7 at position 1 is out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RefPtr<FileMesh> mesh = exportMesh();
        setTwoTriangles(mesh->attributes());
        c.change(mesh->attributes());
        std::string error;
        EXPECT_EQ(validateMeshArrays(mesh->attributes(), error), c.error == nullptr);
        EXPECT_EQ(error, c.error == nullptr ? "" : c.error);
        LogCapture log;
        EXPECT_EQ(mesh->isValid(), c.error == nullptr);
        EXPECT_EQ(LogCapture::lines().size(), c.error == nullptr ? 0u : 1u) << "one line per failure";
    }
}

TEST(ObjWriter, ExportNamesComeFromTheNodeAndPositionsOnlyWriteFaceIndicesOnly)
{
    NodeGraph graph(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "a/b:c*d", int32_t(currentEngineVersion));
    std::string fileName;
    RefPtr<FileMesh> mesh = FileMesh::createObjForExport(&graph, fileName);
    EXPECT_EQ(fileName, "a_b_c_d.obj");
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(FileData::isCached(FileReference(), ""));
    setTwoTriangles(mesh->attributes());
    EXPECT_EQ(written(*mesh), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n\nf 1 2 3\nf 1 3 4\n");
    EXPECT_FALSE(mesh->attributes().valueById(A_GEOIMP_LOAD_VERTEX_NORMALS).getBool());
    EXPECT_FALSE(mesh->attributes().valueById(A_OBJIMP_IMPORT_MATERIALS).getBool());
    std::string nullName;
    EXPECT_TRUE(FileMesh::createObjForExport(nullptr, nullName));
    EXPECT_EQ(nullName.substr(nullName.size() - 4), ".obj");
}

TEST(ObjWriter, CornerFieldsMaterialsGroupsAndSmoothingAreWrittenWhereTheyChange)
{
    RefPtr<FileMesh> mesh = exportMesh();
    AttributeContainer& m = mesh->attributes();
    setInts(m, A_VERTICES_PER_POLY, {3, 3, 3});
    setVectors(m, A_VERTICES, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    setInts(m, A_POLY_VERTEX_INDICES, {0, 1, 2, 0, 1, 2, 2, 1, 0});
    setVectors(m, A_NORMALS, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {1, 0, 0},
                              {1, 0, 0}, {1, 0, 0}});
    setVectors(m, A_UVWS, {{0.5f, 0.25f, 0}});
    setInts(m, A_POLY_UVW_INDICES, {0, -1, 0, -1, -1, -1, 0, 0, 0});
    setNames(m, A_MATERIAL_NAMES, {"red", "blue"});
    setInts(m, A_POLY_MATERIAL_INDICES, {0, 0, 1});
    setNames(m, A_OBJECT_NAMES, {"body"});
    setInts(m, A_POLY_OBJECT_INDICES, {0, 0, 0});
    setInts(m, A_SMOOTH_GROUPS, {-1, 2, -1});
    const std::string text = written(*mesh);
    EXPECT_NE(text.find("\nusemtl red\ng body\nf 1/1/1 2//2 3/1/3\ns 2\nf 1//4 2//5 3//6\nusemtl blue\ns -1\n"
                        "f 3/1/7 2/1/8 1/1/9\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(ints(m, A_POLY_NORMAL_INDICES), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(text.find("mtllib"), std::string::npos);
    EXPECT_EQ(static_cast<ObjFileMesh&>(*mesh).objMaterialList().size(), 2u) << "one default record per name";

    setInts(m, A_POLY_MATERIAL_INDICES, {0, 1, 0});
    const std::string alternating = written(*mesh);
    size_t count = 0;
    for (size_t at = alternating.find("usemtl"); at != std::string::npos; at = alternating.find("usemtl", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}

TEST(ObjWriter, AnInvalidMeshIsNotWritten)
{
    RefPtr<FileMesh> mesh = exportMesh();
    setTwoTriangles(mesh->attributes());
    setInts(mesh->attributes(), A_POLY_VERTEX_INDICES, {0, 1, 2, 0, 2, 9});
    LogCapture log;
    std::ostringstream out;
    EXPECT_FALSE(mesh->saveContent(out, nullptr, nullptr));
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(LogCapture::contains("geometry attributes are invalid and can't be exported"));

    setInts(mesh->attributes(), A_POLY_VERTEX_INDICES, {0, 1, 2, 0, 2, 3});
    std::ostringstream failing;
    failing.setstate(std::ios::badbit);
    EXPECT_FALSE(mesh->saveContent(failing, nullptr, nullptr));
    EXPECT_TRUE(LogCapture::contains("failed to stream mesh file"));
}

TEST(ObjWriter, AWrittenMeshReadsBackBitForBit)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
    std::vector<Vec3f> positions, normals, uvws;
    for (int i = 0; i < 500; ++i)
    {
        positions.push_back({coordinate(random), coordinate(random) * 1e-6f, coordinate(random) * 1e6f});
        normals.push_back({coordinate(random) / 1000.0f, 1.0f / 3.0f, -0.0f});
        uvws.push_back({coordinate(random) / 1000.0f, 0.1f, 0.0f});
    }
    positions.push_back({1e-38f, 3.4e38f, -1.17549435e-38f});
    std::vector<int> sizes, corners, normalCorners, uvwCorners;
    for (int i = 0; i + 3 < 500; i += 4)
    {
        sizes.push_back(4);
        for (int k = 0; k < 4; ++k)
        {
            corners.push_back(i + k);
            normalCorners.push_back(499 - i - k);
            uvwCorners.push_back(k == 1 ? -1 : i + k);
        }
    }
    RefPtr<FileMesh> mesh = exportMesh();
    AttributeContainer& m = mesh->attributes();
    setVectors(m, A_VERTICES, positions);
    setVectors(m, A_NORMALS, normals);
    setVectors(m, A_UVWS, uvws);
    setInts(m, A_VERTICES_PER_POLY, sizes);
    setInts(m, A_POLY_VERTEX_INDICES, corners);
    setInts(m, A_POLY_NORMAL_INDICES, normalCorners);
    setInts(m, A_POLY_UVW_INDICES, uvwCorners);
    setNames(m, A_MATERIAL_NAMES, {"a", "b"});
    std::vector<int> materials(sizes.size(), 1);
    materials[0] = 0;
    setInts(m, A_POLY_MATERIAL_INDICES, materials);

    ObjRead back;
    back.read(written(*mesh));
    ASSERT_EQ(back.result, OBJ_READ_OK);
    const auto readPositions = back.vectors(A_VERTICES);
    ASSERT_EQ(readPositions.size(), positions.size());
    EXPECT_EQ(std::memcmp(readPositions.data(), positions.data(), positions.size() * sizeof(Vec3f)), 0);
    const auto readNormals = back.vectors(A_NORMALS);
    ASSERT_EQ(readNormals.size(), normals.size());
    EXPECT_EQ(std::memcmp(readNormals.data(), normals.data(), normals.size() * sizeof(Vec3f)), 0);
    const auto readUvws = back.vectors(A_UVWS);
    ASSERT_EQ(readUvws.size(), uvws.size());
    for (size_t i = 0; i < uvws.size(); ++i)
        ASSERT_TRUE(readUvws[i].x == uvws[i].x && readUvws[i].y == uvws[i].y) << i;
    EXPECT_EQ(back.ints(A_VERTICES_PER_POLY), sizes);
    EXPECT_EQ(back.ints(A_POLY_VERTEX_INDICES), corners);
    EXPECT_EQ(back.ints(A_POLY_NORMAL_INDICES), normalCorners);
    EXPECT_EQ(back.ints(A_POLY_UVW_INDICES), uvwCorners);
    EXPECT_EQ(back.names(A_MATERIAL_NAMES), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(back.ints(A_POLY_MATERIAL_INDICES), materials);
}

TEST(FileMesh, ImportSettingsAreEditedThroughTheRegisteredEditor)
{
    RefPtr<FileMesh> box = FileMesh::load(onDisk(modelPath("OBJ/box.obj")), "", nullptr, false);
    ASSERT_TRUE(box);
    AttributeContainer target(ObjFileMesh::attributeInfos().layoutForVersion(currentEngineVersion));
    FileMesh::setSettingsEditor(nullptr);
    EXPECT_FALSE(box->editSettings(target));

    FileMesh::setSettingsEditor(&SettingsEditorProbe::edit);
    SettingsEditorProbe::accept = false;
    EXPECT_FALSE(box->editSettings(target));
    EXPECT_EQ(target.valueById(A_GEOIMP_SCALE_UNIT).getInt(), geometryImportScale::METERS);
    EXPECT_EQ(SettingsEditorProbe::title, "Import settings for box.obj");
    EXPECT_TRUE(SettingsEditorProbe::materialsPresent) << "every read mesh has at least the default material";
    SettingsEditorProbe::accept = true;
    EXPECT_TRUE(box->editSettings(target));
    EXPECT_EQ(target.valueById(A_GEOIMP_SCALE_UNIT).getInt(), geometryImportScale::INCHES);
    EXPECT_EQ(box->attributes().valueById(A_GEOIMP_SCALE_UNIT).getInt(), geometryImportScale::METERS);
    FileMesh::setSettingsEditor(nullptr);
}

TEST(ObjWriter, TheProcessLocaleChangesNothingWrittenOrRead)
{
    // Commas for points and thousands grouped: what streams would take from the global locale.
    struct CommaNumbers : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    std::vector<Vec3f> positions;
    std::vector<int> corners;
    for (int i = 0; i < 3000; ++i)
    {
        positions.push_back({float(i) + 0.5f, -1234.25f, 1e-3f * float(i)});
        corners.push_back(i);
    }
    RefPtr<FileMesh> mesh = exportMesh();
    setVectors(mesh->attributes(), A_VERTICES, positions);
    setInts(mesh->attributes(), A_VERTICES_PER_POLY, std::vector<int>(1000, 3));
    setInts(mesh->attributes(), A_POLY_VERTEX_INDICES, corners);
    const std::string text = written(*mesh);
    ObjRead back;
    back.read(text);
    std::locale::global(previous);
    EXPECT_NE(text.find("\nv 2999.5 -1234.25 2.999\n"), std::string::npos);
    EXPECT_NE(text.find("\nf 2998 2999 3000\n"), std::string::npos);
    ASSERT_EQ(back.result, OBJ_READ_OK);
    const auto read = back.vectors(A_VERTICES);
    ASSERT_EQ(read.size(), positions.size());
    EXPECT_EQ(std::memcmp(read.data(), positions.data(), positions.size() * sizeof(Vec3f)), 0);
    EXPECT_EQ(back.ints(A_POLY_VERTEX_INDICES), corners);
}
