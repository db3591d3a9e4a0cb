/*
 * Turns a source triangle into three reordered corners and a byte image of its record, and appends
 * that image to the primitive array and any further UV sets to the UV array. build settles the
 * vertex order, validity and motion first, because the record's form and length depend on them;
 * buildRecord and interleaveMotion then fill the image. write patches in the UV index and appends,
 * either straight from the constructor or later through emit, which uses the record kept in Held.
 */
#include "geometry/primitives/CompiledTriangle.h"

#include <cmath>
#include <cstring>

#include "contract/GeoMath.h"
#include "contract/TriangleRecordLayout.h"
#include "geometry/primitives/TriangleClipper.h"

using namespace geomath;

namespace compiledTriangleDetail
{
float squaredLength(const Float3& a, const Float3& b)
{
    const Float3 d = sub(b, a);
    return dot(d, d);
}

// A NaN in the first vertex's u marks the whole set as absent; the other values are not looked at.
bool isPresent(const Float2* uvSet) { return !std::isnan(uvSet[0].x); }

// Where the record proper starts in the image.
constexpr int triangleRecordStart = 16 * CompiledTriangle::motionFloat4Count;
} // namespace compiledTriangleDetail

using namespace compiledTriangleDetail;
using namespace recordImage;

CompiledTriangle::CompiledTriangle(const SourceTriangle& source)
    : GeoPrimitive(source.materialIndex, source.objectLayerIndex), hasExtraVectors(source.hasExtraVectors)
{
    auto built = std::make_unique<Record>();
    build(source, *built);
    // An invalid triangle keeps no record, which is how emit knows to append nothing.
    if (!invalid)
        held().record = std::move(built);
}

CompiledTriangle::CompiledTriangle(const SourceTriangle& source, RefVector<Float4>& primitives, RefVector<Float2>& uvs)
    : GeoPrimitive(source.materialIndex, source.objectLayerIndex), hasExtraVectors(source.hasExtraVectors)
{
    Record built;
    build(source, built);
    if (!invalid)
        write(built, primitives, uvs);
}

CompiledTriangle::~CompiledTriangle() = default;

CompiledTriangle::Held& CompiledTriangle::held()
{
    if (!spare)
        spare = std::make_unique<Held>();
    return *spare;
}

void CompiledTriangle::build(const SourceTriangle& source, Record& out)
{
    const Float3* p = source.positions;
    const float l01 = squaredLength(p[0], p[1]), l02 = squaredLength(p[0], p[2]), l12 = squaredLength(p[1], p[2]);
    // Vertex 1 comes first if edge 0-2 is strictly longest, vertex 2 if edge 0-1 beats 1-2, else
    // vertex 0. Squared lengths of 25, 25 and 20 for 0-1, 0-2 and 1-2 tie at the top and give
    // vertex 2, opposite 0-1.
    if (l02 > l01 && l02 > l12)
        firstVertex = 1;
    else if (l12 < l01)
        firstVertex = 2;

    // Only the first end x tells whether end positions were given; once they count as given, a
    // non-finite value in any of them makes the triangle invalid.
    bool endsPresent = !std::isnan(source.endPositions[0].x);
    std::array<Float3, 3> ends;
    for (int i = 0; i < 3; ++i)
    {
        positions[i] = p[vertexOrder(i)];
        ends[i] = source.endPositions[vertexOrder(i)];
        if (!isFinite(positions[i]) || (endsPresent && !isFinite(ends[i])))
            invalid = 1;
        if (endsPresent && (ends[i] != positions[i]))
            moving = true;
    }
    // The ends must be stored before interleaveMotion runs, since endPositions() reads through
    // spare, which is null until held() makes it.
    if (moving)
        held().endPositions = ends;
    const Float3 edgeA = sub(positions[1], positions[0]);
    const Float3 edgeB = sub(positions[2], positions[0]);
    const Float3 normal = cross(edgeA, edgeB);
    // Corners that coincide or lie on a line give a zero cross product. Leaving here keeps
    // normalize below from a zero vector, and the area stays 0.
    if (invalid || isZero(normal))
    {
        invalid = 1;
        return;
    }
    triangleArea = 0.5f * length(cross(sub(p[1], p[0]), sub(p[2], p[0])));
    for (int i = 0; i < 3; ++i)
    {
        // The UVs must be in the record before buildRecord, as isShortForm and recordBytes choose
        // the form from them.
        out.uv1[i] = source.uv[vertexOrder(i)];
        out.uv2[i] = source.uv2[vertexOrder(i)];
        out.uv3[i] = source.uv3[vertexOrder(i)];
    }
    buildRecord(source, normalize(normal), out);
    if (moving)
        interleaveMotion(out);
}

void CompiledTriangle::buildRecord(const SourceTriangle& source, const Float3& g, Record& out) const
{
    using namespace triangleRecord;
    const Float2* uv1 = out.uv1;
    uint8_t* image = out.image + triangleRecordStart;
    const Offsets& at = moving ? movingOffsets : staticOffsets;
    const bool shortForm = isShortForm(out);
    // Every byte of the record is written below but the ends of the normals of the short form
    // (in its fourth float4) and what follows the last field in its last float4: those two are
    // cleared first. A moving triangle's leading float4 are written whole by interleaveMotion.
    const int lastFloat4 = float4sFor(recordBytes(out) + (hasExtraVectors ? extraVectorBytes : 0)) - 1;
    // A short record with extra vectors takes 64 + 36 = 100 bytes and so seven float4; clearing
    // the seventh zeroes bytes 100 to 111, which no field fills. The clearing comes before the
    // fields, some of which share these float4s.
    std::memset(image + 48, 0, 16);
    std::memset(image + 16 * lastFloat4, 0, 16);
    putFloat3(image, 0, positions[0]);
    putFloat3(image, 16, sub(positions[1], positions[0]));
    putFloat3(image, 32, sub(positions[2], positions[0]));
    // The mark of the short form shares the word with the material index, so the index has to
    // leave that bit free.
    putInt(image, at.material, int32_t(uint32_t(materialIndex) | (shortForm ? triangleRecord::shortForm : 0u)));
    putInt(image, at.objectLayer, objectLayerIndex);
    Float3 normals[3];
    for (int i = 0; i < 3; ++i)
    {
        const Float3& normal = source.normals[vertexOrder(i)];
        // A moving triangle stores its normals relative to the geometric one: (0, 1, 1) with g =
        // (0, 0, 1) is stored as (0, 1, 0).
        normals[i] = moving ? sub(normal, g) : normal;
    }
    putHalf3s(image, at.normals, normals, 3);
    if (!shortForm)
    {
        const Float2 &ua = uv1[0], &ub = uv1[1], &uc = uv1[2];
        // Twice the signed area in UV space. The tangent is not divided by it, so mirrored UVs
        // reverse its direction. At 0 the UVs give no direction, and the tangent is g crossed with
        // an axis that cannot be parallel to it: y if |g.x| exceeds 0.1, else x.
        const float det = (ua.x - uc.x) * (ub.y - uc.y) - (ua.y - uc.y) * (ub.x - uc.x);
        Float3 tangent;
        if (det != 0.0f)
            tangent = normalize(sub(scale(sub(positions[0], positions[2]), ub.y - uc.y),
                                    scale(sub(positions[1], positions[2]), ua.y - uc.y)));
        else
            tangent = normalize(cross(std::fabs(g.x) > 0.1f ? Float3{0, 1, 0} : Float3{1, 0, 0}, g));
        putHalf3(image, at.tangent, tangent);
        for (int i = 0; i < 3; ++i)
        {
            putFloat(image, at.uvs + 8 * i, uv1[i].x);
            putFloat(image, at.uvs + 4 + 8 * i, uv1[i].y);
        }
        // -1 stands for no further UVs; write replaces it once the position in the UV array is
        // known.
        putInt(image, at.extraUvIndex, -1);
    }
    if (hasExtraVectors)
    {
        const int extras = recordBytes(out);
        for (int i = 0; i < 3; ++i)
        {
            putHalf3(image, extras + 6 * i, source.extraVectorsA[vertexOrder(i)]);
            putHalf3(image, extras + 18 + 6 * i, source.extraVectorsB[vertexOrder(i)]);
        }
    }
}

bool CompiledTriangle::isShortForm(const Record& out) const
{
    if (moving || hasSecondaryUvs(out))
        return false;
    // A NaN coordinate compares unequal to 0 and so keeps the full form.
    for (const Float2& uv : out.uv1)
        if (uv.x != 0.0f || uv.y != 0.0f)
            return false;
    return true;
}

int CompiledTriangle::recordBytes(const Record& out) const
{
    if (moving)
        return triangleRecord::movingBytes;
    return isShortForm(out) ? triangleRecord::staticShortBytes : triangleRecord::staticFullBytes;
}

void CompiledTriangle::interleaveMotion(Record& out) const
{
    // The 20 floats cover 80 bytes: the two leading float4 and the first three of the record
    // proper. They replace the corner and edges that buildRecord put there, so this has to run
    // after it.
    const Float3 a = positions[0], edgeA = sub(positions[1], positions[0]), edgeB = sub(positions[2], positions[0]);
    const std::array<Float3, 3>& end = endPositions();
    const Float3 ea = end[0], endEdgeA = sub(end[1], end[0]), endEdgeB = sub(end[2], end[0]);
    // Each pair of floats: a value at shutter open, then the same value at shutter close.
    const float words[20] = {a.x,       a.y,       ea.x,       ea.y,       a.z,       edgeA.x,    ea.z,
                             endEdgeA.x, edgeA.y,  edgeA.z,    endEdgeA.y, endEdgeA.z, edgeB.x,   edgeB.y,
                             endEdgeB.x, endEdgeB.y, edgeB.z,  0.0f,       endEdgeB.z, 0.0f};
    for (int i = 0; i < 20; ++i)
        putFloat(out.image, 4 * i, words[i]);
}

void CompiledTriangle::bounds(Aabb& box) const
{
    box = Aabb();
    for (int i = 0; i < 3; ++i)
    {
        box.grow(positions[i]);
        if (moving)
            box.grow(endPositions()[i]);
    }
}

void CompiledTriangle::clippedSplit(const Aabb& clip, int axis, Aabb& below, Aabb& above, float position) const
{
    // The clipper takes three fixed corners, so a moving triangle goes the general way of the base
    // class.
    if (moving)
        GeoPrimitive::clippedSplit(clip, axis, below, above, position);
    else
        TriangleClipper(positions).clip(clip, axis, position, below, above);
}

void CompiledTriangle::split(int axis, Aabb& below, Aabb& above, float position) const
{
    // Edges 0 to 2 join the corners at shutter open, 3 to 5 those at close, and 6 to 8 are the
    // path of each corner between them; a static triangle uses the first three.
    static const int edges[9][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}};
    if (!moving)
    {
        splitPointsAndSegments(positions, 3, edges, 3, axis, position, below, above);
        return;
    }
    const std::array<Float3, 3>& end = endPositions();
    const Float3 points[6] = {positions[0], positions[1], positions[2], end[0], end[1], end[2]};
    splitPointsAndSegments(points, 6, edges, 9, axis, position, below, above);
}

bool CompiledTriangle::hasSecondaryUvs(const Record& out)
{
    return isPresent(out.uv2) || isPresent(out.uv3);
}

void CompiledTriangle::emit(RefVector<Float4>& primitives, RefVector<Float2>& uvs)
{
    if (!spare || !spare->record)
        return;
    write(*spare->record, primitives, uvs);
    // bounds and split still need a moving triangle's end positions after emission, so only its
    // record goes; a static one gives up all of Held.
    if (moving)
        spare->record.reset();
    else
        spare.reset();
}

void CompiledTriangle::write(Record& out, RefVector<Float4>& primitives, RefVector<Float2>& uvs)
{
    const triangleRecord::Offsets& at = moving ? triangleRecord::movingOffsets : triangleRecord::staticOffsets;
    // The index is the UV array's size before this triangle's sets are added, and must be in the
    // image before it is copied out.
    if (hasSecondaryUvs(out))
        putInt(out.image + triangleRecordStart, at.extraUvIndex, int32_t(uvs.size()));
    const int recordFloat4s =
        triangleRecord::float4sFor(recordBytes(out) + (hasExtraVectors ? triangleRecord::extraVectorBytes : 0));
    if (moving)
        appendImage(primitives, out.image, motionFloat4Count);
    // Taken after the motion float4s, so that index names the record proper: behind one earlier
    // float4 a moving triangle gets 1 + 2 = 3.
    index = int32_t(primitives.size());
    appendImage(primitives, out.image + triangleRecordStart, recordFloat4s);
    if (hasSecondaryUvs(out))
        appendSecondaryUvs(out, uvs);
}

void CompiledTriangle::appendSecondaryUvs(const Record& out, RefVector<Float2>& uvs)
{
    const Float2* uv1 = out.uv1;
    const Float2* sets[2] = {out.uv2, out.uv3};
    // An absent set is filled with zeros, so the block is ten Float2 long whichever sets exist:
    // three and three UVs, then two and two derivatives.
    for (const Float2* set : sets)
        for (int i = 0; i < 3; ++i)
            uvs.push_back(isPresent(set) ? set[i] : Float2{0.0f, 0.0f});

    const float du1 = uv1[1].x - uv1[0].x, dv1 = uv1[1].y - uv1[0].y;
    const float du2 = uv1[2].x - uv1[0].x, dv2 = uv1[2].y - uv1[0].y;
    const float determinant = du1 * dv2 - dv1 * du2;
    for (const Float2* set : sets)
    {
        // Without UV set 1 parameterisation there is no derivative: zeros, not infinities.
        if (!isPresent(set) || determinant == 0.0f)
        {
            uvs.push_back({0.0f, 0.0f});
            uvs.push_back({0.0f, 0.0f});
            continue;
        }
        const float inv = 1.0f / determinant;
        const Float2 s1 = {set[1].x - set[0].x, set[1].y - set[0].y};
        const Float2 s2 = {set[2].x - set[0].x, set[2].y - set[0].y};
        // Solves for the set's change along u and then along v of UV set 1. If set 1 is (0, 0),
        // (1, 0), (0, 1), the determinant is 1 and the results are s1 and s2 themselves.
        uvs.push_back({inv * (dv2 * s1.x - dv1 * s2.x), inv * (dv2 * s1.y - dv1 * s2.y)});
        uvs.push_back({inv * (du1 * s2.x - du2 * s1.x), inv * (du1 * s2.y - du2 * s1.y)});
    }
}
