// OBJ test models, read by the OBJ reader and triangulated by the loaded mesh data, compile into
// sound split hierarchies that agree with a brute-force test of every triangle.

#include <gtest/gtest.h>

#include "geometry/bvh/BvhValidator.h"
#include "geometry/scene/LoadedMeshData.h"
#include "geometry/scene/MeshGeometryKey.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/TriangleMesh.h"
#include "import/FileMesh.h"
#include "nodes/AttributeContainer.h"

namespace objMeshCompileTest
{
RefPtr<FileMesh> loadModel(const std::string& relative)
{
    return FileMesh::load(FileReference(FileName(std::string(ZIZUZA_OBJ_MODELS) + "/" + relative), FileName()), "",
                          nullptr, false);
}
} // namespace objMeshCompileTest

using namespace objMeshCompileTest;

// 10^5 rays on models of at most 600 triangles; 10^4 on the larger ones, whose brute force
// would otherwise dominate the sanitizer build's run time.
TEST(ObjMeshCompile, TestModelsCompileToSoundHierarchiesThatAgreeWithBruteForce)
{
    const char* models[] = {"OBJ/box.obj",       "OBJ/cube_usemtl.obj", "OBJ/concave_polygon.obj", "OBJ/empty_mat.obj",
                            "OBJ/regr_3429812.obj", "OBJ/spider.obj",   "OBJ/regr01.obj",          "OBJ/WusonOBJ.obj"};
    for (const char* model : models)
    {
        SCOPED_TRACE(model);
        RefPtr<FileMesh> file = loadModel(model);
        ASSERT_TRUE(file);
        MeshGeometryKey key;
        key.init(file->attributes(), nullptr, nullptr, 0.0f, 0.0f);
        MeshGeometryValue shared;
        LoadedMeshData source(key, shared);
        RefPtr<TriangleMesh> mesh(new TriangleMesh());
        ASSERT_TRUE(mesh->compile(source, nullptr, 0, nullptr, nullptr, source.materialSlotCount()));
        EXPECT_LE(mesh->materialTriangleCounts.size(), size_t(source.materialSlotCount()));

        LoadedMeshData again(key, shared);
        const meshTest::Replay replayed = meshTest::replay(again, nullptr);
        ASSERT_EQ(replayed.references.size(), mesh->triangleCount);
        EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(*mesh), replayed.references.size()), "");
        const size_t rays = mesh->triangleCount <= 600 ? 100000 : 10000;
        const meshTest::Agreement agreement = meshTest::compareWithBruteForce(*mesh, replayed.references, rays, 41);
        EXPECT_EQ(agreement.disagreements, 0u) << agreement.firstDisagreement;
        EXPECT_GT(agreement.hits, rays / 20);
    }
}
