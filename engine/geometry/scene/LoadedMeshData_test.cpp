#include "geometry/scene/LoadedMeshData.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/scene/MeshGeometryKey.h"
#include "geometry/scene/TriangleMesh.h"
#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodesTestSupport.h"

namespace loadedMeshTest
{
using Vec3f = Zizuza::Vec3<float>;
using Vec2f = Zizuza::Vec2<float>;

const AttributeInfoSet& meshSettingsInfos()
{
    static const std::vector<AttributeInfo> infos =
        joinAttributeInfos({&meshAttributeInfos(), &geometryImportAttributeInfos(), &objImportAttributeInfos()});
    static const AttributeInfoSet set(infos.data(), uint32_t(infos.size()));
    return set;
}

struct AttributeMesh
{
    AttributeContainer attributes{meshSettingsInfos().layoutForVersion(currentEngineVersion)};

    AttributeMesh& ints(AttributeId id, std::vector<int> values)
    {
        attributes.valueById(id).setIntArray(ConstRefArray<int>::copyOf(values.data(), values.size()));
        return *this;
    }
    AttributeMesh& vectors(AttributeId id, std::vector<Vec3f> values)
    {
        attributes.valueById(id).setFloat3Array(ConstRefArray<Vec3f>::copyOf(values.data(), values.size()));
        return *this;
    }
    AttributeMesh& floats(AttributeId id, std::vector<float> values)
    {
        attributes.valueById(id).setFloatArray(ConstRefArray<float>::copyOf(values.data(), values.size()));
        return *this;
    }
    AttributeMesh& integer(AttributeId id, int value)
    {
        attributes.valueById(id).setInt(value);
        return *this;
    }
    AttributeMesh& real(AttributeId id, float value)
    {
        attributes.valueById(id).setFloat(value);
        return *this;
    }
};

// Vertex i of a convex polygon in the z = 0 plane, so corners can be told by position.
std::vector<Vec3f> ring(int count)
{
    std::vector<Vec3f> points;
    for (int i = 0; i < count; ++i)
        points.push_back({std::cos(6.2831853f * i / count), std::sin(6.2831853f * i / count), 0.0f});
    return points;
}

std::vector<int> iota(int count)
{
    std::vector<int> values(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        values[size_t(i)] = i;
    return values;
}

struct Read
{
    std::vector<SourceTriangle> triangles;
    std::vector<SourceHairStrand> strands;
    float scale = 0.0f;
    uint32_t skipped = 0;
};

Read readAll(const AttributeMesh& mesh, const uint8_t* rounded = nullptr)
{
    MeshGeometryKey key;
    key.init(mesh.attributes, nullptr, rounded, 0.0f, 0.0f);
    MeshGeometryValue shared;
    LoadedMeshData data(key, shared);
    Read read;
    read.scale = data.scale();
    while (const SourceHairStrand* strand = data.nextHairStrand())
        read.strands.push_back(*strand);
    while (const SourceTriangle* triangle = data.nextTriangle())
        read.triangles.push_back(*triangle);
    EXPECT_EQ(data.nextTriangle(), nullptr);
    read.skipped = data.skippedPolygons();
    return read;
}

// Which vertex of the list each slot holds.
std::vector<int> cornersOf(const SourceTriangle& triangle, const std::vector<Vec3f>& points, float scale = 1.0f)
{
    std::vector<int> corners;
    for (const Vec3f& p : triangle.positions)
        for (size_t i = 0; i < points.size(); ++i)
            if (std::fabs(p.x - scale * points[i].x) < 1e-5f && std::fabs(p.y - scale * points[i].y) < 1e-5f
                && std::fabs(p.z - scale * points[i].z) < 1e-5f)
            {
                corners.push_back(int(i));
                break;
            }
    return corners;
}

bool finite(const Vec3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Two faces folded along the y axis by the given angle, sharing the edge of vertices 1 and 2.
AttributeMesh fold(float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    AttributeMesh mesh;
    mesh.vectors(A_VERTICES, {{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {std::cos(a), 0, std::sin(a)}})
        .ints(A_VERTICES_PER_POLY, {3, 3})
        .ints(A_POLY_VERTEX_INDICES, {0, 1, 2, 1, 3, 2});
    return mesh;
}

// A height field of side x side cells, every fifth cell two triangles and the others quads, with
// computed normals (every run needs the shared adjacency), one polygon naming a vertex out of
// range (skipped) and one degenerate (the compile drops it); with secondUvs every corner has a
// second UV set, which the records name in the float2 array; with hair two strands above it,
// whose segments come before the triangles.
AttributeMesh heightField(int side, bool secondUvs, bool hair)
{
    std::vector<Vec3f> points;
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x)
            points.push_back({float(x), 0.6f * std::sin(0.37f * float(x)) * std::cos(0.23f * float(z)), float(z)});
    std::vector<int> perPoly, indices;
    const auto at = [side](int x, int z) { return z * (side + 1) + x; };
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
        {
            const int a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), d = at(x, z + 1);
            if ((x + z) % 5 == 0)
            {
                perPoly.insert(perPoly.end(), {3, 3});
                indices.insert(indices.end(), {a, b, c, a, c, d});
            }
            else
            {
                perPoly.push_back(4);
                indices.insert(indices.end(), {a, b, c, d});
            }
        }
    perPoly.insert(perPoly.end(), {3, 3});
    indices.insert(indices.end(), {0, 1, int(points.size()) + 5, 7, 7, 7});
    AttributeMesh mesh;
    mesh.vectors(A_VERTICES, points).real(A_GEOIMP_MAX_SMOOTH_ANGLE, 60.0f);
    if (secondUvs)
        mesh.vectors(A_UVWS_2, {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}})
            .ints(A_POLY_UVW_INDICES_2, std::vector<int>(indices.size(), 1));
    if (hair)
        mesh.ints(A_VERTICES_PER_HAIR, {3, 2})
            .vectors(A_HAIR_VERTICES, {{1, 2, 1}, {2, 3, 1}, {3, 2, 2}, {9, 2, 9}, {9, 3, 8}})
            .floats(A_HAIR_THICKNESS, {0.05f});
    mesh.ints(A_VERTICES_PER_POLY, perPoly).ints(A_POLY_VERTEX_INDICES, indices);
    return mesh;
}

// Hands out a mesh source's triangles and counts the runs it split them into.
class RunCounter : public TriangleSource
{
public:
    explicit RunCounter(LoadedMeshData& whole) : whole(whole) {}
    const SourceTriangle* nextTriangle() override { return whole.nextTriangle(); }
    uint32_t triangleCountEstimate() override { return whole.triangleCountEstimate(); }
    const SourceHairStrand* nextHairStrand() override { return whole.nextHairStrand(); }
    float scale() override { return whole.scale(); }
    std::vector<std::unique_ptr<TriangleSource>> splitTriangles(size_t parts) override
    {
        std::vector<std::unique_ptr<TriangleSource>> made = whole.splitTriangles(parts);
        runs = made.size();
        return made;
    }

    size_t runs = 0;

private:
    LoadedMeshData& whole;
};

struct RunCompile
{
    RefPtr<TriangleMesh> mesh{new TriangleMesh()};
    size_t runs = 0;
};

RunCompile compiledOnThreads(const AttributeMesh& attributes, int threads)
{
    MeshGeometryKey key;
    key.init(attributes.attributes, nullptr, nullptr, 0.0f, 0.0f);
    MeshGeometryValue shared;
    LoadedMeshData data(key, shared);
    RunCounter source(data);
    RunCompile result;
    result.mesh->readThreadLimit = threads;
    EXPECT_TRUE(result.mesh->compile(source, nullptr, 0, nullptr, nullptr, data.materialSlotCount()));
    result.runs = source.runs;
    return result;
}

template <typename T>
std::vector<unsigned char> bytesOf(const RefVector<T>* array)
{
    std::vector<unsigned char> bytes;
    if (array && !array->empty())
    {
        bytes.resize(array->size() * sizeof(T));
        std::memcpy(bytes.data(), array->data(), bytes.size());
    }
    return bytes;
}

template <typename T>
std::vector<unsigned char> bytesOf(const TrackedArray<T>& array)
{
    return bytesOf(array.get());
}
} // namespace loadedMeshTest

using namespace loadedMeshTest;

TEST(LoadedMeshData, PolygonsTriangulateInZigZagOrder)
{
    const struct
    {
        int corners;
        int winding;
        std::vector<std::vector<int>> triangles;
    } cases[] = {
        {3, 1, {{2, 0, 1}}},
        {4, 1, {{3, 0, 1}, {3, 1, 2}}},
        {6, 1, {{5, 0, 1}, {5, 1, 2}, {4, 5, 2}, {4, 2, 3}}},
        {4, 2, {{1, 0, 3}, {2, 1, 3}}},
        {6, 2, {{1, 0, 5}, {2, 1, 5}, {2, 5, 4}, {3, 2, 4}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.corners << " corners, winding " << c.winding);
        AttributeMesh mesh;
        mesh.vectors(A_VERTICES, ring(c.corners))
            .ints(A_VERTICES_PER_POLY, {c.corners})
            .ints(A_POLY_VERTEX_INDICES, iota(c.corners))
            .integer(A_WINDING_ORDER, c.winding);
        const Read read = readAll(mesh);
        ASSERT_EQ(read.triangles.size(), c.triangles.size());
        for (size_t t = 0; t < c.triangles.size(); ++t)
        {
            EXPECT_EQ(cornersOf(read.triangles[t], ring(c.corners)), c.triangles[t]) << t;
            // Computed normals follow the winding: +z counter-clockwise, -z clockwise.
            EXPECT_NEAR(read.triangles[t].normals[0].z, c.winding == 2 ? -1.0f : 1.0f, 1e-5f);
            EXPECT_TRUE(std::isnan(read.triangles[t].endPositions[0].x));
        }
    }
}

TEST(LoadedMeshData, SmoothingFollowsTheMaximumAngleAndTheSmoothGroups)
{
    const struct
    {
        const char* name;
        float maxAngle;
        std::vector<int> groups;
        bool smoothed;
    } cases[] = {
        {"flat at 0 degrees", 0.0f, {}, false},
        {"smooth at 180 degrees", 180.0f, {}, true},
        {"fold steeper than the limit", 30.0f, {}, false},
        {"same group", 180.0f, {1, 1}, true},
        {"different groups", 180.0f, {1, 2}, false},
        {"negative group is flat", 180.0f, {-1, -1}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AttributeMesh mesh = fold(60.0f);
        mesh.real(A_GEOIMP_MAX_SMOOTH_ANGLE, c.maxAngle);
        if (!c.groups.empty())
            mesh.ints(A_SMOOTH_GROUPS, c.groups);
        const Read read = readAll(mesh);
        ASSERT_EQ(read.triangles.size(), 2u);
        // Slot 1 of the first triangle is corner 0 (vertex 0, only on the first face); slot 2 is
        // vertex 1, on the shared edge.
        const Vec3f shared = read.triangles[0].normals[2];
        const Vec3f alone = read.triangles[0].normals[1];
        if (c.smoothed)
            EXPECT_GT(std::fabs(shared.x - alone.x) + std::fabs(shared.z - alone.z), 0.1f);
        else
        {
            EXPECT_NEAR(shared.x, alone.x, 1e-6f);
            EXPECT_NEAR(shared.z, alone.z, 1e-6f);
        }
    }
}

TEST(LoadedMeshData, GivenNormalsAreUsedAsStoredAndMinusOneFallsBack)
{
    AttributeMesh mesh;
    mesh.vectors(A_VERTICES, ring(3))
        .ints(A_VERTICES_PER_POLY, {3})
        .ints(A_POLY_VERTEX_INDICES, {0, 1, 2})
        .vectors(A_NORMALS, {{0, 0, 2}, {0, 2, 0}, {2, 0, 0}})
        .integer(A_WINDING_ORDER, 2);
    Read read = readAll(mesh);
    ASSERT_EQ(read.triangles.size(), 1u);
    // Without normal indices the normals follow the corners; flipped, the slots hold corners
    // 1, 0 and 2.
    EXPECT_FLOAT_EQ(read.triangles[0].normals[0].y, 2.0f);
    EXPECT_FLOAT_EQ(read.triangles[0].normals[1].z, 2.0f);
    EXPECT_FLOAT_EQ(read.triangles[0].normals[2].x, 2.0f);

    mesh.ints(A_POLY_NORMAL_INDICES, {-1, 7, 0});
    read = readAll(mesh);
    ASSERT_EQ(read.triangles.size(), 1u);
    // -1 and an index beyond the normals both give the computed normal (flipped: -z).
    EXPECT_NEAR(read.triangles[0].normals[1].z, -1.0f, 1e-6f);
    EXPECT_NEAR(read.triangles[0].normals[0].z, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(read.triangles[0].normals[2].z, 2.0f);
}

TEST(LoadedMeshData, UvSetsTakeTheirDefaults)
{
    AttributeMesh mesh;
    mesh.vectors(A_VERTICES, ring(4)).ints(A_VERTICES_PER_POLY, {4}).ints(A_POLY_VERTEX_INDICES, iota(4));
    Read read = readAll(mesh);
    ASSERT_EQ(read.triangles.size(), 2u);
    EXPECT_EQ(read.triangles[0].uv[0].x, 0.0f);
    EXPECT_TRUE(std::isnan(read.triangles[0].uv2[0].x));
    EXPECT_TRUE(std::isnan(read.triangles[0].uv3[2].y));

    mesh.vectors(A_UVWS, {{0.5f, 0.25f, 9}})
        .ints(A_POLY_UVW_INDICES, {0, 0, 0, 0})
        .vectors(A_UVWS_2, {{0, 0, 0}, {1, 1, 0}})
        .ints(A_POLY_UVW_INDICES_2, {0, 0, 1, 0});
    read = readAll(mesh);
    EXPECT_FLOAT_EQ(read.triangles[0].uv[1].x, 0.5f);
    EXPECT_FLOAT_EQ(read.triangles[0].uv[1].y, 0.25f);
    // All three corners of the first triangle (3, 0, 1) at (0, 0): the set is marked absent there.
    EXPECT_TRUE(std::isnan(read.triangles[0].uv2[1].x));
    EXPECT_FLOAT_EQ(read.triangles[0].uv2[1].y, 0.0f);
    // The second triangle (3, 1, 2) carries the marked corners over and reads corner 2 anew.
    EXPECT_TRUE(std::isnan(read.triangles[1].uv2[0].x));
    EXPECT_FLOAT_EQ(read.triangles[1].uv2[2].x, 1.0f);
}

TEST(LoadedMeshData, PolygonsInMetresHairsInSceneUnits)
{
    AttributeMesh mesh;
    mesh.vectors(A_VERTICES, ring(3))
        .ints(A_VERTICES_PER_POLY, {2, 1, 3})
        .ints(A_POLY_VERTEX_INDICES, {0, 1, 2, 0, 1, 2})
        .integer(A_GEOIMP_SCALE_UNIT, 2)
        .ints(A_VERTICES_PER_HAIR, {2, 3})
        .vectors(A_HAIR_VERTICES, {{0, 0, 0}, {0, 0, 1}, {5, 0, 0}, {5, 0, 1}, {5, 0, 2}})
        .floats(A_HAIR_THICKNESS, {0.1f});
    Read read = readAll(mesh);
    EXPECT_FLOAT_EQ(read.scale, 0.01f);
    // Polygons of one and two corners yield nothing; the third reads its own corners 3 to 5.
    ASSERT_EQ(read.triangles.size(), 1u);
    EXPECT_EQ(cornersOf(read.triangles[0], ring(3), 0.01f), (std::vector<int>{2, 0, 1}));
    ASSERT_EQ(read.strands.size(), 2u);
    EXPECT_EQ(read.strands[1].pointCount, 3);
    EXPECT_FLOAT_EQ(read.strands[1].points[2].z, 2.0f);
    EXPECT_FALSE(read.strands[1].perPointThickness);
    EXPECT_FLOAT_EQ(*read.strands[1].thickness, 0.1f);

    mesh.floats(A_HAIR_THICKNESS, {1, 2, 3, 4, 5});
    read = readAll(mesh);
    ASSERT_EQ(read.strands.size(), 2u);
    EXPECT_TRUE(read.strands[1].perPointThickness);
    EXPECT_FLOAT_EQ(read.strands[1].thickness[0], 3.0f);
}

TEST(LoadedMeshData, RoundedEdgesGiveVertexAndEdgeNormals)
{
    // Three faces of a cube around the corner at the origin, normals -x, -y, -z.
    AttributeMesh mesh;
    mesh.vectors(A_VERTICES, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}})
        .ints(A_VERTICES_PER_POLY, {4, 4, 4})
        .ints(A_POLY_VERTEX_INDICES, {0, 2, 4, 1, 0, 3, 5, 2, 0, 1, 6, 3});
    const uint8_t rounded[] = {1};
    const Read read = readAll(mesh, rounded);
    ASSERT_EQ(read.triangles.size(), 6u);
    const SourceTriangle& first = read.triangles[0]; // corners (1, 0, 2) of face 0: -z
    EXPECT_TRUE(first.hasExtraVectors);
    // Slot 1 is the shared corner: all three faces meet.
    const float third = -1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(first.extraVectorsA[1].x, third, 1e-5f);
    EXPECT_NEAR(first.extraVectorsA[1].y, third, 1e-5f);
    EXPECT_NEAR(first.extraVectorsA[1].z, third, 1e-5f);
    // Slot 0 holds the edge of corners 0 and 1 (vertices 0 and 2), shared with face 1 (-x).
    const float half = -1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(first.extraVectorsB[0].x, half, 1e-5f);
    EXPECT_NEAR(first.extraVectorsB[0].z, half, 1e-5f);
    // Slot 1 of a quad's first triangle is the face normal.
    EXPECT_NEAR(first.extraVectorsB[1].z, -1.0f, 1e-5f);
}

TEST(LoadedMeshData, UntrustedArraysNeverReadOutOfRange)
{
    const struct
    {
        const char* name;
        std::vector<int> perPoly;
        std::vector<int> indices;
        std::vector<int> materials;
        size_t triangles;
    } cases[] = {
        {"vertex index beyond the positions", {3, 3}, {0, 1, 9, 0, 1, 2}, {}, 1},
        {"negative vertex index", {3, 3}, {0, 1, 2, -4, 1, 2}, {}, 1},
        {"corners beyond the index array", {3, 4}, {0, 1, 2, 0, 1, 2}, {}, 1},
        {"negative corner count", {3, -2, 3}, {0, 1, 2, 0, 1, 2}, {}, 1},
        {"material beyond the slots", {3}, {0, 1, 2}, {5}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NodesTestLog log;
        AttributeMesh mesh;
        mesh.vectors(A_VERTICES, ring(3)).ints(A_VERTICES_PER_POLY, c.perPoly).ints(A_POLY_VERTEX_INDICES, c.indices);
        if (!c.materials.empty())
            mesh.ints(A_POLY_MATERIAL_INDICES, c.materials);
        const Read read = readAll(mesh);
        ASSERT_EQ(read.triangles.size(), c.triangles);
        for (const SourceTriangle& t : read.triangles)
            EXPECT_EQ(t.materialIndex, 0);
    }
}

TEST(LoadedMeshData, DegeneratePolygonsGetFiniteNormals)
{
    AttributeMesh mesh;
    // A triangle with all corners on one line, beside a proper one sharing two of its vertices.
    mesh.vectors(A_VERTICES, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}})
        .ints(A_VERTICES_PER_POLY, {3, 3})
        .ints(A_POLY_VERTEX_INDICES, {0, 1, 2, 0, 1, 3});
    const uint8_t rounded[] = {1};
    for (const uint8_t* flags : {static_cast<const uint8_t*>(nullptr), rounded})
    {
        const Read read = readAll(mesh, flags);
        ASSERT_EQ(read.triangles.size(), 2u);
        for (const SourceTriangle& t : read.triangles)
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_TRUE(finite(t.normals[k]));
                if (flags)
                {
                    EXPECT_TRUE(finite(t.extraVectorsA[k]));
                    EXPECT_TRUE(finite(t.extraVectorsB[k]));
                }
            }
        // The degenerate face takes its neighbour's direction at shared vertices.
        EXPECT_NEAR(read.triangles[0].normals[1].z, 1.0f, 1e-5f);
    }
}

TEST(LoadedMeshData, HairArraysThatEndEarlyEndTheStrands)
{
    NodesTestLog log;
    AttributeMesh mesh;
    mesh.ints(A_VERTICES_PER_HAIR, {2, 2, 5})
        .vectors(A_HAIR_VERTICES, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}})
        .floats(A_HAIR_THICKNESS, {1, 2, 3});
    // Per-point diameters cover only the first strand.
    const Read read = readAll(mesh);
    ASSERT_EQ(read.strands.size(), 1u);
    EXPECT_TRUE(read.triangles.empty());
}

TEST(LoadedMeshData, AMeshWithoutPrimitivesSaysSo)
{
    NodesTestLog log;
    AttributeMesh mesh;
    const Read read = readAll(mesh);
    EXPECT_TRUE(read.triangles.empty());
    EXPECT_TRUE(NodesTestLog::contains("This source doesn't contain any primitives!"));
}

TEST(LoadedMeshData, AMeshReadInRunsOnThreadsCompilesAsReadWhole)
{
    // The runs' records are moved in as bytes, behind the hair's; where the records name second
    // UVs the mesh is read whole after all.
    const struct
    {
        const char* what;
        bool secondUvs;
        bool hair;
    } cases[] = {{"one UV set", false, false}, {"second UVs", true, false}, {"hair first", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const AttributeMesh attributes = heightField(160, c.secondUvs, c.hair);
        const RunCompile whole = compiledOnThreads(attributes, 1);
        const RunCompile runs = compiledOnThreads(attributes, 4);
        EXPECT_EQ(whole.runs, 0u);
        EXPECT_EQ(runs.runs, 3u);
        const TriangleMesh& a = *whole.mesh;
        const TriangleMesh& b = *runs.mesh;
        EXPECT_EQ(a.triangleCount, 2u * 160u * 160u);
        EXPECT_EQ(b.triangleCount, a.triangleCount);
        EXPECT_EQ(a.hairSegmentCount, c.hair ? 3u : 0u);
        EXPECT_EQ(b.hairSegmentCount, a.hairSegmentCount);
        EXPECT_EQ(b.triangleReferences.allWords(), a.triangleReferences.allWords());
        // Every area to the bit, whether a mesh keeps its table or works its areas out of the records.
        for (size_t t = 0; t < a.triangleCount + a.displacedTriangleCount; ++t)
            ASSERT_EQ(TriangleMesh::areaWord(b.triangleArea(t)), TriangleMesh::areaWord(a.triangleArea(t))) << t;
        EXPECT_EQ(b.triangleMaterials.allWords(), a.triangleMaterials.allWords());
        EXPECT_EQ(b.materialTriangleCounts, a.materialTriangleCounts);
        EXPECT_EQ(bytesOf(b.primitiveData), bytesOf(a.primitiveData));
        EXPECT_EQ(bytesOf(b.uvTable()), bytesOf(a.uvTable()));
        ASSERT_EQ(b.materialAreaCount(), a.materialAreaCount());
        for (size_t m = 0; m < a.materialAreaCount(); ++m)
            EXPECT_EQ(TriangleMesh::areaWord(b.materialArea(m)), TriangleMesh::areaWord(a.materialArea(m))) << m;
        EXPECT_EQ(bytesOf(b.bvhNodes), bytesOf(a.bvhNodes));
        EXPECT_EQ(bytesOf(b.primitiveRefs), bytesOf(a.primitiveRefs));
        EXPECT_EQ(c.secondUvs, !bytesOf(a.uvTable()).empty());
        // The records' room is reserved for the fans' triangles (the skipped and the degenerate
        // polygon among them), not for every corner, three times as many.
        const size_t fanTriangles = a.triangleCount + 2, strands = c.hair ? 2 : 0;
        for (const TriangleMesh* mesh : {&a, &b})
            EXPECT_LE(mesh->primitiveData.get()->capacity(), 7 * fanTriangles + 6 * strands);
    }
}
