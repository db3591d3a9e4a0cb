/*
 * Reads a mesh's stored arrays and hands out its polygons one triangle at a time and its hair one
 * strand at a time. Construction fetches the arrays and works out how many leading polygons and
 * strands fit inside them, which bounds the later reads. nextTriangle moves a cursor (polygon,
 * cornerOffset, front, back) and cuts each usable polygon in a zigzag, reusing one triangle
 * record. Normals the source lacks are computed from face normals and vertex-to-polygon chains,
 * built on first need and held in shared. splitTriangles makes further readers, each with a cursor
 * over its own range of polygons.
 */
#include "geometry/scene/LoadedMeshData.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/Log.h"
#include "contract/GeoMath.h"
#include "geometry/scene/MeshGeometryKey.h"
#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/NodeItemOwner.h"
#include "shaders/DisplacementMaterialData.h"

namespace loadedMeshDetail
{
using Vec3f = Zizuza::Vec3<float>;
using Vec2f = Zizuza::Vec2<float>;

// Marks data the source lacks: fillSlot and markZeroUvSet put it in the x of an end position or of
// a second or third uv set.
constexpr float quietNan = std::numeric_limits<float>::quiet_NaN();

Vec3f operator+(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f operator-(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f operator-(const Vec3f& a) { return {-a.x, -a.y, -a.z}; }
Vec3f operator*(float s, const Vec3f& a) { return {s * a.x, s * a.y, s * a.z}; }
using geomath::cross;
using geomath::dot;

// A direction of no length (a degenerate polygon, opposite normals cancelling) would give NaN
// shading; it takes the fallback instead.
Vec3f normalised(const Vec3f& v, const Vec3f& fallback = {0.0f, 0.0f, 1.0f})
{
    const float length = std::sqrt(dot(v, v));
    // Written as a negated test so that a NaN length takes the fallback too.
    if (!(length > 0.0f) || !std::isfinite(length))
        return fallback;
    return (1.0f / length) * v;
}

// Rounds each component to thousandths, halves away from zero, so that nearly equal directions
// fall together: 0.4996 and 0.5004 both give 500. The largest component of a unit vector gives
// 1000, which fits the ten bits between shifts.
int32_t directionKey(const Vec3f& v)
{
    const auto component = [](float c) -> int32_t {
        if (c > 0.0f)
            return int32_t(std::floor(1000.0f * c + 0.5f));
        if (c < 0.0f)
            return int32_t(std::ceil(1000.0f * c - 0.5f));
        return 0;
    };
    return int32_t(uint32_t(component(v.x)) | uint32_t(component(v.y)) << 10 | uint32_t(component(v.z)) << 20);
}

// A stored geometry leaves out the arrays it lacks: those read as the empty array.
template <typename T>
RefPtr<ConstRefArray<T>> meshArrayOf(const AttributeContainer& container, AttributeId id);

template <>
RefPtr<ConstRefArray<int>> meshArrayOf(const AttributeContainer& container, AttributeId id)
{
    const AttributeValue* value = container.find(id);
    return value ? value->getIntArray() : ConstRefArray<int>::sharedEmpty();
}
template <>
RefPtr<ConstRefArray<Vec3f>> meshArrayOf(const AttributeContainer& container, AttributeId id)
{
    const AttributeValue* value = container.find(id);
    return value ? value->getFloat3Array() : ConstRefArray<Vec3f>::sharedEmpty();
}
template <>
RefPtr<ConstRefArray<Vec2f>> meshArrayOf(const AttributeContainer& container, AttributeId id)
{
    const AttributeValue* value = container.find(id);
    return value ? value->getFloat2Array() : ConstRefArray<Vec2f>::sharedEmpty();
}
template <>
RefPtr<ConstRefArray<float>> meshArrayOf(const AttributeContainer& container, AttributeId id)
{
    const AttributeValue* value = container.find(id);
    return value ? value->getFloatArray() : ConstRefArray<float>::sharedEmpty();
}

// An index into an array, or -1 when it is none or out of range.
int32_t checkedIndex(const RefPtr<ConstRefArray<int>>& indices, int32_t corner, size_t targetSize)
{
    // Without an index array the corners number the elements themselves: corner 5 reads element 5.
    // With one, a corner past its end gives -1.
    const int32_t index = indices->empty() ? corner : (size_t(corner) < indices->size() ? (*indices)[size_t(corner)] : -1);
    return index >= 0 && size_t(index) < targetSize ? index : -1;
}

// A missing or out-of-range slot becomes 0, so the result can index a per-slot array that has at
// least one element.
int32_t slotOf(const RefPtr<ConstRefArray<int>>& indices, size_t item, uint32_t slots)
{
    if (item >= indices->size())
        return 0;
    const int32_t slot = (*indices)[item];
    return slot >= 0 && uint32_t(slot) < slots ? slot : 0;
}
} // namespace loadedMeshDetail


// A key without readable attributes leaves a reader whose nextTriangle returns null from the first
// call.
LoadedMeshData::LoadedMeshData(const MeshGeometryKey& key, const MeshGeometryValue& shared)
{
    const MeshGeometryAttributes read(key);
    if (!read)
    {
        reportError("This source doesn't contain any primitives!");
        trianglesDone = true;
        return;
    }
    readSource(key, *read, shared);
}

LoadedMeshData::LoadedMeshData(const MeshGeometryKey& key, const AttributeContainer& attributes,
                               const MeshGeometryValue& shared)
{
    readSource(key, attributes, shared);
}

void LoadedMeshData::readSource(const MeshGeometryKey& key, const AttributeContainer& attributes,
                                const MeshGeometryValue& shared)
{
    using namespace loadedMeshDetail;
    const AttributeContainer* own = &attributes;
    // Subdivision replaces the polygons alone: hair, material names and object names still come
    // from the source's own container.
    const AttributeContainer* subdivided = shared.rareOrNone().subdivided.get();
    const AttributeContainer& polygons = subdivided ? *subdivided : *own;
    readPolygonArrays(polygons, shared);
    readHairArrays(*own, shared);
    displacement = key.displacement();
    roundedEdges = key.roundedEdges();
    materialSlots = materialNamesOf(*own);
    objectSlots = objectNamesOf(*own);
    if (hairs == 0 && perPoly->empty())
        reportError("This source doesn't contain any primitives!");
    // Counts over perPoly and vertexIndices, so it must follow readPolygonArrays.
    polygonLimit = polygonLimitOf();
    polygonEnd = polygonLimit;
    cornerEnd = vertexIndices->size();
    triangle.hasExtraVectors = 0;
}

// Reads polygons first to limit - 1, whose corners start at cornerStart. The rest is copied from
// the whole reader. polygonLimit stays that of the whole mesh, because the adjacency tables must
// also cover neighbours that lie in other runs.
LoadedMeshData::LoadedMeshData(const LoadedMeshData& whole, int32_t first, int32_t limit, int32_t cornerStart,
                               size_t cornerStop)
    : LoadedMeshData(whole)
{
    polygon = first;
    polygonEnd = limit;
    cornerOffset = cornerStart;
    cornerEnd = cornerStop;
    // Strands are the whole source's to read.
    hairIndex = hairs;
    skipped = 0;
}

std::vector<std::unique_ptr<TriangleSource>> LoadedMeshData::splitTriangles(size_t parts)
{
    std::vector<std::unique_ptr<TriangleSource>> runs;
    const int64_t polygons = int64_t(polygonEnd) - polygon;
    // A reader standing inside a polygon (front is not 1) cannot be split, as the runs start on
    // whole polygons. The empty result tells the caller to read from this reader, whose cursor no
    // split moves.
    if (trianglesDone || front != 1 || parts < 2 || polygons < 2)
        return runs;
    const int64_t count = std::min<int64_t>(int64_t(parts), polygons);
    int32_t first = polygon, offset = cornerOffset;
    for (int64_t run = 1; run <= count; ++run)
    {
        // Spreads the remainder evenly: 10 polygons in 4 runs end at 2, 5, 7 and 10. The product
        // is taken in 64 bits because polygons times run can exceed 32.
        const auto limit = int32_t(int64_t(polygon) + polygons * run / count);
        const int32_t start = offset;
        // Polygons below polygonLimit have their corners inside the index array.
        for (int32_t p = first; p < limit; ++p)
            offset += (*perPoly)[size_t(p)];
        runs.push_back(std::unique_ptr<TriangleSource>(
            new LoadedMeshData(*this, first, limit, start, run == count ? cornerEnd : size_t(offset))));
        first = limit;
    }
    return runs;
}

LoadedMeshData::~LoadedMeshData() = default;

void LoadedMeshData::readPolygonArrays(const AttributeContainer& polygons, const MeshGeometryValue& shared)
{
    using namespace loadedMeshDetail;
    // With flip set, slots 0 and 2 of the triangles trade places and computed normals are negated;
    // normals stored in the source are used as they are.
    flip = MeshGeometryKey::storedSetting(polygons, A_WINDING_ORDER).getInt() == 2;
    perPoly = meshArrayOf<int>(polygons, A_VERTICES_PER_POLY);
    vertexIndices = meshArrayOf<int>(polygons, A_POLY_VERTEX_INDICES);
    normalIndices = meshArrayOf<int>(polygons, A_POLY_NORMAL_INDICES);
    uvIndices[0] = meshArrayOf<int>(polygons, A_POLY_UVW_INDICES);
    uvIndices[1] = meshArrayOf<int>(polygons, A_POLY_UVW_INDICES_2);
    uvIndices[2] = meshArrayOf<int>(polygons, A_POLY_UVW_INDICES_3);
    materialIndices = meshArrayOf<int>(polygons, A_POLY_MATERIAL_INDICES);
    objectIndices = meshArrayOf<int>(polygons, A_POLY_OBJECT_INDICES);
    smoothGroups = meshArrayOf<int>(polygons, A_SMOOTH_GROUPS);
    normals = meshArrayOf<Vec3f>(polygons, A_NORMALS);
    uvws[0] = meshArrayOf<Vec3f>(polygons, A_UVWS);
    uvws[1] = meshArrayOf<Vec3f>(polygons, A_UVWS_2);
    uvws[2] = meshArrayOf<Vec3f>(polygons, A_UVWS_3);
    unitScale = geometryImportScaleFactor(MeshGeometryKey::storedSetting(polygons, A_GEOIMP_SCALE_UNIT).getInt());
    // Degrees to radians. A limit of 60 gives a cosine of about 0.5; a limit of 0 gives exactly 1,
    // which smoothVertexNormal takes as no smoothing at all.
    const float maxAngle = MeshGeometryKey::storedSetting(polygons, A_GEOIMP_MAX_SMOOTH_ANGLE).getFloat() * 0.017453292f;
    cosMaxSmooth = float(std::cos(double(maxAngle)));

    // Positions not yet sampled by the scene compile are the container's own.
    const MeshGeometryValue::Rare& rare = shared.rareOrNone();
    positions = rare.subdivided ? meshArrayOf<Vec3f>(polygons, A_VERTICES)
                : shared.verticesOpen ? shared.verticesOpen
                                      : meshArrayOf<Vec3f>(polygons, A_VERTICES);
    endPositions = rare.subdividedClose ? rare.subdividedClose : rare.verticesClose;
    // The same vertex numbers index both arrays and are checked against positions alone, so a
    // shorter end array is dropped whole rather than read past its end.
    if (endPositions && endPositions->size() < positions->size())
        endPositions.reset();
}

void LoadedMeshData::readHairArrays(const AttributeContainer& own, const MeshGeometryValue& shared)
{
    using namespace loadedMeshDetail;
    perHair = meshArrayOf<int>(own, A_VERTICES_PER_HAIR);
    hairUvs = meshArrayOf<Vec2f>(own, A_HAIR_UVS);
    thickness = meshArrayOf<float>(own, A_HAIR_THICKNESS);
    hairMaterials = meshArrayOf<int>(own, A_HAIR_MATERIAL_INDICES);
    hairObjects = meshArrayOf<int>(own, A_HAIR_OBJECT_INDICES);
    const MeshGeometryValue::Rare& rare = shared.rareOrNone();
    hairPositions = rare.hairOpen ? rare.hairOpen : meshArrayOf<Vec3f>(own, A_HAIR_VERTICES);
    hairEndPositions = rare.hairClose;
    if (hairEndPositions && hairEndPositions->size() < hairPositions->size())
        hairEndPositions.reset();
    if (perHair->empty() || hairPositions->empty() || thickness->empty())
        return;
    // Only strands whose points (and per-point diameters) lie inside their arrays are handed out.
    const bool perPoint = thickness->size() > 1;
    size_t offset = 0;
    uint32_t fitting = 0;
    // Stops at the first strand that does not fit, since the offsets of later ones build on it.
    // Counts 3, 4, 5 over 10 points reach 3, 7 and then 12, so two strands are kept.
    for (int count : *perHair)
    {
        if (count < 0 || offset + size_t(count) > hairPositions->size()
            || (perPoint && offset + size_t(count) > thickness->size()))
            break;
        offset += size_t(count);
        ++fitting;
    }
    if (fitting < perHair->size())
        Log::error("hair arrays hold only %u of %zu strands", fitting, perHair->size());
    hairs = fitting;
}

// Number of leading polygons whose corners lie inside the vertex index array. Sizes 4, 3, 5 over
// 10 indices reach 4, 7 and then 12, so the limit is 2. A negative size also ends the count, so
// code below the limit can add sizes to an offset without checking them.
int32_t LoadedMeshData::polygonLimitOf() const
{
    using namespace loadedMeshDetail;
    int64_t offset = 0;
    const size_t count = std::min(perPoly->size(), size_t(INT32_MAX));
    for (size_t p = 0; p < count; ++p)
    {
        const int corners = (*perPoly)[p];
        if (corners < 0 || offset + corners > int64_t(vertexIndices->size()))
        {
            Log::error("polygon %zu of the mesh has corners beyond the vertex index array", p);
            return int32_t(p);
        }
        offset += corners;
    }
    return int32_t(count);
}

// Tells whether all corners name an existing vertex. The corners must already lie inside the index
// array, which polygonLimit ensures. fillSlot reads positions unchecked on the strength of this
// test.
bool LoadedMeshData::polygonUsable(int32_t polygonIndex, int32_t offset, int32_t corners) const
{
    using namespace loadedMeshDetail;
    const size_t vertexCount = positions->size();
    for (int32_t i = 0; i < corners; ++i)
    {
        const int32_t v = vertexOf(offset + i);
        if (v < 0 || size_t(v) >= vertexCount)
            return false;
    }
    return true;
}

// Returns the next triangle, or null at the end and from then on. The record is reused, so the
// caller must be done with it before the next call; the steps also build on the slots it still
// holds. Without flip, a pentagon comes out as corners 4 0 1, then 4 1 2 (frontStep), then 3 4 2
// (backStep): n corners give n - 2 triangles.
const SourceTriangle* LoadedMeshData::nextTriangle()
{
    using namespace loadedMeshDetail;
    if (trianglesDone)
        return nullptr;
    if (front == 1)
    {
        while (polygon < polygonEnd)
        {
            const int32_t corners = (*perPoly)[size_t(polygon)];
            if (corners >= 3 && polygonUsable(polygon, cornerOffset, corners))
                break;
            // Polygons of fewer than three corners are passed over uncounted; skipped counts those
            // with a bad vertex. Both still move cornerOffset, or the polygons after them would
            // read the wrong corners.
            if (corners >= 3)
                ++skipped;
            cornerOffset += corners;
            ++polygon;
        }
        if (polygon >= polygonEnd)
        {
            trianglesDone = true;
            return nullptr;
        }
        // front + back is n + 1 after this call, so a frontStep comes next. That lowers back and
        // makes the sum n, which picks backStep, which raises front again: the two alternate until
        // front meets back.
        startPolygon();
    }
    else if (front + back == cornerCount)
        backStep();
    else
        frontStep();
    // The polygon is used up, and a three-cornered one already is after startPolygon. The cursor
    // moves on now, so front is 1 again whenever the reader stands between polygons, as
    // splitTriangles expects.
    if (front == back)
    {
        ++polygon;
        cornerOffset += cornerCount;
        front = 1;
    }
    triangle.displacement = displacement ? &displacement[triangle.materialIndex] : nullptr;
    return &triangle;
}

// Sets up the triangle of the last, first and second corners, and the per-polygon values that the
// later steps leave alone.
void LoadedMeshData::startPolygon()
{
    using namespace loadedMeshDetail;
    const int s = flip ? 2 : 0;
    const int32_t n = (*perPoly)[size_t(polygon)];
    cornerCount = n;
    triangle.materialIndex = slotOf(materialIndices, size_t(polygon), materialSlots);
    triangle.objectLayerIndex = slotOf(objectIndices, size_t(polygon), objectSlots);
    // Must be set before the fillSlot calls, which read it to decide whether to compute the
    // rounded vertex normals.
    rounding = roundedEdges && roundedEdges[triangle.materialIndex] != 0;
    triangle.hasExtraVectors = rounding ? 1 : 0;
    fillSlot(s, n - 1);
    fillSlot(1, 0);
    fillSlot(2 - s, 1);
    markZeroUvSet(triangle.uv2);
    markZeroUvSet(triangle.uv3);
    if (rounding)
    {
        // Entry i belongs to the edge opposite slot i. Slot s holds corner n - 1, so its entry is
        // for the edge between corners 0 and 1.
        Vec3f* edges = triangle.extraVectorsB;
        edges[s] = roundedEdgeEdgeNormal(polygon, 0, 1);
        // The side from corner 1 to corner n - 1 is a real edge in a triangle alone. In larger
        // polygons it is a diagonal inside the face and takes the plain face normal.
        edges[1] = n == 3 ? roundedEdgeEdgeNormal(polygon, 1, n - 1) : signedFaceNormal(polygon);
        edges[2 - s] = roundedEdgeEdgeNormal(polygon, n - 1, 0);
    }
    front = 2;
    back = n - 1;
}

// Advances the back side: the old back corner moves to the middle slot and the corner before it
// takes its place, while the front corner stays. The move must come first, as fillSlot overwrites
// the slot.
void LoadedMeshData::backStep()
{
    using namespace loadedMeshDetail;
    const int s = flip ? 2 : 0;
    moveSlot(s, 1);
    fillSlot(s, back);
    if (rounding)
    {
        Vec3f* edges = triangle.extraVectorsB;
        edges[s] = signedFaceNormal(polygon);
        // With back and front one apart, the cut has reached the last real edge of the polygon;
        // further apart, this side is a diagonal.
        edges[1] = back - front < 2 ? roundedEdgeEdgeNormal(polygon, front, back) : signedFaceNormal(polygon);
        edges[2 - s] = roundedEdgeEdgeNormal(polygon, back, back + 1);
    }
    ++front;
}

// Mirror of backStep: the old front corner moves to the middle slot, corner front is filled in,
// and the back corner stays. In a quad this gives corners 3 1 2 after 3 0 1, and back then drops
// to 2 and ends the polygon.
void LoadedMeshData::frontStep()
{
    using namespace loadedMeshDetail;
    const int s = flip ? 2 : 0;
    moveSlot(2 - s, 1);
    fillSlot(2 - s, front);
    if (rounding)
    {
        Vec3f* edges = triangle.extraVectorsB;
        edges[s] = roundedEdgeEdgeNormal(polygon, front - 1, front);
        edges[1] = back - front < 2 ? roundedEdgeEdgeNormal(polygon, front, back) : signedFaceNormal(polygon);
        edges[2 - s] = signedFaceNormal(polygon);
    }
    --back;
}

// Copies what fillSlot writes for a corner, so a new per-corner value must be added in both.
// extraVectorsB belongs to edges, not corners, and is rewritten by each step when rounding is on.
void LoadedMeshData::moveSlot(int from, int to)
{
    using namespace loadedMeshDetail;
    triangle.positions[to] = triangle.positions[from];
    triangle.endPositions[to] = triangle.endPositions[from];
    triangle.normals[to] = triangle.normals[from];
    triangle.extraVectorsA[to] = triangle.extraVectorsA[from];
    triangle.uv[to] = triangle.uv[from];
    triangle.uv2[to] = triangle.uv2[from];
    triangle.uv3[to] = triangle.uv3[from];
}

// A set that is zero at all three corners is marked as absent by NaN in x; one nonzero coordinate
// keeps the whole set.
void LoadedMeshData::markZeroUvSet(Zizuza::Vec2<float> (&uvs)[3])
{
    using namespace loadedMeshDetail;
    for (const Vec2f& uv : uvs)
        if (uv.x != 0.0f || uv.y != 0.0f)
            return;
    for (Vec2f& uv : uvs)
        uv.x = quietNan;
}

// Loads one corner of the current polygon into a slot. localCorner counts from the polygon's first
// corner, so cornerOffset must still be that of this polygon.
void LoadedMeshData::fillSlot(int slot, int32_t localCorner)
{
    using namespace loadedMeshDetail;
    const int32_t corner = cornerOffset + localCorner;
    const int32_t v = vertexOf(corner);
    triangle.positions[slot] = unitScale * (*positions)[size_t(v)];
    triangle.endPositions[slot] = endPositions ? unitScale * (*endPositions)[size_t(v)] : Vec3f{quietNan, 0.0f, 0.0f};

    const int32_t normal = checkedIndex(normalIndices, corner, normals->size());
    if (normal >= 0)
        triangle.normals[slot] = (*normals)[size_t(normal)];
    else
    {
        // Reached for a missing normal as well as for an index out of range. The first such call
        // builds the adjacency tables for the whole mesh, so it costs far more than the later
        // ones.
        const Vec3f smooth = smoothVertexNormal(polygon, v);
        triangle.normals[slot] = flip ? -smooth : smooth;
    }
    if (rounding)
    {
        const Vec3f rounded = roundedEdgeVertexNormal(polygon, v);
        triangle.extraVectorsA[slot] = flip ? -rounded : rounded;
    }

    Vec2f* sets[3] = {triangle.uv, triangle.uv2, triangle.uv3};
    for (int set = 0; set < 3; ++set)
    {
        const int32_t index = checkedIndex(uvIndices[set], corner, uvws[set]->size());
        if (index >= 0)
            sets[set][slot] = {(*uvws[set])[size_t(index)].x, (*uvws[set])[size_t(index)].y};
        else
            sets[set][slot] = set == 0 ? Vec2f{0.0f, 0.0f} : Vec2f{quietNan, quietNan};
    }
}

// Lets go of the face normals and chains; they are freed once no other reader holds the old share.
void LoadedMeshData::readingDone()
{
    // A fresh share, whose once flag builds the tables again should anything read on.
    shared = std::make_shared<Shared>();
}

// Concurrent callers on one share wait here for a single build. A build cut short by a cancel
// still counts as done, so the partial tables stay until readingDone replaces the share.
void LoadedMeshData::ensureVertexAdjacency()
{
    std::call_once(shared->adjacencyOnce, [this] { buildVertexAdjacency(); });
}

// Builds the face normals and, for each vertex, a chain of the polygons that use it. Entries of
// adjacency are pairs of polygon and next entry. The first vertexCount entries are the chain
// heads, indexed by vertex, and further links are appended behind them. If vertex 2 of 8 is the
// only shared one, in polygons 0, 1 and 5, then entry 2 is (0, 8), entry 8 is (1, 9) and entry 9
// is (5, -1).
void LoadedMeshData::buildVertexAdjacency()
{
    using namespace loadedMeshDetail;
    const size_t vertexCount = positions->size();
    shared->faceNormals.assign(size_t(polygonLimit), Vec3f{0.0f, 0.0f, 0.0f});
    // Room for every corner's link at once: growing a chain array of millions mid-walk would
    // copy it, which the walk's cancel checks cannot split.
    shared->adjacency.reserve(vertexCount + vertexIndices->size());
    // A head with polygon -1 means an unused vertex, which is why the chain walks test first as
    // well as the next link.
    shared->adjacency.assign(vertexCount, {-1, -1});
    // Last entry of each vertex's chain, so that appending needs no walk and the chains keep
    // polygon order.
    std::vector<int32_t> tails(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v)
        tails[v] = int32_t(v);
    // Polygons between two looks at the cancel byte: about a millisecond of work.
    constexpr int32_t cancelBatch = 1 << 14;
    int32_t offset = 0;
    for (int32_t p = 0; p < polygonLimit; ++p)
    {
        // What is built so far stays consistent (unlinked vertices, zero face normals), so the
        // few triangles read before the compile sees the cancel stay finite.
        if (p % cancelBatch == 0 && cancel.isCanceled())
            return;
        const int32_t n = (*perPoly)[size_t(p)];
        const bool usable = polygonUsable(p, offset, n);
        if (usable && n >= 3)
        {
            const Vec3f& p0 = (*positions)[size_t(vertexOf(offset))];
            Vec3f sum{0.0f, 0.0f, 0.0f};
            // Sums the cross products of a fan around the first corner. The sum is left
            // unnormalised: its length is twice the area of a flat polygon, which makes large
            // faces weigh more in smoothVertexNormal.
            for (int32_t j = 2; j < n; ++j)
                sum = sum + cross((*positions)[size_t(vertexOf(offset + j - 1))] - p0,
                                  (*positions)[size_t(vertexOf(offset + j))] - p0);
            shared->faceNormals[size_t(p)] = sum;
        }
        for (int32_t i = 0; usable && i < n; ++i)
        {
            const auto v = size_t(vertexOf(offset + i));
            if (shared->adjacency[v].first == -1)
            {
                shared->adjacency[v].first = p;
                continue;
            }
            shared->adjacency.emplace_back(p, -1);
            shared->adjacency[size_t(tails[v])].second = int32_t(shared->adjacency.size() - 1);
            tails[v] = int32_t(shared->adjacency.size() - 1);
        }
        offset += n;
    }
}

// A polygon beyond the end of the group array counts as group 0.
bool LoadedMeshData::sameGroup(int32_t a, int32_t b) const
{
    using namespace loadedMeshDetail;
    const size_t groups = smoothGroups->size();
    const int32_t ga = size_t(a) < groups ? (*smoothGroups)[size_t(a)] : 0;
    const int32_t gb = size_t(b) < groups ? (*smoothGroups)[size_t(b)] : 0;
    return ga == gb;
}

LoadedMeshData::Vec3f LoadedMeshData::unitFaceNormal(int32_t p)
{
    using namespace loadedMeshDetail;
    ensureVertexAdjacency();
    return normalised(shared->faceNormals[size_t(p)]);
}

// The face normal as triangles carry it. unitFaceNormal leaves flip out, so sums over neighbours
// must use that one and apply the sign once at the end.
LoadedMeshData::Vec3f LoadedMeshData::signedFaceNormal(int32_t p)
{
    using namespace loadedMeshDetail;
    const Vec3f unit = unitFaceNormal(p);
    return flip ? -unit : unit;
}

// Averages, by area, the normals of the polygons around v that share p's smoothing group and lie
// within the angle limit of p. With a limit of 45 degrees (cosine 0.707), a neighbour at 30
// degrees (0.866) joins and one at 60 (0.5) does not. The result ignores flip, which fillSlot
// applies.
LoadedMeshData::Vec3f LoadedMeshData::smoothVertexNormal(int32_t p, int32_t v)
{
    using namespace loadedMeshDetail;
    ensureVertexAdjacency();
    const bool grouped = !smoothGroups->empty();
    // A negative group marks a polygon as flat shaded.
    const bool flat = grouped && size_t(p) < smoothGroups->size() && (*smoothGroups)[size_t(p)] < 0;
    if (flat || cosMaxSmooth == 1.0f)
        return unitFaceNormal(p);
    const Vec3f& np = shared->faceNormals[size_t(p)];
    const float lengthP = dot(np, np);
    Vec3f sum{0.0f, 0.0f, 0.0f};
    Vec3f anyNeighbour{0.0f, 0.0f, 0.0f};
    for (int32_t e = v; e != -1 && shared->adjacency[size_t(e)].first != -1; e = shared->adjacency[size_t(e)].second)
    {
        const int32_t q = shared->adjacency[size_t(e)].first;
        if (grouped && !sameGroup(p, q))
            continue;
        const Vec3f& nq = shared->faceNormals[size_t(q)];
        anyNeighbour = anyNeighbour + nq;
        // A polygon without area makes this 0 / 0. The NaN fails the comparison below, so the
        // polygon adds nothing to sum.
        const auto cosine = float(double(dot(np, nq)) / std::sqrt(double(lengthP * dot(nq, nq))));
        if (cosine >= cosMaxSmooth)
            sum = sum + nq;
    }
    // A degenerate polygon has no direction of its own: it takes its neighbours'.
    return normalised(sum, normalised(anyNeighbour));
}

// Sums p's unit normal with those of the polygons at v that lie in other smoothing groups, or of
// all of them when there are no groups. Unit normals are used, so area plays no part. At the
// corner of a cube without groups, the three faces give about 0.577 in each component.
LoadedMeshData::Vec3f LoadedMeshData::roundedEdgeVertexNormal(int32_t p, int32_t v)
{
    using namespace loadedMeshDetail;
    // This call also makes sure the tables exist, so it must come before the chain walk.
    const Vec3f own = unitFaceNormal(p);
    std::unordered_set<int32_t> keys{directionKey(own)};
    Vec3f sum = own;
    const bool grouped = !smoothGroups->empty();
    for (int32_t e = v; e != -1 && shared->adjacency[size_t(e)].first != -1; e = shared->adjacency[size_t(e)].second)
    {
        const int32_t q = shared->adjacency[size_t(e)].first;
        const Vec3f unit = unitFaceNormal(q);
        // Each direction counts once: two triangles that split one flat face must not pull the sum
        // towards it. p's own direction is in the set from the start.
        const bool fresh = keys.insert(directionKey(unit)).second;
        if (fresh && q != p && (!grouped || !sameGroup(p, q)))
            sum = sum + unit;
    }
    return normalised(sum, own);
}

// Normal for the edge between two corners of the current polygon: halfway between the two faces
// when the edge separates them, otherwise p's own. Faces along x and z give about (0.707, 0,
// 0.707). The corners are counted from cornerOffset, so p must be the polygon the cursor stands
// on. Unlike roundedEdgeVertexNormal, it applies flip itself.
LoadedMeshData::Vec3f LoadedMeshData::roundedEdgeEdgeNormal(int32_t p, int32_t cornerA, int32_t cornerB)
{
    using namespace loadedMeshDetail;
    const Vec3f own = unitFaceNormal(p);
    const int32_t a = vertexOf(cornerOffset + cornerA);
    const int32_t b = vertexOf(cornerOffset + cornerB);
    const auto inChain = [this](int32_t vertex, int32_t polygonIndex) {
        for (int32_t e = vertex; e != -1 && shared->adjacency[size_t(e)].first != -1; e = shared->adjacency[size_t(e)].second)
            if (shared->adjacency[size_t(e)].first == polygonIndex)
                return true;
        return false;
    };
    int32_t neighbour = -1;
    for (int32_t e = a; e != -1 && shared->adjacency[size_t(e)].first != -1; e = shared->adjacency[size_t(e)].second)
    {
        const int32_t q = shared->adjacency[size_t(e)].first;
        // A polygon that uses both end vertices is taken as the neighbour across the edge. The
        // first in the chain wins, which is the one with the lowest number; a border edge finds
        // none.
        if (q != p && inChain(b, q))
        {
            neighbour = q;
            break;
        }
    }
    Vec3f result = own;
    if (neighbour >= 0 && (smoothGroups->empty() || !sameGroup(p, neighbour)))
        result = normalised(own + unitFaceNormal(neighbour), own);
    return flip ? -result : result;
}

// Estimates what is left to read, as a polygon of n corners gives n - 2 triangles: a quad and a
// pentagon give 9 - 4 = 5. Both subtractions are clamped, so tiny polygons or a cursor past the
// end give 0 instead of wrapping round.
uint32_t LoadedMeshData::triangleCountEstimate()
{
    using namespace loadedMeshDetail;
    const size_t corners = cornerEnd - std::min(cornerEnd, size_t(cornerOffset));
    const size_t fanSides = 2 * size_t(std::max(0, polygonEnd - polygon));
    return uint32_t(std::min<size_t>(corners - std::min(corners, fanSides), UINT32_MAX));
}

// Returns the next strand, or null when none is left. The record is reused by the next call, and
// its pointers lead straight into the hair arrays, so nothing is copied.
const SourceHairStrand* LoadedMeshData::nextHairStrand()
{
    using namespace loadedMeshDetail;
    if (hairIndex >= hairs)
        return nullptr;
    const uint32_t h = hairIndex;
    const int32_t count = (*perHair)[h];
    strand.pointCount = count;
    strand.points = hairPositions->data() + hairOffset;
    strand.endPoints = hairEndPositions ? hairEndPositions->data() + hairOffset : nullptr;
    strand.perPointThickness = thickness->size() > 1 ? 1 : 0;
    // A single thickness serves all strands and is read at element 0; per-point values run
    // parallel to the points and share their offset.
    strand.thickness = thickness->data() + (strand.perPointThickness ? hairOffset : 0);
    strand.uv = h < hairUvs->size() ? (*hairUvs)[h] : Vec2f{0.0f, 0.0f};
    strand.materialIndex = slotOf(hairMaterials, h, materialSlots);
    strand.objectLayerIndex = slotOf(hairObjects, h, objectSlots);
    ++hairIndex;
    // Running sum of the strand sizes, the same one readHairArrays checked, so the points of the
    // strands below hairs stay inside their arrays.
    hairOffset += size_t(count);
    return &strand;
}
