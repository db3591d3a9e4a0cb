/*
 * Subdivides the mesh held in an attribute container and writes the refined mesh back into the
 * same container. MeshArrays takes the input arrays, MeshBuild turns the usable polygons into a
 * SubdivisionInput, a back end refines it, and writeBack stores the result after outputUsable has
 * accepted it. The MeshBuild steps depend on their order: UVs are gathered, faces built, vertices
 * renumbered, and creases applied in the new numbering. With a cancel flag and a back end of its
 * own, Subdivider runs all this on a shared helper thread over a copy of the container; otherwise
 * it runs on the calling thread. Input rejected as a whole is logged and left unchanged.
 */
#include "geometry/subdivision/Subdivider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/Log.h"
#include "base/LogFlags.h"
#include "geometry/subdivision/OpenSubdiv3Backend.h"
#include "geometry/subdivision/SubdivisionBackend.h"
#include "nodes/AttributeContainer.h"

namespace subdividerDetail
{
using Vec3f = Zizuza::Vec3<float>;
using IntArray = RefPtr<ConstRefArray<int>>;
using FloatArray = RefPtr<ConstRefArray<float>>;
using Vec3Array = RefPtr<ConstRefArray<Vec3f>>;

constexpr int uvSetCount = 3;
constexpr AttributeId uvAttributes[uvSetCount] = {A_UVWS, A_UVWS_2, A_UVWS_3};
// Entry s belongs to the same UV set as entry s of uvAttributes; the code pairs the two tables by
// position alone.
constexpr AttributeId uvIndexAttributes[uvSetCount] = {A_POLY_UVW_INDICES, A_POLY_UVW_INDICES_2,
                                                       A_POLY_UVW_INDICES_3};

// Values that every refined face inherits from its input polygon.
struct PolygonRecord
{
    int materialIndex = 0;
    int objectIndex = 0;
    int smoothingGroup = 0;
};

// The container's input arrays, held for the whole call.
struct MeshArrays
{
    IntArray perPoly, vertexIndices, materials, objects, smoothGroups;
    Vec3Array positions;
    IntArray creaseLengths, creaseIndices, cornerIndices;
    FloatArray creaseSharpness, cornerSharpness;
    Vec3Array uvs[uvSetCount];
    IntArray uvIndices[uvSetCount];
    // One past the last UV set that has values, so empty sets before it count too. With values in
    // the third set only, this is 3 and the first two sets are carried along as zeros.
    int uvCount = 0;
    size_t corners = 0; // corners of all polygons, negative sizes counting as none

    explicit MeshArrays(AttributeContainer& mesh)
    {
        perPoly = mesh.valueById(A_VERTICES_PER_POLY).getIntArray();
        vertexIndices = mesh.valueById(A_POLY_VERTEX_INDICES).getIntArray();
        materials = mesh.valueById(A_POLY_MATERIAL_INDICES).getIntArray();
        objects = mesh.valueById(A_POLY_OBJECT_INDICES).getIntArray();
        smoothGroups = mesh.valueById(A_SMOOTH_GROUPS).getIntArray();
        positions = mesh.valueById(A_VERTICES).getFloat3Array();
        creaseLengths = mesh.valueById(A_SUBD_CREASE_LENGTH).getIntArray();
        creaseIndices = mesh.valueById(A_SUBD_CREASE_INDICES).getIntArray();
        creaseSharpness = mesh.valueById(A_SUBD_CREASE_SHARPNESS).getFloatArray();
        cornerIndices = mesh.valueById(A_SUBD_CORNER_INDICES).getIntArray();
        cornerSharpness = mesh.valueById(A_SUBD_CORNER_SHARPNESS).getFloatArray();
        for (int s = 0; s < uvSetCount; ++s)
        {
            uvs[s] = mesh.valueById(uvAttributes[s]).getFloat3Array();
            uvIndices[s] = mesh.valueById(uvIndexAttributes[s]).getIntArray();
            if (uvs[s]->size() > 0)
                uvCount = s + 1;
        }
        for (size_t p = 0; p < perPoly->size(); ++p)
            corners += size_t(std::max((*perPoly)[p], 0));
    }

    size_t polygons() const { return perPoly->size(); }
    // The result is compared with int indices, and the clamp keeps a huge array from turning into
    // a negative count.
    int vertexCount() const { return int(std::min<size_t>(positions->size(), size_t(INT32_MAX))); }
    // The crease edges up to the first crease of length 0 or less, which ends the creases.
    size_t creaseEdges(size_t& indicesNeeded) const
    {
        size_t edges = 0;
        indicesNeeded = 0;
        // A crease of n indices is a chain of n - 1 edges. Lengths {3, 2, 0, 4} need 5 indices and
        // give 3 edges; the 0 ends the walk, so the 4 is not read.
        for (size_t c = 0; c < creaseLengths->size() && (*creaseLengths)[c] > 0; ++c)
        {
            indicesNeeded += size_t((*creaseLengths)[c]);
            edges += size_t((*creaseLengths)[c] - 1);
        }
        return edges;
    }
};

// True means too short, with the error already logged, so callers just stop. Surplus values are
// accepted.
bool reportShort(const char* name, size_t has, size_t needs)
{
    if (has >= needs)
        return false;
    Log::error("subdivider: %s holds %zu values where %zu are needed; the mesh is not subdivided", name, has, needs);
    return true;
}

// Arrays that contradict one another as a whole; true after the one error line.
bool inconsistentArrays(const MeshArrays& in)
{
    if (reportShort("A_POLY_VERTEX_INDICES", in.vertexIndices->size(), in.corners))
        return true;
    const std::pair<const char*, const IntArray*> perPolygon[] = {
        {"A_POLY_MATERIAL_INDICES", &in.materials},
        {"A_POLY_OBJECT_INDICES", &in.objects},
        {"A_SMOOTH_GROUPS", &in.smoothGroups}};
    // An empty array is allowed here, since buildFaces then uses 0 for every polygon. One that is
    // present must cover all polygons.
    for (const auto& [name, array] : perPolygon)
        if ((*array)->size() > 0 && reportShort(name, (*array)->size(), in.polygons()))
            return true;
    static const char* const uvIndexNames[uvSetCount] = {"A_POLY_UVW_INDICES", "A_POLY_UVW_INDICES_2",
                                                         "A_POLY_UVW_INDICES_3"};
    static const char* const uvNames[uvSetCount] = {"A_UVWS", "A_UVWS_2", "A_UVWS_3"};
    for (int s = 0; s < in.uvCount; ++s)
    {
        if (in.uvs[s]->size() == 0)
            continue;
        // With an index array each corner needs an index; without one, corner c reads value c
        // directly, so the values themselves must cover the corners. Whether an index points
        // inside its array is decided per polygon in gatherFaceVaryingData.
        if (in.uvIndices[s]->size() > 0 ? reportShort(uvIndexNames[s], in.uvIndices[s]->size(), in.corners)
                                         : reportShort(uvNames[s], in.uvs[s]->size(), in.corners))
            return true;
    }
    size_t indicesNeeded = 0;
    const size_t edges = in.creaseEdges(indicesNeeded);
    if (reportShort("A_SUBD_CREASE_INDICES", in.creaseIndices->size(), indicesNeeded))
        return true;
    // Sharpness comes either per crease, recognized by a size equal to that of the lengths, or per
    // edge. Lengths {3, 2} accept exactly 2 values or at least 3.
    if (edges > 0 && in.creaseSharpness->size() != in.creaseLengths->size()
        && reportShort("A_SUBD_CREASE_SHARPNESS", in.creaseSharpness->size(), edges))
        return true;
    return reportShort("A_SUBD_CORNER_SHARPNESS", in.cornerSharpness->size(), in.cornerIndices->size());
}

// An upper bound of the corners over all levels: faces split into four per level after the
// first split, and every vertex is a corner of some face.
bool refinementTooLarge(const MeshArrays& in, int level)
{
    // A single quad is counted as 4 * 3 = 12 corners at level 0 and 48 at level 1, 60 in total;
    // Catmull-Clark really gives it 4 and 16.
    uint64_t corners = 0;
    for (size_t p = 0; p < in.polygons(); ++p)
        corners += uint64_t(std::max((*in.perPoly)[p], 0)) * 3; // a Loop fan has 3(k-2) < 3k corners
    uint64_t total = corners;
    uint64_t levelCorners = corners;
    // Leaving the loop once the limit is passed also stops the fourfold growth before it can
    // overflow.
    for (int l = 1; l <= level && total <= Subdivider::maxRefinedCorners; ++l)
    {
        levelCorners *= 4;
        total += levelCorners;
    }
    if (total <= Subdivider::maxRefinedCorners)
        return false;
    Log::error("subdivider: level %d would refine the mesh past %llu corners; the mesh is not subdivided", level,
               static_cast<unsigned long long>(Subdivider::maxRefinedCorners));
    return true;
}

SubdivisionBoundary boundaryOf(int value)
{
    // 0 or less means edge and corner; values above 4 have no meaning and act alike.
    if (value < 1 || value > 4)
        return SubdivisionBoundary::edgeAndCorner;
    // Values 1 to 4 become the enumerators numbered 0 to 3, so the declaration order of
    // SubdivisionBoundary is tied to the attribute's values.
    return SubdivisionBoundary(value - 1);
}

SubdivisionScheme schemeOf(int value)
{
    // Values up to 1 give Catmull-Clark, 2 gives Loop, and 3 or more gives bilinear.
    const int index = std::max(value - 1, 0);
    return index == 0 ? SubdivisionScheme::catmullClark
                      : (index == 1 ? SubdivisionScheme::loop : SubdivisionScheme::bilinear);
}

float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Thrown between batches of work when the compile's cancel byte is set; subdivide catches it
// and leaves the container as it was.
struct SubdivisionCanceled
{
};

// Polygons, corners, vertices or edges handled between two looks at the cancel byte.
constexpr size_t cancelBatch = 1 << 14;

// Turns the cancel flag into an exception, so that loops deep inside the build can stop without
// passing a result upward. It keeps a reference, so the owner must outlive it.
class CancelCheck
{
public:
    explicit CancelCheck(const Cancelable& owner) : owner(owner) {}
    void now() const
    {
        if (owner.isCanceled())
            throw SubdivisionCanceled();
    }
    void at(size_t index) const
    {
        if (index % cancelBatch == 0)
            now();
    }

private:
    const Cancelable& owner;
};

// The direction is part of the key: 3 to 7 and 7 to 3 differ, which is how firstEdgeFailure tells
// a proper neighbour from a flipped one.
uint64_t directed(int a, int b)
{
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

// Everything built from the input before it goes to the back end, in input vertex numbering
// until the floating vertices are gone.
class MeshBuild
{
public:
    MeshBuild(const MeshArrays& arrays, SubdivisionScheme scheme, const CancelCheck& cancel)
        : in(arrays), scheme(scheme), cancel(cancel)
    {
        // Indexed by input polygon, with room for ignored ones too, so that a face tag can be used
        // as the index directly.
        records.resize(in.polygons());
        badUvPolygon.assign(in.polygons(), false);
    }

    void gatherFaceVaryingData();
    void buildFaces();
    size_t removeFloatingVertices();
    void applyCreases(float sharpness);
    void reportDisconnectedComponents() const;

    SubdivisionInput input;
    // The input polygon of each built face. Ignored polygons shift the face numbers: if polygon 0
    // is ignored, face 0 carries tag 1. A Loop fan repeats its polygon's tag for each triangle.
    std::vector<int> faceTags;
    std::vector<PolygonRecord> records;

private:
    // Held by reference like the cancel check, so both must live as long as this object.
    const MeshArrays& in;
    SubdivisionScheme scheme;
    const CancelCheck& cancel;
    std::vector<float> cornerUvs; // per polygon corner, per UV set one (u, v)
    std::vector<bool> badUvPolygon;
    std::vector<float> faceCornerUvs; // per face corner of the built faces
    // Directed edges of the built faces, in input numbering until removeFloatingVertices replaces
    // them with renumbered ones.
    std::unordered_set<uint64_t> edges;
    std::vector<int> finalIndex; // input vertex to refined-mesh vertex, -1 for none

    const char* firstEdgeFailure(const int* corners, int count) const;
    void addFace(int polygon, std::initializer_list<int> cornerOffsets, const int* corners, size_t cornerBase);
    // Gives -1 both for an index outside the input and for a dropped vertex. The table is filled
    // by removeFloatingVertices; before that every lookup gives -1.
    int finalVertex(int inputIndex) const
    {
        return inputIndex >= 0 && size_t(inputIndex) < finalIndex.size() ? finalIndex[size_t(inputIndex)] : -1;
    }
    // A crease may name an edge against the winding of its face, so both directions are tried.
    bool hasEdge(int a, int b) const { return edges.count(directed(a, b)) > 0 || edges.count(directed(b, a)) > 0; }
    void buildFaceVaryingValues();
};

// Must run before buildFaces, which reads the UVs and the bad-polygon marks set here. Corners of
// polygons that are ignored later are stored as well, so the position follows from the input
// corner number alone.
void MeshBuild::gatherFaceVaryingData()
{
    if (in.uvCount == 0)
        return;
    cornerUvs.reserve(in.corners * size_t(in.uvCount) * 2);
    size_t c = 0;
    for (size_t p = 0; p < in.polygons(); ++p)
    {
        cancel.at(p);
        for (int k = 0; k < (*in.perPoly)[p]; ++k, ++c)
            for (int s = 0; s < in.uvCount; ++s)
            {
                float u = 0.0f, v = 0.0f;
                if (in.uvs[s]->size() > 0)
                {
                    // The wide signed type holds an int index and a corner number alike, and a
                    // negative index stays negative for the range test.
                    const int64_t element = in.uvIndices[s]->size() > 0 ? (*in.uvIndices[s])[c] : int64_t(c);
                    if (element >= 0 && size_t(element) < in.uvs[s]->size())
                    {
                        u = (*in.uvs[s])[size_t(element)].x;
                        v = (*in.uvs[s])[size_t(element)].y;
                    }
                    else
                        badUvPolygon[p] = true;
                }
                // A pair is stored even when the set is empty or the index is bad; leaving one out
                // would shift the UVs of all later corners.
                cornerUvs.push_back(u);
                cornerUvs.push_back(v);
            }
    }
}

// Returns the message for the first bad edge, or null when the polygon can be used. Nothing is
// recorded here, so a rejected polygon leaves no edges behind that could spoil its neighbours.
const char* MeshBuild::firstEdgeFailure(const int* corners, int count) const
{
    const int vertices = in.vertexCount();
    for (int j = 0; j < count; ++j)
    {
        const int a = corners[j];
        const int b = corners[(j + 1) % count];
        // Later steps index arrays by face vertices without testing the range again, so they rely
        // on this check.
        if (a < 0 || a >= vertices || b < 0 || b >= vertices)
            return "subdivider: edge connected to non-existing vertex";
        if (a == b)
            return "subdivider: edge connecting the same vertex";
        // Earlier edges of the same polygon count as well: a polygon that runs an edge twice
        // would give the refinement a face it cannot hold.
        bool forwardSeen = edges.count(directed(a, b)) > 0;
        bool backwardSeen = edges.count(directed(b, a)) > 0;
        for (int i = 0; i < j; ++i)
        {
            forwardSeen = forwardSeen || (corners[i] == a && corners[(i + 1) % count] == b);
            backwardSeen = backwardSeen || (corners[i] == b && corners[(i + 1) % count] == a);
        }
        // Seen in both directions, the edge already has its two sides, and this one would be a
        // third.
        if (backwardSeen && forwardSeen)
            return "subdivider: a non-manifold edge incident to more than 2 faces was found";
        // Neighbours with matching winding run a shared edge in opposite directions, 3 to 7 in one
        // and 7 to 3 in the other, so having seen only the opposite direction is the normal case.
        // The same direction again means one of the two faces is turned over.
        if (forwardSeen)
            return "subdivider: an edge connecting two vertices was specified more than once. It's likely that an "
                   "incident face was flipped";
    }
    return nullptr;
}

// Builds one face from selected corners of a polygon. The offsets count from the polygon's first
// corner and must not be empty, because the closing edge dereferences the first and the last
// corner.
void MeshBuild::addFace(int polygon, std::initializer_list<int> cornerOffsets, const int* corners,
                        size_t cornerBase)
{
    const int size = int(cornerOffsets.size());
    input.faceSizes.push_back(size);
    faceTags.push_back(polygon);
    const int* previous = nullptr;
    const int* first = nullptr;
    for (int k : cornerOffsets)
    {
        const int* corner = corners + k;
        input.faceVertices.push_back(*corner);
        if (previous != nullptr)
            edges.insert(directed(*previous, *corner));
        else
            first = corner;
        previous = corner;
        if (in.uvCount > 0)
        {
            const size_t at = (cornerBase + size_t(k)) * size_t(in.uvCount) * 2;
            faceCornerUvs.insert(faceCornerUvs.end(), cornerUvs.begin() + std::ptrdiff_t(at),
                                 cornerUvs.begin() + std::ptrdiff_t(at + size_t(in.uvCount) * 2));
        }
    }
    // Closes the outline from the last corner back to the first.
    edges.insert(directed(*previous, *first));
}

void MeshBuild::buildFaces()
{
    const bool loop = scheme == SubdivisionScheme::loop;
    size_t offset = 0;
    for (size_t p = 0; p < in.polygons(); ++p)
    {
        cancel.at(p);
        const int count = (*in.perPoly)[p];
        const int* corners = in.vertexIndices->data() + offset;
        const size_t cornerBase = offset;
        // Moved on before any continue, so an ignored polygon still uses up its indices. A
        // negative size uses none, which matches how MeshArrays counts corners.
        offset += size_t(std::max(count, 0));
        PolygonRecord& record = records[p];
        record.materialIndex = in.materials->size() > 0 ? (*in.materials)[p] : 0;
        record.objectIndex = in.objects->size() > 0 ? (*in.objects)[p] : 0;
        record.smoothingGroup = in.smoothGroups->size() > 0 ? (*in.smoothGroups)[p] : 0;
        // Under Loop, polygons with 0 to 2 corners are dropped without a message; under the other
        // schemes they are logged below. A negative size is logged under every scheme.
        if (loop && count >= 0 && count < 3)
            continue;
        // The size tests come first because firstEdgeFailure reads count corners and must get a
        // usable count.
        const char* failure = nullptr;
        if (count < 0)
            failure = "subdivider: polygon with a negative vertex count";
        else if (count < 3)
            failure = "subdivider: polygon with fewer than 3 vertices";
        else if (badUvPolygon[p])
            failure = "subdivider: UV index outside its array";
        else
            failure = firstEdgeFailure(corners, count);
        if (failure != nullptr)
        {
            Log::error("%s", failure);
            Log::error("subdivider: face %d will be ignored", int(p));
            continue;
        }
        if (loop)
        {
            // A fan around corner 0: a pentagon gives (0, 1, 2), (0, 2, 3) and (0, 3, 4). The
            // diagonals enter the edge set like outline edges, so creases can lie on them too.
            for (int i = 2; i < count; ++i)
                addFace(int(p), {0, i - 1, i}, corners, cornerBase);
        }
        else
        {
            input.faceSizes.push_back(count);
            faceTags.push_back(int(p));
            for (int k = 0; k < count; ++k)
            {
                input.faceVertices.push_back(corners[k]);
                // The edges are recorded only now that the whole polygon has passed, and the
                // polygons after it are tested against them.
                edges.insert(directed(corners[k], corners[(k + 1) % count]));
            }
            if (in.uvCount > 0)
            {
                // UVs lie per input corner, two floats per set. With two sets and a polygon
                // starting at corner 10, its data starts at float 40, and a quad takes 16 floats.
                const size_t at = cornerBase * size_t(in.uvCount) * 2;
                faceCornerUvs.insert(faceCornerUvs.end(), cornerUvs.begin() + std::ptrdiff_t(at),
                                     cornerUvs.begin() + std::ptrdiff_t(at + size_t(count) * size_t(in.uvCount) * 2));
            }
        }
    }
}

// Vertices no polygon names never reach the refinement, and those named only by ignored polygons
// are left floating and dropped here; the rest keep their input order. Only the latter are
// counted.
size_t MeshBuild::removeFloatingVertices()
{
    const int vertices = in.vertexCount();
    std::vector<uint8_t> state(size_t(vertices), 0); // 1 named by a polygon, 2 used by a face
    size_t offset = 0;
    for (size_t p = 0; p < in.polygons(); ++p)
    {
        cancel.at(p);
        const int count = std::max((*in.perPoly)[p], 0);
        for (int k = 0; k < count; ++k)
        {
            const int v = (*in.vertexIndices)[offset + size_t(k)];
            if (v >= 0 && v < vertices)
                state[size_t(v)] = 1;
        }
        offset += size_t(count);
    }
    // Overwrites the 1 of each vertex a face uses, so a 1 that remains marks a vertex named by
    // ignored polygons only.
    for (int v : input.faceVertices)
        state[size_t(v)] = 2;

    finalIndex.assign(size_t(vertices), -1);
    size_t floating = 0;
    input.positions.clear();
    for (int v = 0; v < vertices; ++v)
    {
        cancel.at(size_t(v));
        floating += state[size_t(v)] == 1 ? 1 : 0;
        if (state[size_t(v)] != 2)
            continue;
        // The next free number keeps the input order. If vertex 1 of five is dropped, the table
        // reads 0, -1, 1, 2, 3.
        finalIndex[size_t(v)] = int(input.positions.size());
        input.positions.push_back((*in.positions)[size_t(v)]);
    }
    for (int& v : input.faceVertices)
        v = finalIndex[size_t(v)];
    // Each key contains vertex numbers, so the set has to be rebuilt. Both ends of an edge belong
    // to a built face, so neither maps to -1.
    std::unordered_set<uint64_t> renumbered;
    renumbered.reserve(edges.size());
    size_t done = 0;
    for (uint64_t edge : edges)
    {
        cancel.at(done++);
        renumbered.insert(directed(finalIndex[size_t(edge >> 32)], finalIndex[size_t(edge & 0xffffffffu)]));
    }
    edges.swap(renumbered);
    // Runs last because it groups corners by their final vertex number.
    buildFaceVaryingValues();
    return floating;
}

// One value per vertex and distinct UVs: faces that meet at a vertex with the same UVs share a
// value, a face whose UVs there differ gets a value of its own (a seam).
void MeshBuild::buildFaceVaryingValues()
{
    if (in.uvCount == 0)
        return;
    const size_t width = size_t(in.uvCount) * 2;
    input.faceVaryingWidth = int(width);
    // Together with nextValue this forms a linked list of values per vertex, so a corner is
    // compared only with values at its own vertex. If vertex 4 gets value 2 and later value 9, its
    // head is 9, nextValue[9] is 2 and nextValue[2] is -1.
    std::vector<int> firstValue(input.positions.size(), -1);
    std::vector<int> nextValue;
    input.faceVaryingIndices.reserve(input.faceVertices.size());
    for (size_t c = 0; c < input.faceVertices.size(); ++c)
    {
        cancel.at(c);
        const float* uv = faceCornerUvs.data() + c * width;
        // A reference, so that a new value stored through it becomes the head of the vertex's
        // list.
        int& head = firstValue[size_t(input.faceVertices[c])];
        int found = head;
        // All UV sets are compared together and exactly: a difference in a single set gives the
        // corner a value of its own for every set.
        while (found >= 0 && !std::equal(uv, uv + width, input.faceVaryingValues.data() + size_t(found) * width))
            found = nextValue[size_t(found)];
        if (found < 0)
        {
            found = int(nextValue.size());
            // The old head has to be saved as the successor before it is replaced, or the earlier
            // values of this vertex would be lost.
            nextValue.push_back(head);
            head = found;
            input.faceVaryingValues.insert(input.faceVaryingValues.end(), uv, uv + width);
        }
        input.faceVaryingIndices.push_back(found);
    }
}

// Needs the numbering and the renumbered edge set from removeFloatingVertices, because the back
// end receives creases and corners by refined-mesh vertex.
void MeshBuild::applyCreases(float sharpness)
{
    const size_t creases = in.creaseLengths->size();
    const bool perCrease = in.creaseSharpness->size() == creases;
    size_t index = 0;
    size_t edge = 0;
    for (size_t c = 0; c < creases && (*in.creaseLengths)[c] > 0; ++c)
    {
        const int length = (*in.creaseLengths)[c];
        for (int e = 0; e + 1 < length; ++e)
        {
            // For lengths {3, 2} with one value per edge, the first crease reads values 0 and 1
            // and the second reads value 2. With one value per crease, all edges of crease c read
            // value c.
            const float value = (*in.creaseSharpness)[perCrease ? c : edge + size_t(e)];
            // Written as a negated comparison so that NaN is skipped together with zero and
            // negative values.
            if (!(value > 0.0f))
                continue;
            const int a = (*in.creaseIndices)[index + size_t(e)];
            const int b = (*in.creaseIndices)[index + size_t(e) + 1];
            const int fa = finalVertex(a);
            const int fb = finalVertex(b);
            // A missing edge costs only itself: it is logged by its input vertex numbers and the
            // rest of the crease still applies.
            if (fa < 0 || fb < 0 || !hasEdge(fa, fb))
            {
                Log::error("Subdivider: Can't find edge (vertices %d and %d)\n", a, b);
                continue;
            }
            input.creaseVertexPairs.push_back(fa);
            input.creaseVertexPairs.push_back(fb);
            input.creaseSharpness.push_back(finiteOrZero(value));
        }
        // The two positions advance differently, since a crease has one edge fewer than indices.
        // After a first crease of length 3, index is 3 and edge is 2.
        index += size_t(length);
        edge += size_t(length - 1);
    }

    for (size_t i = 0; i < in.cornerIndices->size(); ++i)
    {
        const float value = (*in.cornerSharpness)[i];
        if (!(value > 0.0f))
            continue;
        const int v = finalVertex((*in.cornerIndices)[i]);
        if (v < 0)
        {
            Log::error("Subdivider: Can't find vertex %d\n", (*in.cornerIndices)[i]);
            continue;
        }
        input.cornerVertices.push_back(v);
        input.cornerSharpness.push_back(finiteOrZero(value));
    }

    // The mesh-wide sharpness applies only when neither array has entries. Even an explicit zero
    // in one of them turns it off.
    if (in.creaseSharpness->size() > 0 || in.cornerSharpness->size() > 0)
        return;
    // From here every vertex becomes a corner and every edge a crease of this one sharpness.
    const float global = finiteOrZero(sharpness);
    for (int v = 0; v < int(input.positions.size()); ++v)
    {
        input.cornerVertices.push_back(v);
        input.cornerSharpness.push_back(global);
    }
    size_t done = 0;
    for (uint64_t e : edges)
    {
        cancel.at(done++);
        const int a = int(e >> 32);
        const int b = int(e & 0xffffffffu);
        // Each undirected edge once: the pair in one direction only, or the smaller first.
        if (a > b && edges.count(directed(b, a)) > 0)
            continue;
        input.creaseVertexPairs.push_back(a);
        input.creaseVertexPairs.push_back(b);
        input.creaseSharpness.push_back(global);
    }
}

// Floating vertices are removed before this runs, so every vertex left has an edge; the check
// stays as the guard the refinement relies on.
void MeshBuild::reportDisconnectedComponents() const
{
    std::vector<bool> touched(input.positions.size(), false);
    for (int v : input.faceVertices)
        touched[size_t(v)] = true;
    if (std::find(touched.begin(), touched.end(), false) != touched.end())
        Log::error("Subdivider: The specified subdivmesh contains disconnected surface components.\n");
}

// A back end's output is checked like any input before anything is written from it.
bool outputUsable(const SubdivisionOutput& out, const SubdivisionInput& input, size_t builtFaces)
{
    // Tested first because the next step divides by it.
    if (out.finestFaceSize != 3 && out.finestFaceSize != 4)
        return false;
    const size_t faces = out.finestFaceVertices.size() / size_t(out.finestFaceSize);
    // The product exposes a remainder lost in the division: 10 indices at size 4 give 2 faces, and
    // 8 differs from 10.
    if (faces * size_t(out.finestFaceSize) != out.finestFaceVertices.size() || out.finestFaceParents.size() != faces)
        return false;
    for (int v : out.finestFaceVertices)
        if (v < 0 || size_t(v) >= out.positions.size())
            return false;
    // writeBack looks up faceTags with these numbers, so they must be built faces, not input
    // polygons.
    for (int parent : out.finestFaceParents)
        if (parent < 0 || size_t(parent) >= builtFaces)
            return false;
    return input.faceVaryingWidth == 0
           || out.finestFaceVarying.size() == out.finestFaceVertices.size() * size_t(input.faceVaryingWidth);
}

template <typename T>
RefPtr<ConstRefArray<T>> arrayOf(const std::vector<T>& values)
{
    return ConstRefArray<T>::copyOf(values.data(), values.size());
}

// Everything is computed (and may be cancelled) before the first write, so a cancel never
// leaves the container half refined.
void writeBack(AttributeContainer& mesh, const MeshArrays& in, const MeshBuild& build, const SubdivisionOutput& out,
               const CancelCheck& cancel)
{
    const size_t faceSize = size_t(out.finestFaceSize);
    const size_t faces = faceSize == 0 ? 0 : out.finestFaceVertices.size() / faceSize;
    std::vector<int> sizes(faces, int(faceSize));
    std::vector<int> materials(faces), objects(faces), groups(faces);
    for (size_t f = 0; f < faces; ++f)
    {
        cancel.at(f);
        // Three steps lead back to the input: refined face to built face, built face to polygon,
        // polygon to its record. With polygon 0 ignored, parent 0 leads to tag 1 and thus to
        // record 1.
        const PolygonRecord& record = build.records[size_t(build.faceTags[size_t(out.finestFaceParents[f])])];
        materials[f] = record.materialIndex;
        objects[f] = record.objectIndex;
        groups[f] = record.smoothingGroup;
    }
    const size_t width = size_t(build.input.faceVaryingWidth);
    std::vector<Vec3f> uvs[uvSetCount];
    for (int s = 0; s < uvSetCount && s < in.uvCount && width > 0; ++s)
    {
        const size_t corners = out.finestFaceVarying.size() / width;
        // One UV per refined corner, in the order of the vertex indices, so the written sets need
        // no index arrays.
        uvs[s].resize(corners);
        for (size_t c = 0; c < corners; ++c)
        {
            cancel.at(c);
            // With two sets the width is 4, so corner 3 of the second set reads floats 14 and 15.
            uvs[s][c] = {out.finestFaceVarying[c * width + 2 * size_t(s)],
                         out.finestFaceVarying[c * width + 2 * size_t(s) + 1], 0.0f};
        }
    }
    // The last look at the flag. No write has happened yet, and none of those below can be
    // interrupted by a cancel.
    cancel.now();

    // Couples every change with noteWrite, so that no attribute changes without being noted; reset
    // does the same for cleared ones.
    auto set = [&mesh](AttributeId id, auto array, auto setter) {
        AttributeValue& value = mesh.valueById(id);
        (value.*setter)(array);
        mesh.noteWrite(value);
    };
    auto reset = [&mesh](AttributeId id) {
        AttributeValue& value = mesh.valueById(id);
        value.reset();
        mesh.noteWrite(value);
    };
    set(A_VERTICES_PER_POLY, arrayOf(sizes), &AttributeValue::setIntArray);
    set(A_VERTICES, arrayOf(out.positions), &AttributeValue::setFloat3Array);
    set(A_POLY_VERTEX_INDICES, arrayOf(out.finestFaceVertices), &AttributeValue::setIntArray);
    // The old normals match neither the new vertices nor the new faces, and none are computed
    // here, so they are cleared.
    reset(A_NORMALS);
    reset(A_POLY_NORMAL_INDICES);
    set(A_SMOOTH_GROUPS, arrayOf(groups), &AttributeValue::setIntArray);
    for (int s = 0; s < uvSetCount; ++s)
    {
        if (uvs[s].empty())
            reset(uvAttributes[s]);
        else
            set(uvAttributes[s], arrayOf(uvs[s]), &AttributeValue::setFloat3Array);
    }
    // Old indices would be applied to the new per-corner UVs, so they have to go.
    for (AttributeId id : uvIndexAttributes)
        reset(id);

    // Refined faces carry the same material and object numbers as their polygons, so the name
    // attributes stay untouched when indices are written. Without indices, the names are cleared
    // with them.
    const std::pair<AttributeId, AttributeId> named[] = {{A_POLY_MATERIAL_INDICES, A_MATERIAL_NAMES},
                                                         {A_POLY_OBJECT_INDICES, A_OBJECT_NAMES}};
    const std::vector<int>* values[] = {&materials, &objects};
    const IntArray* inputs[] = {&in.materials, &in.objects};
    for (int i = 0; i < 2; ++i)
    {
        // The input arrays are held by MeshArrays, so their sizes can still be asked after the
        // attributes have been overwritten.
        if ((*inputs[i])->size() > 0 && faces > 0)
            set(named[i].first, arrayOf(*values[i]), &AttributeValue::setIntArray);
        else
        {
            reset(named[i].second);
            reset(named[i].first);
        }
    }
}

// The subdivision attributes of one mesh, read once and already mapped from raw integers, so later
// steps need not handle values out of range. The level is the exception; subdivideWith bounds it.
struct Settings
{
    int level = 0;
    SubdivisionScheme scheme = SubdivisionScheme::catmullClark;
    SubdivisionBoundary vertexBoundary = SubdivisionBoundary::edgeAndCorner;
    SubdivisionBoundary faceVaryingBoundary = SubdivisionBoundary::edgeAndCorner;
    bool propagateCorners = false;
    float sharpness = 0.0f;

    explicit Settings(AttributeContainer& mesh)
    {
        level = mesh.valueById(A_SUBD_LEVEL).getInt();
        vertexBoundary = boundaryOf(mesh.valueById(A_SUBD_BOUND_INTERP).getInt());
        faceVaryingBoundary = boundaryOf(mesh.valueById(A_SUBD_FVR_BOUND_INTERP).getInt());
        propagateCorners = mesh.valueById(A_SUBD_FVR_PROPAGATE_CORNERS).getBool();
        scheme = schemeOf(mesh.valueById(A_SUBD_SCHEME).getInt());
        sharpness = mesh.valueById(A_SUBD_SHARPNESS).getFloat();
    }
};

void subdivideWith(SubdivisionBackend& backend, AttributeContainer& mesh, const Cancelable& owner)
{
    const CancelCheck cancel(owner);
    cancel.now();
    Settings settings(mesh);
    // A level of 0 or less asks for no subdivision, so the mesh stays as it is without a message.
    if (settings.level < 1)
        return;
    if (settings.level > Subdivider::maxLevel)
    {
        Log::error("subdivider: subdivision level %d is above the maximum %d; level %d is used", settings.level,
                   Subdivider::maxLevel, Subdivider::maxLevel);
        // Lowered before the size check, which then judges the level that will really be used.
        settings.level = Subdivider::maxLevel;
    }
    const MeshArrays in(mesh);
    // Both checks come before MeshBuild, whose loops index the arrays without testing their sizes
    // again.
    if (inconsistentArrays(in) || refinementTooLarge(in, settings.level))
        return;
    if (in.uvCount != 0 && settings.scheme != SubdivisionScheme::catmullClark)
    {
        reportWarning("Subdivider: Face-varying not yet supported for Loop/Bilinear. Using Catmull-Clark...");
        // Has to happen before MeshBuild is created, because it copies the scheme and splits
        // polygons into triangles under Loop.
        settings.scheme = SubdivisionScheme::catmullClark;
    }

    MeshBuild build(in, settings.scheme, cancel);
    build.gatherFaceVaryingData();
    build.buildFaces();
    const size_t floating = build.removeFloatingVertices();
    if (floating > 0 && LogFlags::subdivider != 0)
        Log::prefixed(LogFlags::subdividerPrefix, "filtered %lu floating vertices", static_cast<unsigned long>(floating));
    build.applyCreases(settings.sharpness);
    build.reportDisconnectedComponents();
    cancel.now();
    // Reached when every polygon was ignored or the mesh had none; the container keeps its values.
    if (build.input.faceSizes.empty())
    {
        Log::error("failed to initialize GPU data for Opensubdiv");
        return;
    }

    SubdivisionInput& input = build.input;
    input.scheme = settings.scheme;
    input.level = settings.level;
    input.vertexBoundary = settings.vertexBoundary;
    input.faceVaryingBoundary = settings.faceVaryingBoundary;
    input.propagateCorners = settings.propagateCorners;
    // The back end watches the same flag as the checks here, so it can stop between its own steps.
    input.cancelFlag = owner.cancelFlagPointer();
    SubdivisionOutput output;
    const bool refined = backend.refine(input, output);
    // A back end returns false for a cancel as well as for a failure. Looking at the flag first
    // lets a cancel leave silently instead of being logged as an error.
    cancel.now();
    if (!refined || !outputUsable(output, input, build.faceTags.size()))
    {
        Log::error("CUDA runtime error: not able to create the context");
        Log::error("failed to initialize GPU data for Opensubdiv");
        return;
    }
    writeBack(mesh, in, build, output, cancel);
}
// Serves both the direct call and the helper thread. On the thread an exception that escaped would
// end the process, so a cancel is swallowed here and any standard exception becomes a log line.
void subdivideGuarded(SubdivisionBackend& backend, AttributeContainer& mesh, const Cancelable& owner)
{
    try
    {
        subdivideWith(backend, mesh, owner);
    }
    catch (const SubdivisionCanceled&)
    {
    }
    catch (const std::exception& failure)
    {
        Log::error("subdivider: %s; the mesh is not subdivided", failure.what());
    }
}

// A subdivision that may be cancelled runs on a helper thread while the compile waits in short
// steps: a cancel returns within milliseconds although OpenSubdiv's calls cannot stop halfway,
// and the helper, marked abandoned, stops at its next look and drops its work. The helper
// refines a copy of the container that shares its arrays; the caller takes the copy's values
// once it is done. One helper runs at a time: a subdivision waits for an abandoned one to end
// first, so a burst of cancelled compiles cannot pile subdivisions up. A helper still running
// at exit is joined then.
class SubdivisionHelper
{
public:
    static SubdivisionHelper& instance()
    {
        static SubdivisionHelper helper;
        return helper;
    }

    ~SubdivisionHelper()
    {
        // Destroying a std::thread that is still joinable terminates the process, and the helper
        // uses this object's lock until its end.
        if (thread.joinable())
            thread.join();
    }

    void run(const std::shared_ptr<SubdivisionBackend>& backend, AttributeContainer& mesh, const CancelFlag& cancel)
    {
        // Relaxed order is enough because the flag carries no data; the job's results are handed
        // over under the lock.
        auto cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed) != 0; };
        std::unique_lock<std::mutex> hold(lock);
        // The wait ends early when the helper finishes; otherwise the caller wakes each step to
        // look at its own cancel flag and may give up before having started anything.
        while (busy)
            if (!changed.wait_for(hold, waitStep, [this] { return !busy; }) && cancelled())
                return;
        // Joining with the lock held cannot deadlock: busy is cleared under the lock, so once it
        // reads false here the old helper has released the lock and needs it no more.
        if (thread.joinable())
            thread.join();
        if (cancelled())
            return;
        // Shared by caller and helper, so an abandoned job stays alive until the helper drops it,
        // even after this call has returned.
        auto job = std::make_shared<Job>(backend, mesh);
        try
        {
            // The thread captures the job but neither mesh nor cancel, because both belong to the
            // caller and may be gone once the job is abandoned.
            thread = std::thread([this, job] {
                subdivideGuarded(*job->backend, job->work, Cancelable(&job->abandoned));
                // done and busy change together under the lock, so a waiter sees both or neither.
                // Everyone is woken because one caller may wait for its job while others wait for
                // the helper to be free.
                const std::lock_guard<std::mutex> done(lock);
                job->done = true;
                busy = false;
                changed.notify_all();
            });
        }
        catch (const std::system_error&)
        {
            // No helper to be had (the system refused the thread): the subdivision runs here,
            // and no later one waits for a helper that never ran.
            hold.unlock();
            // Works on the caller's container directly and follows the caller's own flag. The lock
            // is released first, so other subdivisions are not held up meanwhile.
            subdivideGuarded(*backend, mesh, Cancelable(&cancel));
            return;
        }
        // Setting this after the start is early enough: the lock has been held throughout, and the
        // helper needs it to clear busy.
        busy = true;
        while (!job->done)
            if (!changed.wait_for(hold, waitStep, [&job] { return job->done; }) && cancelled())
            {
                // busy stays true, so the next subdivision waits until the helper has noticed this
                // and ended.
                job->abandoned = 1;
                return;
            }
        // The ended helper is joined by the next subdivision or at exit: by now that next one,
        // from another compile, may have joined it and started its own.
        if (cancelled())
            return;
        // Only here does the caller's container change, on the caller's thread and with the job
        // complete.
        mesh.assignMatching(job->work);
        mesh.copyDirtyFlags(job->work);
    }

private:
    // Everything the helper touches during a run, owned here rather than borrowed from the caller.
    struct Job
    {
        Job(const std::shared_ptr<SubdivisionBackend>& backend, const AttributeContainer& mesh)
            : backend(backend), work(mesh)
        {
        }
        std::shared_ptr<SubdivisionBackend> backend;
        AttributeContainer work;
        // The helper's own cancel flag. The caller's flag could disappear after run returns, so
        // the helper never reads it.
        CancelFlag abandoned{0};
        // Read and written under the lock, unlike abandoned, which the helper checks without it.
        bool done = false;
    };

    // Bounds how long a cancel goes unnoticed by a waiting caller.
    static constexpr std::chrono::milliseconds waitStep{5};

    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    // True from the start of a helper to the end of its work, abandoned or not; guarded by the
    // lock.
    bool busy = false;
};

// Built while the library loads, so that it is destroyed (and its thread joined) only after the
// library's stop at process exit, which may still be waiting on a subdivision.
const bool subdivisionHelperBuiltAtLoad = (SubdivisionHelper::instance(), true);
} // namespace subdividerDetail

// backend points at what ownBackend holds, so ownBackend has to be initialized first. Members are
// initialized in the order of their declaration, not in the order written here.
Subdivider::Subdivider() : ownBackend(std::make_shared<OpenSubdiv3Backend>()), backend(ownBackend.get()) {}

// Borrows the back end, which must outlive this object. ownBackend stays empty, and that is what
// makes subdivide run on the calling thread.
Subdivider::Subdivider(SubdivisionBackend& backend) : backend(&backend) {}

Subdivider::~Subdivider() = default;

// Without a cancel flag there is nothing to watch while waiting, so the work is then done
// directly, on the container itself and without a copy.
void Subdivider::subdivide(AttributeContainer& mesh)
{
    // A back end the caller lends may not outlive this call, so it never runs abandoned.
    if (ownBackend && cancelFlagPointer())
        subdividerDetail::SubdivisionHelper::instance().run(ownBackend, mesh, *cancelFlagPointer());
    else
        subdividerDetail::subdivideGuarded(*backend, mesh, *this);
}
