// A client loads the shared Alembic test archives into geometry archive graphs through the
// exported interface only, as a new user would, with the library's message thread in the client
// thread and in a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "api/zizuza.h"
#include "ApiClientLog.h"

namespace apiClientAlembicTest
{
using namespace Zizuza;

using apiClientLog::ReceivedLines;

// The data folder comes from the build as a string literal; the relative path is joined to it with
// a slash.
std::string archivePath(const char* relative)
{
    return std::string(ZIZUZA_ALEMBIC_DATA) + "/" + relative;
}

// The parameter is handed to apiMode_Shared_start: true gives the library a message thread of its
// own, false leaves its messages to the client thread.
class ApiClientAlembic : public ::testing::TestWithParam<bool>
{
protected:
    ApiRootNodeGraph* root = nullptr;
    // Set once the library runs. TearDown is also called after a skip or a failed start, and must
    // not shut down what never started.
    bool started = false;

    void SetUp() override
    {
        // The archives live in the shared data folder beside the checkout; a checkout without
        // it has nothing to load.
        if (!std::filesystem::is_directory(archivePath("valid")))
            GTEST_SKIP() << "no Alembic test archives at " << ZIZUZA_ALEMBIC_DATA;
        // Lines of an earlier test would otherwise add to the exact counts that the broken archive
        // test expects.
        ReceivedLines::clear();
        const char* error = nullptr;
        ASSERT_TRUE(apiMode_Shared_start("alembic client test", GetParam(), &error)) << error;
        // Set before the callback is registered, so that a failed registration still leads to a
        // shutdown.
        started = true;
        ASSERT_TRUE(ApiLogManager::registerLogCallbackProc(ReceivedLines::receive));
        root = ApiRootNodeGraph::create(unsigned(ApiInfo::zizuzaVersion()));
    }

    void TearDown() override
    {
        if (!started)
            return;
        // The library exits first and the callback goes after it, so lines logged during the
        // shutdown still have a receiver.
        apiMode_Shared_exit();
        ApiLogManager::unregisterLogCallbackProc(ReceivedLines::receive);
    }

    // Creates a geometry archive graph under the root and loads an archive into it. The two
    // options are set without evaluation and the file name last, with evaluation, so the load
    // already sees both options.
    ApiNodeGraph* load(const char* relative, bool cameras = false, bool detectInstances = false)
    {
        ApiNodeGraph* graph = ApiNodeGraph::create(GT_GEOMETRYARCHIVE, *root);
        graph->set(A_ABCIMP_IMPORT_CAMERAS, cameras, false);
        graph->set(A_ABCIMP_DETECT_INSTANCES, detectInstances, false);
        graph->set(A_FILENAME, archivePath(relative).c_str(), true);
        return graph;
    }

    // The first item of that name as a node, or null when there is none; callers assert on the
    // result before they use it.
    static ApiNode* named(ApiNodeGraph* graph, const char* name)
    {
        ApiItemArray items;
        graph->findItemsByName(name, items, false);
        return items.size() > 0 ? items.get(0)->toNode() : nullptr;
    }

    static size_t nodeCount(ApiNodeGraph* graph, NodeType type)
    {
        ApiNodeArray nodes;
        graph->findNodes(type, nodes, false);
        return nodes.size();
    }

    static ApiNode* geometryOutput(ApiNodeGraph* graph) { return named(graph, "Geometry"); }

    // The translation is the fourth component of each matrix row. An index past the end gives NaN,
    // which is near no number, so the EXPECT_NEAR checks fail and nothing is read out of bounds.
    static Vec3<float> translationAt(ApiNode* scatter, unsigned index)
    {
        const ApiArray<Matrix<float>> matrices = scatter->getMatrixArray(A_TRANSFORMS);
        if (index >= matrices.size)
            return {NAN, NAN, NAN};
        const Matrix<float>& m = matrices.data[index];
        return {m.m[0].w, m.m[1].w, m.m[2].w};
    }
};

TEST_P(ApiClientAlembic, ACubeIsOneMeshUnderTheGeometryOutput)
{
    ApiNodeGraph* graph = load("valid/cube.abc");
    ApiNode* mesh = named(graph, "cube1Shape");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->type(), NT_GEO_MESH);
    EXPECT_EQ(mesh->getFloat3Array(A_VERTICES).size, 8u);
    const ApiArray<int> counts = mesh->getIntArray(A_VERTICES_PER_POLY);
    ASSERT_EQ(counts.size, 6u);
    for (size_t i = 0; i < counts.size; ++i)
        EXPECT_EQ(counts.data[i], 4);
    ASSERT_NE(geometryOutput(graph), nullptr);
    // A lone mesh is wired straight to the output, with no group in between.
    EXPECT_EQ(geometryOutput(graph)->inputNode(P_INPUT), mesh);
}

// One archive covers three behaviours: a mesh whose vertices change with the time, one whose
// vertices must not, and a scatter whose transform moves.
TEST_P(ApiClientAlembic, ADeformingMeshAndAScatterFollowTheTime)
{
    // With instance detection on: the still sphere is a copy of the deforming one's first frame.
    ApiNodeGraph* graph = load("usd/testUsdAbcIsConstant.abc", false, true);
    ApiNode* group = named(graph, "ABC");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->type(), NT_GEO_GROUP);
    ApiNode* deforming = named(graph, "transform1");
    ApiNode* scatter = named(graph, "sphere_object2");
    ApiNode* still = named(graph, "sphere1");
    ASSERT_TRUE(deforming && scatter && still);
    EXPECT_EQ(scatter->type(), NT_GEO_SCATTER);

    const ApiArray<Vec3<float>> stillAt0 = still->getFloat3Array(A_VERTICES);
    // Copied before the time changes, so that the comparison does not depend on what the node's
    // array holds afterwards.
    const std::vector<Vec3<float>> still0(stillAt0.data, stillAt0.data + stillAt0.size);
    const ApiArray<Vec3<float>> deformingAt0 = deforming->getFloat3Array(A_VERTICES);
    const Vec3<float> deforming0 = deformingAt0.size ? deformingAt0.data[0] : Vec3<float>{NAN, NAN, NAN};
    ASSERT_GT(still0.size(), 0u);

    root->updateTime(5.0f, true);
    const ApiArray<Vec3<float>> stillAt5 = still->getFloat3Array(A_VERTICES);
    // The sizes must agree before the loop indexes both arrays with one counter.
    ASSERT_EQ(stillAt5.size, still0.size());
    for (size_t i = 0; i < still0.size(); ++i)
        ASSERT_TRUE(stillAt5.data[i].x == still0[i].x && stillAt5.data[i].y == still0[i].y
                    && stillAt5.data[i].z == still0[i].z)
            << "the still sphere moved at vertex " << i;
    const ApiArray<Vec3<float>> deformingAt5 = deforming->getFloat3Array(A_VERTICES);
    ASSERT_GT(deformingAt5.size, 0u);
    EXPECT_TRUE(deformingAt5.data[0] != deforming0) << "the deforming mesh follows the time";
    Vec3<float> at5 = translationAt(scatter, 0);
    EXPECT_NEAR(at5.x, -1.5f, 1e-4);
    EXPECT_NEAR(at5.y, 3.0f, 1e-4);
    EXPECT_NEAR(at5.z, 0.0f, 1e-4);
    root->updateTime(10.0f, true);
    // Between times 5 and 10 the first instance goes from y = 3 to y = 0 while x stays at -1.5.
    Vec3<float> at10 = translationAt(scatter, 0);
    EXPECT_NEAR(at10.x, -1.5f, 1e-4);
    EXPECT_NEAR(at10.y, 0.0f, 1e-4);
}

// Curves arrive in a mesh node as hair: two strands of 8 and 4 vertices, and 8 + 4 = 12 thickness
// values, one for each vertex.
TEST_P(ApiClientAlembic, CurvesBecomeHair)
{
    ApiNodeGraph* graph = load("valid/curves1.abc");
    ApiNodeArray meshes;
    graph->findNodes(NT_GEO_MESH, meshes, false);
    ASSERT_EQ(meshes.size(), 1u);
    const ApiArray<int> counts = meshes.get(0)->getIntArray(A_VERTICES_PER_HAIR);
    ASSERT_EQ(counts.size, 2u);
    EXPECT_EQ(counts.data[0], 8);
    EXPECT_EQ(counts.data[1], 4);
    EXPECT_EQ(meshes.get(0)->getFloatArray(A_HAIR_THICKNESS).size, 12u);
}

// Creases and corners are checked for being there at all, the boundary interpolation and the
// scheme for their exact values.
TEST_P(ApiClientAlembic, ASubdivisionSurfaceKeepsCreasesAndCorners)
{
    ApiNodeGraph* graph = load("usd/testUsdAbcP_OldEncoding.abc");
    ApiNodeArray meshes;
    graph->findNodes(NT_GEO_MESH, meshes, false);
    ASSERT_EQ(meshes.size(), 1u);
    ApiNode* mesh = meshes.get(0);
    EXPECT_GT(mesh->getIntArray(A_SUBD_CREASE_INDICES).size, 0u);
    EXPECT_GT(mesh->getIntArray(A_SUBD_CORNER_INDICES).size, 0u);
    EXPECT_EQ(mesh->getInt(A_SUBD_BOUND_INTERP), 1);
    EXPECT_EQ(mesh->getInt(A_SUBD_SCHEME), 1);
}

TEST_P(ApiClientAlembic, CamerasArePlainOrAnimated)
{
    // Cameras are left out of a load unless asked for, hence the second argument.
    ApiNodeGraph* graph = load("valid/camera1.abc", true);
    ApiNode* plain = named(graph, "simpleCam");
    ApiNode* animated = named(graph, "cam");
    ASSERT_TRUE(plain && animated);
    EXPECT_EQ(animated->type(), NT_CAM_THINLENS);
    root->updateTime(0.0f, true);
    EXPECT_NEAR(animated->getPinFloat(P_FOV), 54.43f, 0.01f);
    root->updateTime(1.0f, true);
    // The field of view is read at two times to show that it is animated; aperture and lens shift
    // are then read at time 1.
    EXPECT_NEAR(animated->getPinFloat(P_FOV), 68.88f, 0.01f);
    EXPECT_NEAR(animated->getPinFloat(P_APERTURE), 0.3125f, 1e-4);
    const Vec2<float> shift = animated->getPinFloat2(P_LENS_SHIFT);
    EXPECT_NEAR(shift.x, 0.0f, 1e-5);
    EXPECT_NEAR(shift.y, 1.25f, 1e-5);
}

// Sharing shows in the connections: a node that was duplicated for each place would have a single
// user, where the table expects two.
TEST_P(ApiClientAlembic, NestedInstancesShareTheirNodes)
{
    ApiNodeGraph* graph = load("usd/nestedInstancing.abc");
    // The node of an instanced object feeds every place that shows it.
    const struct
    {
        const char* name;
        std::vector<std::string> users;
    } shared[] = {{"a", {"f", "instance0"}}, {"instance0", {"c", "rootNode"}}};
    for (const auto& s : shared)
    {
        ApiItemArray items;
        graph->findItemsByName(s.name, items, false);
        // Several items may carry the same name, so each one is looked at and exactly one must
        // have the expected set of users.
        size_t found = 0;
        for (size_t i = 0; i < items.size(); ++i)
        {
            ApiNodeArray destinations;
            const char** pins = nullptr;
            items.get(i)->toNode()->destinationNodes(destinations, pins);
            std::vector<std::string> users;
            for (size_t d = 0; d < destinations.size(); ++d)
                users.emplace_back(destinations.get(d)->name());
            // Sorted so that the order in which destinations are listed does not matter; the names
            // in the table are in sorted order for the same reason.
            std::sort(users.begin(), users.end());
            found += users == s.users;
        }
        EXPECT_EQ(found, 1u) << s.name;
    }
}

// Each archive has its own outcome: a mesh may still be created although an error was logged or no
// geometry output exists, a camera is dropped with a message, and an unsupported object leaves the
// graph empty.
TEST_P(ApiClientAlembic, BrokenArchivesReportAndLoadNothing)
{
    ApiNodeGraph* polyMesh = load("valid/polyMesh1.abc");
    EXPECT_EQ(ReceivedLines::countWith("Vertex index out of bounds."), 1u);
    EXPECT_EQ(nodeCount(polyMesh, NT_GEO_MESH), 1u);

    ApiNodeGraph* subd = load("valid/facesetSubD1.abc");
    EXPECT_EQ(nodeCount(subd, NT_GEO_MESH), 1u);
    EXPECT_EQ(geometryOutput(subd), nullptr);

    ApiNodeGraph* camera = load("usd/testAbcCamera.abc", true);
    EXPECT_EQ(nodeCount(camera, NT_CAM_THINLENS), 0u);
    EXPECT_EQ(ReceivedLines::countWith("Camera data has different time sampling for transforms and camera data."), 1u);

    // What the renderer has no form for is left out, and the client is told which object.
    const std::pair<const char*, const char*> unsupported[] = {
        {"valid/light1.abc", "Zizuza doesn't support native light objects. Skipping "},
        {"valid/nurbs1.abc", "Zizuza doesn't support NURBS objects. Skipping "},
        {"valid/particlesOut2.abc", "Zizuza doesn't support point objects. Skipping "},
    };
    for (const auto& [archive, line] : unsupported)
    {
        // Counted before the load, since lines pile up over the whole test. Afterwards the count
        // only has to be higher, as an archive may hold more than one such object.
        const size_t lines = ReceivedLines::countWith(line);
        ApiNodeGraph* graph = load(archive);
        ApiItemArray items;
        graph->getOwnedItems(items);
        EXPECT_EQ(items.size(), 0u) << archive;
        EXPECT_GT(ReceivedLines::countWith(line), lines) << archive;
    }

    const size_t before = ReceivedLines::countWith("HDF5");
    ApiNodeGraph* hdf5 = load("hdf5/cube.abc");
    // Exactly one new line may mention the format, and the graph stays empty.
    EXPECT_EQ(ReceivedLines::countWith("HDF5"), before + 1);
    ApiItemArray items;
    hdf5->getOwnedItems(items);
    EXPECT_EQ(items.size(), 0u);
}

// Runs each test twice, once for each thread mode.
INSTANTIATE_TEST_SUITE_P(ThreadModes, ApiClientAlembic, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs in the test output; GoogleTest accepts only
                             // letters, digits and underscores here.
                             return info.param ? std::string("OwnMessageThread") : std::string("ClientThread");
                         });
} // namespace apiClientAlembicTest
