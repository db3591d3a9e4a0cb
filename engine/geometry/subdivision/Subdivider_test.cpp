/*
 * Checks polygon subdivision end to end: small meshes are written into an attribute container,
 * subdivided, and the arrays in the same container are read back. A recording back end sits
 * between the subdivider and OpenSubdiv where a test needs to see the compacted input, force a
 * failure or raise a cancel at a chosen moment. The failure and cancel tests clear the dirty flags
 * after filling the container and take a snapshot of array addresses, so a later change can be
 * told from the setup. Model files are compared with a separate direct refinement, and the last
 * test carries a refined cube on into mesh compilation.
 */
#include "geometry/subdivision/Subdivider.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/LogFlags.h"
#include "geometry/bvh/BvhValidator.h"
#include "geometry/scene/LoadedMeshData.h"
#include "geometry/scene/MeshGeometryKey.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/TriangleMesh.h"
#include "geometry/subdivision/OpenSubdiv3Backend.h"
#include "geometry/subdivision/SubdivisionTestSupport.h"
#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodesTestSupport.h"

namespace subdividerTest
{
using Vec3f = Zizuza::Vec3<float>;

// Joins the mesh attributes with the import attributes once and hands out the same set on each
// call. The set is built from a pointer into infos, so infos has to be initialised first and has
// to be static as well.
const AttributeInfoSet& subdivisionMeshInfos()
{
    static const std::vector<AttributeInfo> infos =
        joinAttributeInfos({&meshAttributeInfos(), &geometryImportAttributeInfos()});
    static const AttributeInfoSet set(infos.data(), uint32_t(infos.size()));
    return set;
}

// A container with chainable setters and copying getters. The setters return the mesh itself, so a
// test can fill several attributes in one statement and later override a single one, as the
// topology and broken-array cases do.
struct SubdMesh
{
    AttributeContainer attributes{subdivisionMeshInfos().layoutForVersion(currentEngineVersion)};

    // Stores a copy of the values and then reports the write to the container. That marks
    // attributes as dirty, which is why tests that expect a clean container afterwards call
    // clearDirtyFlags between the setup and the subdivision.
    SubdMesh& ints(AttributeId id, std::vector<int> values)
    {
        attributes.valueById(id).setIntArray(ConstRefArray<int>::copyOf(values.data(), values.size()));
        attributes.noteWrite(attributes.valueById(id));
        return *this;
    }
    SubdMesh& floats(AttributeId id, std::vector<float> values)
    {
        attributes.valueById(id).setFloatArray(ConstRefArray<float>::copyOf(values.data(), values.size()));
        attributes.noteWrite(attributes.valueById(id));
        return *this;
    }
    SubdMesh& vectors(AttributeId id, std::vector<Vec3f> values)
    {
        attributes.valueById(id).setFloat3Array(ConstRefArray<Vec3f>::copyOf(values.data(), values.size()));
        attributes.noteWrite(attributes.valueById(id));
        return *this;
    }
    SubdMesh& integer(AttributeId id, int value)
    {
        attributes.valueById(id).setInt(value);
        attributes.noteWrite(attributes.valueById(id));
        return *this;
    }
    SubdMesh& real(AttributeId id, float value)
    {
        attributes.valueById(id).setFloat(value);
        return *this;
    }
    // Returns a copy, so a vector read before subdivide still holds the original values after the
    // container's arrays have been replaced. Tests rely on this when they look up old points in
    // the back end's input.
    std::vector<int> intsOf(AttributeId id)
    {
        const auto array = attributes.valueById(id).getIntArray();
        return std::vector<int>(array->data(), array->data() + array->size());
    }
    std::vector<Vec3f> vectorsOf(AttributeId id)
    {
        const auto array = attributes.valueById(id).getFloat3Array();
        return std::vector<Vec3f>(array->data(), array->data() + array->size());
    }
    // Picks the getter from the attribute's declared type. Whatever is neither a float3 nor a
    // string array is read as an int array, so it must not be asked for float arrays or scalars.
    size_t sizeOf(AttributeId id)
    {
        const AttributeValue& value = attributes.valueById(id);
        return value.info->type == AT_FLOAT3 ? value.getFloat3Array()->size()
                                             : (value.info->type == AT_STRING ? value.getStringArray()->size()
                                                                              : value.getIntArray()->size());
    }
};

// The subdCube of side 2 around the origin, six outward quads.
SubdMesh subdCube(int level = 1, int scheme = subDivSchemeType::CATMARK)
{
    // The winding runs every edge once in each direction: the first quad (0, 3, 2, 1) goes 3 to 2
    // and the fifth (2, 3, 7, 6) goes 2 to 3. The topology check therefore accepts all six quads,
    // and tests can count on 6 faces, 12 edges and 8 vertices.
    SubdMesh mesh;
    mesh.vectors(A_VERTICES, {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}})
        .ints(A_VERTICES_PER_POLY, {4, 4, 4, 4, 4, 4})
        .ints(A_POLY_VERTEX_INDICES, {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7})
        .integer(A_SUBD_LEVEL, level)
        .integer(A_SUBD_SCHEME, scheme);
    return mesh;
}

// A row of unit quads in the z = 0 plane: quad q has corners 2q, 2q+2, 2q+3, 2q+1.
SubdMesh subdStrip(int quads)
{
    SubdMesh mesh;
    std::vector<Vec3f> points;
    std::vector<int> sizes, indices;
    // One more column than quads, because neighbours share a column: two quads have 3 columns and
    // 6 vertices. Even indices lie at y = 0 and odd ones at y = 1.
    for (int i = 0; i <= quads; ++i)
    {
        points.push_back({float(i), 0, 0});
        points.push_back({float(i), 1, 0});
    }
    // Neighbours run their shared edge in opposite directions. Quad 0 is (0, 2, 3, 1) and goes 2
    // to 3, quad 1 is (2, 4, 5, 3) and goes 3 to 2. Reversing one of them would make it a flipped
    // polygon, which the subdivider leaves out.
    for (int q = 0; q < quads; ++q)
    {
        sizes.push_back(4);
        indices.insert(indices.end(), {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1});
    }
    mesh.vectors(A_VERTICES, points).ints(A_VERTICES_PER_POLY, sizes).ints(A_POLY_VERTEX_INDICES, indices);
    mesh.integer(A_SUBD_LEVEL, 1);
    return mesh;
}

// Passes to OpenSubdiv and keeps what it was given; can refuse instead.
class RecordingSubdivisionBackend : public SubdivisionBackend
{
public:
    // Refuses without calling OpenSubdiv, so the output stays as the subdivider passed it. The
    // input is recorded all the same.
    bool fail = false;
    // Refines, then points the first finest face at a parent that does not exist.
    bool corruptParents = false;
    // Cancel requests that arrive as the refinement starts, or once it has finished.
    CancelFlag* cancelOnEntry = nullptr;
    CancelFlag* cancelOnExit = nullptr;
    // Tells a mesh rejected before refinement (0) from one whose refinement was tried (1).
    int calls = 0;
    // A copy of the latest input, so it can be inspected after subdivide has returned. It keeps
    // its default values if the back end was never reached.
    SubdivisionInput seen;

    // The order matters: the input is recorded before anything can fail, the entry cancel is
    // raised before the real refinement starts, and the exit cancel after it has ended but before
    // the result is returned. With the exit cancel the subdivider can thus receive a successful
    // result together with a set cancel flag.
    bool refine(const SubdivisionInput& input, SubdivisionOutput& output) override
    {
        ++calls;
        seen = input;
        if (cancelOnEntry)
            cancelOnEntry->store(1);
        const bool refined = !fail && real.refine(input, output);
        if (cancelOnExit)
            cancelOnExit->store(1);
        if (!refined)
            return false;
        // Valid parents run from 0 to the face count minus one, so the count itself is the first
        // index out of range. For the cube's six quads the parent becomes 6.
        if (corruptParents)
            output.finestFaceParents[0] = int(input.faceSizes.size());
        return true;
    }

    // The sharpness given to the edge of the two positions, NaN when none.
    float creaseAt(const Vec3f& a, const Vec3f& b) const
    {
        // Matches by position because vertex numbers change when unused vertices are dropped. Pair
        // i occupies entries 2i and 2i + 1, and either direction counts as the same edge. The
        // lookup needs meshes whose vertices have distinct positions.
        for (size_t i = 0; i < seen.creaseSharpness.size(); ++i)
        {
            const Vec3f& p = seen.positions[size_t(seen.creaseVertexPairs[2 * i])];
            const Vec3f& q = seen.positions[size_t(seen.creaseVertexPairs[2 * i + 1])];
            if ((p == a && q == b) || (p == b && q == a))
                return seen.creaseSharpness[i];
        }
        // NaN cannot be mistaken for a real sharpness: it equals no number, so an EXPECT_EQ
        // against an expected value fails when the crease is absent.
        return NAN;
    }

private:
    OpenSubdiv3Backend real;
};

// Compares each component by itself, not the distance. A NaN component makes the comparison false,
// so broken coordinates count as a mismatch.
bool nearlyEqual(const Vec3f& a, const Vec3f& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Every polygon array of the container, to see that nothing moved.
struct PolygonArraysSnapshot
{
    // Holds addresses, not elements: equality says that the container still refers to the same
    // storage for each of the seven arrays. It is meant for detecting replaced arrays and would
    // not notice values edited in place.
    std::vector<const void*> arrays;
    explicit PolygonArraysSnapshot(SubdMesh& mesh)
    {
        for (AttributeId id : {A_VERTICES_PER_POLY, A_POLY_VERTEX_INDICES, A_POLY_MATERIAL_INDICES, A_SMOOTH_GROUPS})
            arrays.push_back(mesh.attributes.valueById(id).getIntArray()->data());
        for (AttributeId id : {A_VERTICES, A_UVWS, A_NORMALS})
            arrays.push_back(mesh.attributes.valueById(id).getFloat3Array()->data());
    }
    bool operator==(const PolygonArraysSnapshot& other) const { return arrays == other.arrays; }
};
} // namespace subdividerTest

using namespace subdividerTest;

// A temporary Subdivider with its own back end runs the real library. Level 1 of the cube has 8
// vertex, 12 edge and 6 face points, 26 in all, and they are appended after the 8 original
// vertices, so the refined faces index from 8 up to 33.
TEST(Subdivider, CubeAtLevelOneGivesTwentyFourQuadsOverAllLevelVertices)
{
    SubdMesh mesh = subdCube();
    Subdivider().subdivide(mesh.attributes);

    const std::vector<int> sizes = mesh.intsOf(A_VERTICES_PER_POLY);
    ASSERT_EQ(sizes.size(), 24u);
    for (int size : sizes)
        EXPECT_EQ(size, 4);
    const std::vector<Vec3f> vertices = mesh.vectorsOf(A_VERTICES);
    ASSERT_EQ(vertices.size(), 8u + 26u);
    // The original vertices stay in front with unchanged positions; only the faces stop referring
    // to them.
    EXPECT_EQ(vertices[0], (Vec3f{-1, -1, -1}));
    EXPECT_EQ(vertices[6], (Vec3f{1, 1, 1}));
    const std::vector<int> indices = mesh.intsOf(A_POLY_VERTEX_INDICES);
    ASSERT_EQ(indices.size(), 96u);
    // Collecting the indices in a set removes repeats: 96 corners name 26 different vertices,
    // which shows that neighbouring quads share their vertices and that no refined vertex is left
    // without a face.
    std::set<int> used(indices.begin(), indices.end());
    EXPECT_EQ(used.size(), 26u);
    EXPECT_GE(*used.begin(), 8) << "the quads use the level-1 vertices only";
    // The refined corner of a subdCube: (n-3)/n of the point plus the face and edge averages, 5/9 here.
    const float corner = 5.0f / 9.0f;
    // Takes absolute values because the eight corners differ only in signs. For (1, 1, 1) with n =
    // 3, the face centres average 1/3 and the edge midpoints 2/3 per axis, giving (1/3 + 2 x 2/3 +
    // 0) / 3 = 5/9.
    int corners = 0;
    for (int i : used)
        corners += std::fabs(std::fabs(vertices[size_t(i)].x) - corner) < 1e-6f
                           && std::fabs(std::fabs(vertices[size_t(i)].y) - corner) < 1e-6f
                           && std::fabs(std::fabs(vertices[size_t(i)].z) - corner) < 1e-6f
                       ? 1
                       : 0;
    EXPECT_EQ(corners, 8);
    // The cube has no smoothing groups, yet each refined face gets an entry, with group 0.
    EXPECT_EQ(mesh.intsOf(A_SMOOTH_GROUPS), std::vector<int>(24, 0));
    EXPECT_TRUE(mesh.attributes.anyDirty);
}

// Loop works on triangles, so the six quads reach the back end as 12 triangles and level 1 splits
// each into four, 48 in total. The recording back end is used because the split is visible only in
// its input.
TEST(Subdivider, LoopSplitsEachQuadIntoTheFanFromItsFirstCorner)
{
    SubdMesh mesh = subdCube(1, subDivSchemeType::LOOP);
    RecordingSubdivisionBackend backend;
    Subdivider(backend).subdivide(mesh.attributes);

    ASSERT_EQ(backend.seen.faceSizes, std::vector<int>(12, 3));
    // The first quad (0, 3, 2, 1) becomes (0, 3, 2) and (0, 2, 1).
    EXPECT_EQ(std::vector<int>(backend.seen.faceVertices.begin(), backend.seen.faceVertices.begin() + 6),
              (std::vector<int>{0, 3, 2, 0, 2, 1}));
    const std::vector<int> sizes = mesh.intsOf(A_VERTICES_PER_POLY);
    EXPECT_EQ(sizes, std::vector<int>(48, 3));
    // Level 1 of 12 triangles over 8 vertices and 18 edges.
    EXPECT_EQ(mesh.sizeOf(A_VERTICES), 8u + 8u + 18u);
}

TEST(Subdivider, UvsWithLoopFallBackToCatmullClarkOneUvPerCorner)
{
    SubdMesh mesh = subdCube(1, subDivSchemeType::LOOP);
    std::vector<Vec3f> uvs;
    // Gives each quad the whole unit square in corner order: (0, 0), (1, 0), (1, 1), (0, 1). With
    // one value per corner and indices 0 to 23, no two corners share a UV index.
    for (int c = 0; c < 24; ++c)
        uvs.push_back({float(c % 4 == 1 || c % 4 == 2), float(c % 4 >= 2), 0.0f});
    mesh.vectors(A_UVWS, uvs);
    mesh.ints(A_POLY_UVW_INDICES, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                   12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
    // The warning line goes through Log::warning, which writes nothing in this library.
    RecordingSubdivisionBackend backend;
    Subdivider(backend).subdivide(mesh.attributes);

    EXPECT_EQ(backend.seen.scheme, SubdivisionScheme::catmullClark);
    EXPECT_EQ(mesh.intsOf(A_VERTICES_PER_POLY), std::vector<int>(24, 4));
    // The result holds one UV per face corner in face order, 24 x 4 = 96 values, so the index
    // array is emptied: corner c simply uses value c.
    const std::vector<Vec3f> out = mesh.vectorsOf(A_UVWS);
    ASSERT_EQ(out.size(), 24u * 4u);
    for (const Vec3f& uv : out)
    {
        EXPECT_TRUE(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f);
        EXPECT_EQ(uv.z, 0.0f);
    }
    EXPECT_EQ(mesh.sizeOf(A_POLY_UVW_INDICES), 0u);
    EXPECT_EQ(mesh.sizeOf(A_UVWS_2), 0u);
}

// The second set has no index array and holds exactly one value for each of the quad's four
// corners, so it is read in corner order. Level 1 makes 4 faces with 16 corners, and the first set
// is filled with 16 zeros to match.
TEST(Subdivider, OnlyTheSecondUvSetGivesZerosInTheFirstAndResetsTheThird)
{
    SubdMesh mesh = subdStrip(1);
    mesh.vectors(A_UVWS_2, {{0.25f, 0.25f, 0}, {0.75f, 0.25f, 0}, {0.75f, 0.75f, 0}, {0.25f, 0.75f, 0}});
    mesh.vectors(A_UVWS_3, {});
    Subdivider().subdivide(mesh.attributes);

    const std::vector<Vec3f> first = mesh.vectorsOf(A_UVWS);
    const std::vector<Vec3f> second = mesh.vectorsOf(A_UVWS_2);
    ASSERT_EQ(first.size(), 16u);
    ASSERT_EQ(second.size(), 16u);
    for (const Vec3f& uv : first)
        EXPECT_EQ(uv, (Vec3f{0, 0, 0}));
    // The set merges equal UVs of neighbouring faces: 16 corners collapse to the 9 grid points,
    // among them the centre (0.5, 0.5), which is the mean of the four inputs. Exact comparison
    // works here because the values are exact in binary.
    std::set<std::pair<float, float>> refined;
    for (const Vec3f& uv : second)
        refined.insert({uv.x, uv.y});
    // Bilinear-like UVs of one quad at level 1: the 3 x 3 grid over its UV square.
    EXPECT_EQ(refined.size(), 9u);
    EXPECT_EQ(refined.count({0.5f, 0.5f}), 1u);
    EXPECT_EQ(mesh.sizeOf(A_UVWS_3), 0u);
}

// The materials 0 and 1 serve as labels: refined faces inherit them, so each face tells which
// island its UVs must lie in. Two quads at level 2 make 2 x 16 = 32 faces and 128 corners. A UV
// smoothed across the shared edge would land between the islands, outside both ranges.
TEST(Subdivider, DifferentUvsOfOneVertexMakeASeamThatKeepsEachSideApart)
{
    // Two quads sharing an edge; each maps to its own UV island.
    SubdMesh mesh = subdStrip(2);
    mesh.vectors(A_UVWS, {{0.0f, 0.0f, 0}, {0.4f, 0.0f, 0}, {0.4f, 0.4f, 0}, {0.0f, 0.4f, 0},
                          {0.6f, 0.6f, 0}, {1.0f, 0.6f, 0}, {1.0f, 1.0f, 0}, {0.6f, 1.0f, 0}});
    mesh.ints(A_POLY_MATERIAL_INDICES, {0, 1}).integer(A_SUBD_LEVEL, 2);
    RecordingSubdivisionBackend backend;
    Subdivider(backend).subdivide(mesh.attributes);

    // The shared edge's two vertices carry two values each.
    EXPECT_EQ(backend.seen.faceVaryingValues.size(), 8u * 2u);
    const std::vector<int> materials = mesh.intsOf(A_POLY_MATERIAL_INDICES);
    const std::vector<Vec3f> uvs = mesh.vectorsOf(A_UVWS);
    ASSERT_EQ(materials.size(), 32u);
    ASSERT_EQ(uvs.size(), 128u);
    for (size_t f = 0; f < materials.size(); ++f)
        for (size_t k = 0; k < 4; ++k)
        {
            const Vec3f& uv = uvs[f * 4 + k];
            const float low = materials[f] == 0 ? 0.0f : 0.6f;
            EXPECT_TRUE(uv.x >= low - 1e-6f && uv.x <= low + 0.4f + 1e-6f && uv.y >= low - 1e-6f
                        && uv.y <= low + 0.4f + 1e-6f)
                << "face " << f << " of material " << materials[f] << " at (" << uv.x << ", " << uv.y << ")";
        }
}

namespace subdividerTest
{
// A variation of the two-quad strip with one polygon the topology check must reject. The
// subdivider has to keep going with the others.
struct SubdTopologyCase
{
    const char* name;
    std::vector<int> sizes;
    std::vector<int> indices;
    const char* message;
    // Index of the rejected polygon in the input order, which is also the number the log line
    // names. It is 2 for the third face on an edge, because the two quads before it have already
    // taken both sides of edge 2-3.
    int ignored;
};
} // namespace subdividerTest

TEST(Subdivider, PolygonsThatBreakTheTopologyAreIgnoredWithTheirReason)
{
    // Over the 2 x 3 grid of vertices: quad 0 is (0, 2, 3, 1), quad 1 (2, 4, 5, 3).
    const SubdTopologyCase cases[] = {
        {"non-existing", {4, 4}, {0, 2, 3, 1, 2, 4, 99, 3}, "subdivider: edge connected to non-existing vertex", 1},
        {"negative index", {4, 4}, {0, 2, 3, 1, 2, -1, 5, 3}, "subdivider: edge connected to non-existing vertex", 1},
        {"same vertex", {4, 4}, {0, 2, 3, 1, 2, 4, 4, 3}, "subdivider: edge connecting the same vertex", 1},
        {"flipped", {4, 4}, {0, 2, 3, 1, 3, 5, 4, 2}, "subdivider: an edge connecting two vertices was specified more than once", 1},
        {"third face on an edge", {4, 4, 3}, {0, 2, 3, 1, 2, 4, 5, 3, 2, 3, 5},
         "subdivider: a non-manifold edge incident to more than 2 faces was found", 2},
        {"two corners", {4, 2, 4}, {0, 2, 3, 1, 0, 1, 2, 4, 5, 3}, "subdivider: polygon with fewer than 3 vertices", 1},
        {"negative size", {4, -3, 4}, {0, 2, 3, 1, 2, 4, 5, 3}, "subdivider: polygon with a negative vertex count", 1},
    };
    // A rejected polygon must not shift the corners of those after it. In the two-corner case,
    // quad 2 starts after the 4 + 2 indices before it; a negative size uses up no indices, so
    // there quad 2 starts right after the first 4.
    for (const SubdTopologyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubdMesh mesh = subdStrip(2);
        mesh.ints(A_VERTICES_PER_POLY, c.sizes).ints(A_POLY_VERTEX_INDICES, c.indices);
        // Gives each polygon its own material, 10, 11, 12, so the refined faces show which
        // polygons they come from. The rejected polygon's number must not turn up in the result.
        std::vector<int> materials;
        for (size_t p = 0; p < c.sizes.size(); ++p)
            materials.push_back(int(p) + 10);
        mesh.ints(A_POLY_MATERIAL_INDICES, materials);
        NodesTestLog log;
        Subdivider().subdivide(mesh.attributes);

        EXPECT_TRUE(log.contains(c.message));
        EXPECT_TRUE(log.contains("subdivider: face " + std::to_string(c.ignored) + " will be ignored"));
        const std::vector<int> out = mesh.intsOf(A_POLY_MATERIAL_INDICES);
        EXPECT_FALSE(out.empty()) << "the other polygons are subdivided";
        for (int material : out)
            EXPECT_NE(material, 10 + c.ignored);
    }
}

TEST(Subdivider, VerticesOfAnIgnoredPolygonAreFilteredAndCounted)
{
    SubdMesh mesh = subdStrip(2);
    // Quad 1 repeats vertex 4, so 4 and 5 are left without a face.
    mesh.ints(A_POLY_VERTEX_INDICES, {0, 2, 3, 1, 2, 4, 4, 5});
    // The count of filtered vertices is checked with the subdivider's log flag switched on. The
    // flag is global, so it is put back right after the call and before the first check, leaving
    // other tests unaffected.
    const int flag = LogFlags::subdivider;
    LogFlags::subdivider = 1;
    NodesTestLog log;
    RecordingSubdivisionBackend backend;
    Subdivider(backend).subdivide(mesh.attributes);
    LogFlags::subdivider = flag;

    EXPECT_TRUE(log.contains("subdivider: edge connecting the same vertex"));
    EXPECT_TRUE(log.contains("subdivider: face 1 will be ignored"));
    EXPECT_TRUE(log.contains("filtered 2 floating vertices"));
    EXPECT_FALSE(log.contains("disconnected surface components"));
    EXPECT_EQ(backend.seen.positions.size(), 4u);
    EXPECT_EQ(mesh.intsOf(A_VERTICES_PER_POLY).size(), 4u);
}

// Creases and corners name vertices in the original numbering, while the back end gets a compacted
// list. Dropping vertex 0 moves every later vertex down by one: the crease 1, 3, 5 becomes 0, 2, 4
// and corner 4 becomes 3. Passing the old numbers through would sharpen the wrong places.
TEST(Subdivider, AnUnreferencedVertexIsDroppedAndCreasesAndCornersStillLandOnTheirVertices)
{
    SubdMesh mesh = subdStrip(2);
    // Vertex 0 becomes unreferenced: a new vertex 6 takes its place in quad 0.
    std::vector<Vec3f> points = mesh.vectorsOf(A_VERTICES);
    points.push_back({0.0f, -0.1f, 0.0f});
    mesh.vectors(A_VERTICES, points).ints(A_POLY_VERTEX_INDICES, {6, 2, 3, 1, 2, 4, 5, 3});
    mesh.ints(A_SUBD_CREASE_LENGTH, {3}).ints(A_SUBD_CREASE_INDICES, {1, 3, 5}).floats(A_SUBD_CREASE_SHARPNESS, {2.0f});
    mesh.ints(A_SUBD_CORNER_INDICES, {4, 0}).floats(A_SUBD_CORNER_SHARPNESS, {3.0f, 1.0f});
    NodesTestLog log;
    RecordingSubdivisionBackend backend;
    Subdivider(backend).subdivide(mesh.attributes);

    ASSERT_EQ(backend.seen.positions.size(), 6u);
    EXPECT_EQ(backend.seen.positions[0], points[1]) << "the remaining vertices keep their order";
    EXPECT_EQ(backend.creaseAt(points[1], points[3]), 2.0f);
    EXPECT_EQ(backend.creaseAt(points[3], points[5]), 2.0f);
    // Of the corners {4, 0} only the first survives, with its own sharpness 3. The corner at the
    // dropped vertex 0 is reported in the log and skipped together with its value.
    ASSERT_EQ(backend.seen.cornerVertices.size(), 1u);
    EXPECT_EQ(backend.seen.positions[size_t(backend.seen.cornerVertices[0])], points[4]);
    EXPECT_EQ(backend.seen.cornerSharpness[0], 3.0f);
    EXPECT_TRUE(log.contains("Subdivider: Can't find vertex 0"));
    EXPECT_FALSE(log.contains("filtered")) << "never named vertices are not counted";
}

namespace subdividerTest
{
// Lengths count vertices, so a crease of length n has n - 1 edges. The sharpness array is read per
// crease if it has one value for each crease and per edge if it has one for each edge.
struct SubdCreaseCase
{
    const char* name;
    std::vector<int> lengths;
    std::vector<int> indices;
    std::vector<float> sharpness;
    // Expected sharpness of the edges (1,3), (3,5), (0,1), NaN for none.
    float expected[3];
};
} // namespace subdividerTest

// In the first case the zero length ends the list, leaving one crease with two edges: the two
// values go to (1, 3) and (3, 5), and the later crease (0, 1) is never read. Lengths {3, 2} have 2
// creases and 3 edges, so 2 values spread to 1.5, 1.5, 4 while 3 values map one to one.
TEST(Subdivider, CreasesTakeOneSharpnessPerCreaseOrPerEdgeAndEndAtLengthZero)
{
    const SubdCreaseCase cases[] = {
        {"lengths 3, 0, 2", {3, 0, 2}, {1, 3, 5, 0, 1}, {1.0f, 2.0f}, {1.0f, 2.0f, NAN}},
        {"per crease", {3, 2}, {1, 3, 5, 0, 1}, {1.5f, 4.0f}, {1.5f, 1.5f, 4.0f}},
        {"per edge", {3, 2}, {1, 3, 5, 0, 1}, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},
        {"zero skips an edge", {3}, {1, 3, 5}, {0.0f, 2.0f}, {NAN, 2.0f, NAN}},
    };
    for (const SubdCreaseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubdMesh mesh = subdStrip(2);
        const std::vector<Vec3f> points = mesh.vectorsOf(A_VERTICES);
        mesh.ints(A_SUBD_CREASE_LENGTH, c.lengths).ints(A_SUBD_CREASE_INDICES, c.indices);
        mesh.floats(A_SUBD_CREASE_SHARPNESS, c.sharpness);
        RecordingSubdivisionBackend backend;
        Subdivider(backend).subdivide(mesh.attributes);

        const std::pair<int, int> edges[] = {{1, 3}, {3, 5}, {0, 1}};
        for (int e = 0; e < 3; ++e)
        {
            const float got = backend.creaseAt(points[size_t(edges[e].first)], points[size_t(edges[e].second)]);
            // The expected NaN needs a branch of its own, since EXPECT_EQ on two NaNs fails.
            if (std::isnan(c.expected[e]))
                EXPECT_TRUE(std::isnan(got)) << "edge " << e;
            else
                EXPECT_EQ(got, c.expected[e]) << "edge " << e;
        }
        EXPECT_TRUE(backend.seen.cornerVertices.empty());
    }
}

// Vertices 0 and 5 exist but no quad joins them, and vertex 99 is not there at all. Each gets its
// own line and is skipped while crease (1, 3) and corner 2 still apply. All six vertices are in
// use, so corner 2 keeps its number in the back end's input.
TEST(Subdivider, AnEdgeOrVertexThatIsNotThereIsReportedAndTheRestApplies)
{
    SubdMesh mesh = subdStrip(2);
    mesh.ints(A_SUBD_CREASE_LENGTH, {2, 2}).ints(A_SUBD_CREASE_INDICES, {0, 5, 1, 3}).floats(A_SUBD_CREASE_SHARPNESS, {1, 1});
    mesh.ints(A_SUBD_CORNER_INDICES, {99, 2}).floats(A_SUBD_CORNER_SHARPNESS, {1.0f, 2.0f});
    NodesTestLog log;
    RecordingSubdivisionBackend backend;
    Subdivider(backend).subdivide(mesh.attributes);

    EXPECT_TRUE(log.contains("Subdivider: Can't find edge (vertices 0 and 5)"));
    EXPECT_TRUE(log.contains("Subdivider: Can't find vertex 99"));
    EXPECT_EQ(backend.seen.creaseSharpness.size(), 1u);
    EXPECT_EQ(backend.seen.cornerVertices, std::vector<int>{2});
    EXPECT_EQ(mesh.intsOf(A_VERTICES_PER_POLY).size(), 8u);
}

TEST(Subdivider, WithoutCreaseAndCornerSharpnessEveryVertexAndEdgeTakesTheGlobalOne)
{
    SubdMesh mesh = subdCube();
    mesh.real(A_SUBD_SHARPNESS, 0.5f);
    RecordingSubdivisionBackend backend;
    Subdivider(backend).subdivide(mesh.attributes);

    // With no explicit creases or corners, the global 0.5 goes to all 8 vertices and all 12 edges
    // of the cube.
    EXPECT_EQ(backend.seen.cornerSharpness, std::vector<float>(8, 0.5f));
    EXPECT_EQ(backend.seen.creaseSharpness, std::vector<float>(12, 0.5f));
    std::set<std::pair<int, int>> edges;
    // Orders each pair by vertex number before storing it, so an edge listed once in each
    // direction would collapse to one entry and bring the count below 12.
    for (size_t i = 0; i < 12; ++i)
        edges.insert(std::minmax(backend.seen.creaseVertexPairs[2 * i], backend.seen.creaseVertexPairs[2 * i + 1]));
    EXPECT_EQ(edges.size(), 12u) << "each edge once";
    // A sharp subdCube stays closer to its corners than the smooth one (5/9).
    const std::vector<Vec3f> vertices = mesh.vectorsOf(A_VERTICES);
    float largest = 0.0f;
    // Looks only at vertices the refined faces use. The original corners at x = 1 are still in the
    // vertex array and would hide the difference.
    for (int i : mesh.intsOf(A_POLY_VERTEX_INDICES))
        largest = std::max(largest, vertices[size_t(i)].x);
    EXPECT_GT(largest, 5.0f / 9.0f + 0.01f);
}

// Optional per-polygon data comes in three states: material names without indices are cleared,
// object names with indices are kept and their indices passed on to the refined faces, and normals
// are dropped along with their indices.
TEST(Subdivider, MaterialAndObjectIndicesFollowTheirPolygonOrAreResetWithTheirNames)
{
    SubdMesh mesh = subdStrip(3);
    const char* names[] = {"a", "b"};
    mesh.attributes.valueById(A_MATERIAL_NAMES).setStringArray(copyStringArray(names, 2));
    mesh.attributes.valueById(A_OBJECT_NAMES).setStringArray(copyStringArray(names, 2));
    mesh.ints(A_POLY_OBJECT_INDICES, {1, 0, 1}).ints(A_SMOOTH_GROUPS, {5, 6, 7});
    mesh.vectors(A_NORMALS, {{0, 0, 1}}).ints(A_POLY_NORMAL_INDICES, std::vector<int>(12, 0));
    Subdivider().subdivide(mesh.attributes);

    EXPECT_EQ(mesh.sizeOf(A_MATERIAL_NAMES), 0u);
    EXPECT_EQ(mesh.sizeOf(A_POLY_MATERIAL_INDICES), 0u);
    EXPECT_EQ(mesh.sizeOf(A_OBJECT_NAMES), 2u);
    EXPECT_EQ(mesh.sizeOf(A_NORMALS), 0u);
    EXPECT_EQ(mesh.sizeOf(A_POLY_NORMAL_INDICES), 0u);
    const std::vector<int> objects = mesh.intsOf(A_POLY_OBJECT_INDICES);
    const std::vector<int> groups = mesh.intsOf(A_SMOOTH_GROUPS);
    const std::vector<int> indices = mesh.intsOf(A_POLY_VERTEX_INDICES);
    const std::vector<Vec3f> vertices = mesh.vectorsOf(A_VERTICES);
    ASSERT_EQ(objects.size(), 12u);
    ASSERT_EQ(groups.size(), 12u);
    for (size_t f = 0; f < 12; ++f)
    {
        // The face's centre tells the quad it lies in.
        float x = 0.0f;
        for (size_t k = 0; k < 4; ++k)
            x += vertices[size_t(indices[f * 4 + k])].x / 4.0f;
        // Level 1 halves each quad along x, so the faces of quad 1 have their centres at x = 1.25
        // and 1.75, and truncation gives 1. The min keeps the last quad at 2 should rounding push
        // a centre up to 3.
        const int quad = std::min(2, int(x));
        EXPECT_EQ(objects[f], quad == 1 ? 0 : 1) << "face " << f;
        EXPECT_EQ(groups[f], 5 + quad) << "face " << f;
    }
}

// A refused refinement and a successful one with an out-of-range parent must end alike: the same
// two log lines and no array written. The output therefore has to be checked in full before the
// first write to the container.
TEST(Subdivider, ABackEndFailureOrUnusableOutputLeavesTheContainerUnchanged)
{
    for (bool corrupt : {false, true})
    {
        SCOPED_TRACE(corrupt ? "unusable output" : "failure");
        SubdMesh mesh = subdCube();
        mesh.attributes.clearDirtyFlags();
        const PolygonArraysSnapshot before(mesh);
        RecordingSubdivisionBackend backend;
        backend.fail = !corrupt;
        backend.corruptParents = corrupt;
        NodesTestLog log;
        Subdivider(backend).subdivide(mesh.attributes);

        EXPECT_EQ(backend.calls, 1);
        EXPECT_TRUE(log.contains("CUDA runtime error: not able to create the context"));
        EXPECT_TRUE(log.contains("failed to initialize GPU data for Opensubdiv"));
        EXPECT_TRUE(PolygonArraysSnapshot(mesh) == before);
        EXPECT_FALSE(mesh.attributes.isAnyDirty());
    }
}

// Wherever a cancel request lands (before the call, while the back end refines, after it has
// refined), the container keeps every array and no line is written.
TEST(Subdivider, ACancelledSubdivisionLeavesTheContainerUnchangedWithoutALine)
{
    // The three moments differ in what the subdivider already holds: nothing, a refinement under
    // way, or a finished result that it must throw away.
    enum When
    {
        beforeTheCall,
        duringTheRefinement,
        afterTheRefinement
    };
    for (When when : {beforeTheCall, duringTheRefinement, afterTheRefinement})
    {
        SCOPED_TRACE(int(when));
        SubdMesh mesh = subdCube(2);
        // Reuses the vertex indices as UV indices, one UV per cube vertex, which brings the UV
        // arrays into the work that gets cancelled as well.
        mesh.vectors(A_UVWS, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        mesh.ints(A_POLY_UVW_INDICES, mesh.intsOf(A_POLY_VERTEX_INDICES));
        mesh.attributes.clearDirtyFlags();
        const PolygonArraysSnapshot before(mesh);
        CancelFlag cancel{when == beforeTheCall ? uint8_t(1) : uint8_t(0)};
        RecordingSubdivisionBackend backend;
        backend.cancelOnEntry = when == duringTheRefinement ? &cancel : nullptr;
        backend.cancelOnExit = when == afterTheRefinement ? &cancel : nullptr;
        NodesTestLog log;
        Subdivider subdivider(backend);
        subdivider.setCancelFlag(&cancel);
        subdivider.subdivide(mesh.attributes);

        EXPECT_EQ(backend.calls, when == beforeTheCall ? 0 : 1);
        // The back end must be handed the very flag the subdivider was given, since that is what
        // allows a refinement to stop between levels. Without a call the recorded input still has
        // its default null.
        EXPECT_EQ(backend.seen.cancelFlag, when == beforeTheCall ? nullptr : &cancel);
        EXPECT_TRUE(PolygonArraysSnapshot(mesh) == before);
        EXPECT_FALSE(mesh.attributes.isAnyDirty());
        // The message after << is built only when the check fails, that is when at least one line
        // exists, so front() is not called on an empty list.
        EXPECT_EQ(NodesTestLog::count(), 0u) << NodesTestLog::lines().front();
    }
}

TEST(Subdivider, OpenSubdivRefusingTheTopologyIsLoggedAndReportedAsFailure)
{
    // Loop refines triangles only: OpenSubdiv refuses a quad through its error callback.
    SubdivisionInput input;
    input.scheme = SubdivisionScheme::loop;
    input.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    input.faceSizes = {4};
    input.faceVertices = {0, 1, 2, 3};
    SubdivisionOutput output;
    NodesTestLog log;
    EXPECT_FALSE(OpenSubdiv3Backend().refine(input, output));
    EXPECT_TRUE(log.contains("OpenSubdiv error"));
}

namespace subdividerTest
{
// Names one attribute of an otherwise consistent mesh, together with its replacement. The values
// go in floats for a float array and in ints for an index array; the other list stays empty.
struct SubdBrokenArraysCase
{
    const char* name;
    AttributeId id;
    std::vector<int> ints;
    std::vector<float> floats;
    const char* message;
};
} // namespace subdividerTest

// The expected lengths follow from the mesh: 8 corners in two quads, 2 entries per polygon, 5
// crease vertices for lengths {3, 2}. For crease sharpness the line names the 3 edges, although 2
// values, one per crease, are accepted as well.
TEST(Subdivider, ArraysInconsistentAsAWholeLeaveTheContainerUnchangedWithOneLine)
{
    const SubdBrokenArraysCase cases[] = {
        {"vertex indices", A_POLY_VERTEX_INDICES, {0, 2, 3, 1, 2, 4}, {}, "A_POLY_VERTEX_INDICES holds 6 values where 8"},
        {"material indices", A_POLY_MATERIAL_INDICES, {0}, {}, "A_POLY_MATERIAL_INDICES holds 1 values where 2"},
        {"object indices", A_POLY_OBJECT_INDICES, {0}, {}, "A_POLY_OBJECT_INDICES holds 1 values where 2"},
        {"smoothing groups", A_SMOOTH_GROUPS, {0}, {}, "A_SMOOTH_GROUPS holds 1 values where 2"},
        {"UV indices", A_POLY_UVW_INDICES, {0, 1, 2}, {}, "A_POLY_UVW_INDICES holds 3 values where 8"},
        {"crease indices", A_SUBD_CREASE_INDICES, {1, 3}, {}, "A_SUBD_CREASE_INDICES holds 2 values where 5"},
        {"crease sharpness", A_SUBD_CREASE_SHARPNESS, {}, {1.0f}, "A_SUBD_CREASE_SHARPNESS holds 1 values where 3"},
        {"corner sharpness", A_SUBD_CORNER_SHARPNESS, {}, {1.0f}, "A_SUBD_CORNER_SHARPNESS holds 1 values where 2"},
    };
    for (const SubdBrokenArraysCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubdMesh mesh = subdStrip(2);
        mesh.vectors(A_UVWS, {{0, 0, 0}, {1, 0, 0}});
        mesh.ints(A_POLY_UVW_INDICES, {0, 1, 1, 0, 0, 1, 1, 0});
        mesh.ints(A_SUBD_CREASE_LENGTH, {3, 2}).ints(A_SUBD_CREASE_INDICES, {1, 3, 5, 0, 1});
        mesh.floats(A_SUBD_CREASE_SHARPNESS, {1.0f, 1.0f});
        mesh.ints(A_SUBD_CORNER_INDICES, {0, 1}).floats(A_SUBD_CORNER_SHARPNESS, {1.0f, 1.0f});
        // An empty floats list marks the case as an int case. The replacement comes last, after
        // the consistent arrays, so exactly one array contradicts the rest.
        if (c.floats.empty())
            mesh.ints(c.id, c.ints);
        else
            mesh.floats(c.id, c.floats);
        mesh.attributes.clearDirtyFlags();
        const PolygonArraysSnapshot before(mesh);
        NodesTestLog log;
        RecordingSubdivisionBackend backend;
        Subdivider(backend).subdivide(mesh.attributes);

        EXPECT_EQ(backend.calls, 0);
        // Exactly one line is required, and as a fatal check: the next expectation indexes the
        // first line when it fails, which needs a line to be there.
        ASSERT_EQ(log.count(), 1u);
        EXPECT_TRUE(log.contains(c.message)) << log.lines()[0];
        EXPECT_TRUE(PolygonArraysSnapshot(mesh) == before);
        EXPECT_FALSE(mesh.attributes.isAnyDirty());
    }
}

// Quad 1 names UVs 7 and -1 in an array of two, so both ends of the range are covered. Unlike an
// index array that is too short, a bad value costs only its own polygon, and quad 0 still yields 4
// faces with 16 UVs.
TEST(Subdivider, AUvIndexOutsideItsArrayIgnoresThatPolygon)
{
    SubdMesh mesh = subdStrip(2);
    mesh.vectors(A_UVWS, {{0, 0, 0}, {1, 0, 0}});
    mesh.ints(A_POLY_UVW_INDICES, {0, 1, 1, 0, 0, 7, 1, -1});
    NodesTestLog log;
    Subdivider().subdivide(mesh.attributes);

    EXPECT_TRUE(log.contains("subdivider: UV index outside its array"));
    EXPECT_TRUE(log.contains("subdivider: face 1 will be ignored"));
    EXPECT_EQ(mesh.sizeOf(A_VERTICES_PER_POLY), 4u);
    EXPECT_EQ(mesh.sizeOf(A_UVWS), 16u);
}

TEST(Subdivider, LevelsAboveTheMaximumAreClampedAndOversizedRefinementsRefused)
{
    {
        // The clamped level still passes the size limit: the cube's 24 corners grow fourfold per
        // level, and 24 x (1 + 4 + ... + 4^10) = 33554424 lies below 2^28 = 268435456. Hence the
        // back end is reached and records level 10.
        SubdMesh mesh = subdCube(Subdivider::maxLevel + 5);
        NodesTestLog log;
        RecordingSubdivisionBackend backend;
        backend.fail = true; // only the level handed over matters
        Subdivider(backend).subdivide(mesh.attributes);
        EXPECT_TRUE(log.contains("subdivision level 15 is above the maximum 10"));
        EXPECT_EQ(backend.seen.level, Subdivider::maxLevel);
    }
    {
        // 3 x 800 x 4 corners grow past 2^28 over ten levels.
        SubdMesh mesh = subdStrip(800);
        // The finest level alone would have 3200 x 4^10 = 3355443200 corners, so the mesh must be
        // refused before the back end is called.
        mesh.integer(A_SUBD_LEVEL, Subdivider::maxLevel);
        mesh.attributes.clearDirtyFlags();
        NodesTestLog log;
        RecordingSubdivisionBackend backend;
        Subdivider(backend).subdivide(mesh.attributes);
        EXPECT_EQ(backend.calls, 0);
        EXPECT_TRUE(log.contains("would refine the mesh past 268435456 corners"));
        EXPECT_FALSE(mesh.attributes.isAnyDirty());
    }
}

// Values 1, 2 and 4 select methods of their own, while 3 and the numbers outside the known range,
// such as -2 or 1000, all give edgeAndCorner.
TEST(Subdivider, BoundaryValuesMapToTheBackEndsMethods)
{
    const struct
    {
        int value;
        SubdivisionBoundary expected;
    } cases[] = {{-2, SubdivisionBoundary::edgeAndCorner}, {0, SubdivisionBoundary::edgeAndCorner},
                 {1, SubdivisionBoundary::none},           {2, SubdivisionBoundary::edgeOnly},
                 {3, SubdivisionBoundary::edgeAndCorner},  {4, SubdivisionBoundary::alwaysSharp},
                 {5, SubdivisionBoundary::edgeAndCorner},  {1000, SubdivisionBoundary::edgeAndCorner}};
    // The face-varying attribute takes another case's value than the vertex attribute, so that
    // reading one attribute for the other shows.
    const size_t count = std::size(cases);
    for (size_t i = 0; i < count; ++i)
    {
        const auto& c = cases[i];
        // Takes the entry three places further on, wrapping around at the end. For i = 2 this
        // pairs 1 (none) with 4 (alwaysSharp), so swapped attributes fail both checks.
        const auto& faceVarying = cases[(i + 3) % count];
        // Alternates over the cases, so that both settings of the corner propagation have to
        // arrive at the back end.
        const bool propagate = i % 2 == 0;
        SCOPED_TRACE(std::to_string(c.value) + " and " + std::to_string(faceVarying.value));
        SubdMesh mesh = subdStrip(1);
        mesh.integer(A_SUBD_BOUND_INTERP, c.value).integer(A_SUBD_FVR_BOUND_INTERP, faceVarying.value);
        mesh.attributes.valueById(A_SUBD_FVR_PROPAGATE_CORNERS).setBool(propagate);
        RecordingSubdivisionBackend backend;
        Subdivider(backend).subdivide(mesh.attributes);
        EXPECT_EQ(backend.seen.vertexBoundary, c.expected);
        EXPECT_EQ(backend.seen.faceVaryingBoundary, faceVarying.expected);
        EXPECT_EQ(backend.seen.propagateCorners, propagate);
        EXPECT_EQ(mesh.sizeOf(A_VERTICES_PER_POLY), 4u);
    }
}

// Edge-only smoothing moves the corner at the origin along the boundary rule to (1/8, 1/8, 0), an
// eighth of each of its two neighbours, while alwaysSharp leaves it exactly in place.
TEST(Subdivider, AlwaysSharpKeepsTheCornersOfAnOpenMeshWhereEdgeOnlyRoundsThem)
{
    for (int value : {2, 4})
    {
        SCOPED_TRACE(value);
        SubdMesh mesh = subdStrip(2);
        mesh.integer(A_SUBD_BOUND_INTERP, value);
        Subdivider().subdivide(mesh.attributes);
        const std::vector<Vec3f> vertices = mesh.vectorsOf(A_VERTICES);
        bool cornerKept = false;
        // Goes through the face indices because the original corner (0, 0, 0) remains at the front
        // of the vertex array and would be found for both values.
        for (int i : mesh.intsOf(A_POLY_VERTEX_INDICES))
            cornerKept = cornerKept || vertices[size_t(i)] == (Vec3f{0, 0, 0});
        EXPECT_EQ(cornerKept, value == 4);
    }
}

namespace subdividerTest
{
// Just what the comparison needs of an OBJ file: positions, UVs and the faces' corner indices.
struct SubdObjMesh
{
    std::vector<Vec3f> positions;
    std::vector<Vec3f> uvs;
    std::vector<int> sizes, vertexIndices, uvIndices;
};

// Turns an OBJ index into one counted from zero. Positive indices start at 1, so 3 becomes 2;
// negative ones count back from the elements read so far, so -1 with 8 positions becomes 7. Zero
// has no meaning here and must be handled by the caller.
int subdObjIndex(int index, size_t count)
{
    return index < 0 ? int(count) + index : index - 1;
}

// Reads v, vt and f lines in file order and skips the others. The order matters for negative
// indices, which are resolved against the number of elements read up to that face.
SubdObjMesh readSubdObj(const std::string& path)
{
    SubdObjMesh mesh;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "v" || tag == "vt")
        {
            Vec3f p{0, 0, 0};
            in >> p.x >> p.y;
            if (tag == "v")
                in >> p.z;
            (tag == "v" ? mesh.positions : mesh.uvs).push_back(p);
        }
        else if (tag == "f")
        {
            std::string corner;
            int size = 0;
            while (in >> corner)
            {
                int v = 0, t = 0;
                const size_t slash = corner.find('/');
                v = std::stoi(corner.substr(0, slash));
                // Accepts a UV index only if a digit can follow the slash. "3/7/2" gives t = 7,
                // since stoi stops at the second slash; "3//2" and "3" leave t at 0.
                if (slash != std::string::npos && slash + 1 < corner.size() && corner[slash + 1] != '/')
                    t = std::stoi(corner.substr(slash + 1));
                mesh.vertexIndices.push_back(subdObjIndex(v, mesh.positions.size()));
                // A corner without a UV index points at UV 0. The container and the reference
                // refinement get the same substitute, so the comparison stays fair.
                mesh.uvIndices.push_back(t == 0 ? 0 : subdObjIndex(t, mesh.uvs.size()));
                ++size;
            }
            mesh.sizes.push_back(size);
        }
    }
    return mesh;
}

// The faces kept, with unused vertices left out as the subdivider leaves them out.
openSubdivReference::Refinement refineDirectly(const SubdObjMesh& obj, const std::vector<bool>& keep, int level)
{
    // A remap entry is -1 for an unused vertex, 0 once a kept face names it, and finally its new
    // index.
    std::vector<int> sizes, indices, uvIndices, remap(obj.positions.size(), -1);
    size_t offset = 0;
    // The offset moves on by the size of polygon p before p is incremented, and this happens for
    // skipped polygons too, so the following faces still find their own corners.
    for (size_t p = 0; p < obj.sizes.size(); offset += size_t(obj.sizes[p]), ++p)
    {
        if (!keep[p])
            continue;
        sizes.push_back(obj.sizes[p]);
        for (int k = 0; k < obj.sizes[p]; ++k)
        {
            indices.push_back(obj.vertexIndices[offset + size_t(k)]);
            uvIndices.push_back(obj.uvIndices[offset + size_t(k)]);
        }
    }
    for (int v : indices)
        remap[size_t(v)] = 0;
    std::vector<Vec3f> points;
    // Numbers the used vertices in ascending order of their old index, the same order the
    // subdivider keeps. If only 1, 2, 3 and 6 are used they become 0, 1, 2 and 3. The
    // vertex-by-vertex comparison depends on this; UVs keep their original indices.
    for (size_t v = 0; v < remap.size(); ++v)
        if (remap[v] == 0)
        {
            remap[v] = int(points.size());
            points.push_back(obj.positions[v]);
        }
    for (int& v : indices)
        v = remap[size_t(v)];
    return openSubdivReference::refine(points, sizes, indices, obj.uvs, uvIndices, level);
}

// Recovers the rejected polygons from the log, the only place where the subdivider names them.
// stoi reads the number after the prefix and stops at the blank before "will be ignored". It has
// to be called while the lines of that run are still present.
std::vector<int> ignoredSubdFaces()
{
    std::vector<int> faces;
    const std::string prefix = "subdivider: face ";
    for (const std::string& line : NodesTestLog::lines())
    {
        const size_t at = line.find(prefix);
        if (at != std::string::npos && line.find("will be ignored") != std::string::npos)
            faces.push_back(std::stoi(line.substr(at + prefix.size())));
    }
    return faces;
}
} // namespace subdividerTest

TEST(Subdivider, TestModelsAtLevelTwoMatchOpenSubdivsOwnRefinement)
{
    // Faces that run an edge a second time in the same direction (flipped faces), counted with a
    // short script over the files' face lines.
    const struct
    {
        const char* model;
        // An independently known count. The reference is built without the faces the subdivider
        // rejected, so without this number a subdivider that dropped too many faces would still
        // agree with it.
        size_t flippedFaces;
    } models[] = {{"box.obj", 0},    {"cube_usemtl.obj", 0}, {"empty_mat.obj", 0},     {"spider.obj", 6},
                  {"regr01.obj", 0}, {"WusonOBJ.obj", 0},    {"regr_3429812.obj", 2}};
    for (const auto& [model, flippedFaces] : models)
    {
        SCOPED_TRACE(model);
        const SubdObjMesh obj = readSubdObj(std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/" + model);
        ASSERT_FALSE(obj.sizes.empty());
        SubdMesh mesh;
        mesh.vectors(A_VERTICES, obj.positions).ints(A_VERTICES_PER_POLY, obj.sizes);
        mesh.ints(A_POLY_VERTEX_INDICES, obj.vertexIndices).integer(A_SUBD_LEVEL, 2);
        if (!obj.uvs.empty())
            mesh.vectors(A_UVWS, obj.uvs).ints(A_POLY_UVW_INDICES, obj.uvIndices);
        NodesTestLog log;
        Subdivider().subdivide(mesh.attributes);

        EXPECT_EQ(ignoredSubdFaces().size(), flippedFaces);
        std::vector<bool> keep(obj.sizes.size(), true);
        // The logged numbers refer to the original polygon list, so they index keep directly.
        for (int face : ignoredSubdFaces())
            keep[size_t(face)] = false;
        const openSubdivReference::Refinement reference = refineDirectly(obj, keep, 2);
        const std::vector<Vec3f> vertices = mesh.vectorsOf(A_VERTICES);
        EXPECT_EQ(mesh.sizeOf(A_VERTICES_PER_POLY), reference.faces);
        // Fatal, because the loop below indexes both arrays together.
        ASSERT_EQ(vertices.size(), reference.vertices.size());
        // Counts the differing vertices and checks the total once, which gives a single failure
        // line for a model instead of one for each vertex.
        size_t moved = 0;
        for (size_t v = 0; v < vertices.size(); ++v)
            moved += nearlyEqual(vertices[v], {reference.vertices[v].p[0], reference.vertices[v].p[1], reference.vertices[v].p[2]},
                          1e-4f)
                         ? 0
                         : 1;
        EXPECT_EQ(moved, 0u);
        if (obj.uvs.empty())
            continue;
        const std::vector<Vec3f> uvs = mesh.vectorsOf(A_UVWS);
        ASSERT_EQ(uvs.size(), reference.uvs.size());
        size_t seamsLost = 0;
        // Both sides list one UV per face corner in face order. A seam that was welded or split
        // differently moves the UVs beside it and shows up here, even when all positions agree.
        for (size_t c = 0; c < uvs.size(); ++c)
            seamsLost += nearlyEqual(uvs[c], {reference.uvs[c].p[0], reference.uvs[c].p[1], 0.0f}, 1e-4f) ? 0 : 1;
        EXPECT_EQ(seamsLost, 0u);
    }
}

// The refined surface is what the scene compile hands to the mesh compile: it must compile into
// a sound hierarchy that agrees with a brute-force test of every triangle.
TEST(Subdivider, ASubdividedMeshCompilesIntoASoundHierarchy)
{
    // The key and the mesh source are created from the container after the subdivision, so they
    // see the refined arrays.
    SubdMesh mesh = subdCube(2);
    Subdivider().subdivide(mesh.attributes);
    MeshGeometryKey key;
    key.init(mesh.attributes, nullptr, nullptr, 0.0f, 0.0f);
    MeshGeometryValue shared;
    LoadedMeshData source(key, shared);
    RefPtr<TriangleMesh> compiled(new TriangleMesh());
    ASSERT_TRUE(compiled->compile(source, nullptr, 0, nullptr, nullptr, source.materialSlotCount()));
    // Six quads, 16 each at level 2, two triangles a quad.
    EXPECT_EQ(compiled->triangleCount, 192u);

    LoadedMeshData again(key, shared);
    const meshTest::Replay replayed = meshTest::replay(again, nullptr);
    // The reference count must equal the triangle count before the comparison means anything:
    // every triangle is expected exactly once in the hierarchy.
    ASSERT_EQ(replayed.references.size(), compiled->triangleCount);
    EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(*compiled), replayed.references.size()), "");
    const meshTest::Agreement agreement = meshTest::compareWithBruteForce(*compiled, replayed.references, 20000, 43);
    EXPECT_EQ(agreement.disagreements, 0u) << agreement.firstDisagreement;
    // Guards the check above: a hierarchy and a brute-force test that both missed everything would
    // also report no disagreement.
    EXPECT_GT(agreement.hits, 1000u);
}
