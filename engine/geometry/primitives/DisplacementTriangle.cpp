/*
 * Turns one source triangle with a height map into a prism shell and a 272-byte kernel record, all
 * during construction. build maps the UVs, gets a height range from heightRange, places the six
 * shell vertices, then has writeFaces and writeFrame fill the byte image; a step that fails sets
 * invalid and leaves the rest undone. Afterwards bounds, split and area answer from the shell, and
 * emit appends the image to the primitive array. makeTrianglePrimitive picks between this type and
 * a flat triangle through isDisplaced.
 */
#include "geometry/primitives/DisplacementTriangle.h"

#include <algorithm>
#include <cmath>

#include "contract/GeoMath.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/primitives/DisplacementDataCache.h"
#include "nodes/FloatConversion.h"
#include "shaders/DisplacementMaterialData.h"

using namespace geomath;
using namespace recordImage;

namespace displacementTriangleDetail
{
// Wraps a coordinate into one texture period. floor rounds down for negatives too, so -0.25 gives
// 0.75.
float fraction(float t) { return t - std::floor(t); }

// The (minimum, maximum) heights of the pyramid texel under the texture point centre, at the
// pyramid level whose texels match the triangle's extent r2 (squared) in the texture.
std::pair<uint16_t, uint16_t> heightRange(const uint16_t* block, int32_t levelOfDetail, const Float2& centre, float r2)
{
    // A level-0 block is one height and no pyramid.
    if (levelOfDetail == 0)
        return {block[0], block[0]};
    // The finest level has 2^(levelOfDetail - 1) texels a side: detail level 3 has levels 0 to 2,
    // the last with 4 x 4 texels.
    int32_t level = levelOfDetail - 1;
    // With r the root of r2, the exponent is -log2(r), so between the clamps this is the finest
    // level whose texels are at least r wide. r2 = 5/9 gives 0.42 and level 0; r2 = 0.0056 gives
    // 3.7, cut to 3 and then to the finest level there is. A zero r2, from coinciding UVs, has no
    // logarithm and keeps the finest level.
    if (r2 > 0.0f)
        level = std::min(level, std::max(0, truncateToInt(-0.5 * std::log(double(r2)) / std::log(2.0))));
    const int32_t side = 1 << level;
    // A fraction just below 1 can round up to 1: the last texel is the one meant.
    const int32_t x = std::clamp(truncateToInt(fraction(centre.x) * float(side)), 0, side - 1);
    const int32_t y = std::clamp(truncateToInt(fraction(centre.y) * float(side)), 0, side - 1);
    // Heights lie as (minimum, maximum) pairs, row by row within a level. pyramidLength counts
    // single values, hence the halving here and the doubling below.
    const size_t pair = DisplacementDataCache::pyramidLength(level) / 2 + size_t(y) * size_t(side) + size_t(x);
    return {block[2 * pair], block[2 * pair + 1]};
}
} // namespace displacementTriangleDetail

using namespace displacementTriangleDetail;

DisplacementTriangle::DisplacementTriangle(const SourceTriangle& source, const DisplacementDataCache& cache)
    : GeoPrimitive(source.materialIndex, source.objectLayerIndex)
{
    // Neither the source nor the height block is kept: build copies what it needs into image and
    // shellVertices.
    build(source, *source.displacement, cache.find(*source.displacement));
}

void DisplacementTriangle::build(const SourceTriangle& source, const DisplacementMaterialData& material,
                                 const uint16_t* block)
{
    const Float3* p = source.positions;
    const Float3* normals = source.normals;
    const float h = material.amount;
    if (!block || isZero(cross(sub(p[1], p[0]), sub(p[2], p[0]))))
    {
        invalid = true;
        return;
    }
    // Two rows of three: u' = m[0] * u + m[1] * v + m[2], and v' likewise from m[3] to m[5].
    const float* m = material.uvTransform;
    Float2 mapped[3];
    Float2 centre{0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        const Float2& uv = source.uv[i];
        mapped[i] = {m[0] * uv.x + m[1] * uv.y + m[2], m[3] * uv.x + m[4] * uv.y + m[5]};
        centre.x += mapped[i].x / 3.0f;
        centre.y += mapped[i].y / 3.0f;
    }
    // Largest squared distance from the centroid to a corner. UVs (0,0), (1,0), (0,1) have the
    // centroid (1/3, 1/3) and r2 = 4/9 + 1/9 = 5/9.
    float r2 = 0.0f;
    for (const Float2& uv : mapped)
        r2 = std::max(r2, (uv.x - centre.x) * (uv.x - centre.x) + (uv.y - centre.y) * (uv.y - centre.y));

    const auto range = heightRange(block, material.levelOfDetail, centre, r2);
    // The shift is a distance along the normal, while shell heights are fractions of the amount,
    // so it is divided by h. A zero amount makes k infinite or NaN; tip then equals p[i] and the
    // vertices come out NaN, which the check below turns into invalid.
    const float k = material.shift / h;
    // The 0.01 margin gives the shell thickness even where the range is a single height: 0.5
    // becomes 0.49 to 0.51. The clamp to 0..1 comes before the shift is added, so a shifted shell
    // may lie outside 0..1.
    const float minH = std::max(0.0f, float(range.first) / 65536.0f - 0.01f) + k;
    const float maxH = std::min(1.0f, float(range.second) / 65536.0f + 0.01f) + k;
    for (int i = 0; i < 3; ++i)
    {
        const Float3 tip = add(p[i], scale(normals[i], h));
        shellVertices[i] = add(scale(p[i], 1.0f - minH), scale(tip, minH));
        shellVertices[3 + i] = add(scale(p[i], 1.0f - maxH), scale(tip, maxH));
    }
    for (const Float3& vertex : shellVertices)
        if (hasNaN(vertex))
        {
            invalid = true;
            return;
        }
    // Zero when the transformed UVs are collinear. writeFrame divides by it, so the test below has
    // to come before that call.
    const float det = (mapped[1].y - mapped[0].y) * (mapped[2].x - mapped[0].x)
                      - (mapped[1].x - mapped[0].x) * (mapped[2].y - mapped[0].y);
    if (!writeFaces() || det == 0.0f || !writeFrame(source, material, mapped, det))
    {
        invalid = true;
        return;
    }
    // The middle of the shell's height range and a quarter of its extent. Byte 264, between these
    // and k, is filled by writeFrame.
    putFloat(image, 256, (minH + maxH) / 2.0f);
    putFloat(image, 260, (maxH - minH) / 4.0f);
    putFloat(image, 268, k);
}

// Writes five planes, bottom, top and three sides, as a unit normal and a plane value in 16 bytes
// each, and sums the shell's area. Fails on a face without area, which has no normal.
bool DisplacementTriangle::writeFaces()
{
    const Float3* b = shellVertices;
    const Float3* u = shellVertices + 3;
    // The triangles use two edges, the side quads their two diagonals, which gives one normal even
    // when the four corners are not in one plane. The operand order makes the normals point out of
    // the shell.
    const Float3 faces[5] = {
        cross(sub(b[2], b[0]), sub(b[1], b[0])), cross(sub(u[1], u[0]), sub(u[2], u[1])),
        cross(sub(u[1], b[0]), sub(u[0], b[1])), cross(sub(u[2], b[1]), sub(u[1], b[2])),
        cross(sub(u[0], b[2]), sub(u[2], b[0])),
    };
    float lengths = 0.0f;
    for (int f = 0; f < 5; ++f)
    {
        const float faceLength = length(faces[f]);
        if (faceLength == 0.0f)
            return false;
        lengths += faceLength;
        const Float3 normal = scale(faces[f], 1.0f / faceLength);
        // The largest projection over the six vertices, not that of one corner, keeps the whole
        // shell behind the plane even when a side is twisted.
        float planeValue = -1e30f;
        for (const Float3& vertex : shellVertices)
            planeValue = std::max(planeValue, dot(normal, vertex));
        putFloat3(image, 16 * f, normal);
        putFloat(image, 16 * f + 12, planeValue);
    }
    // Two triangle edges have a cross product of twice the triangle's area, and a flat quad's
    // diagonals one of twice the quad's area, so one factor of 0.5 fits both.
    shellArea = 0.5f * lengths;
    return true;
}

bool DisplacementTriangle::writeFrame(const SourceTriangle& source, const DisplacementMaterialData& material,
                                      const Float2* mapped, float det)
{
    const Float3* p = source.positions;
    const float h = material.amount;
    const Float3 hn[3] = {scale(source.normals[0], h), scale(source.normals[1], h), scale(source.normals[2], h)};
    const Float3 e1 = sub(p[1], p[0]), e2 = sub(p[2], p[0]);
    const float d = dot(cross(e1, e2), hn[0]);
    // A normal in the triangle's plane leaves no frame to map into.
    if (d == 0.0f)
        return false;
    // Rows of the inverse of the matrix with columns e1, e2, hn[0]. With the translation they send
    // p[0] to the origin, p[1] to (1, 0, 0), p[2] to (0, 1, 0) and the first tip to (0, 0, 1).
    const Float3 rows[3] = {scale(cross(e2, hn[0]), 1.0f / d), scale(cross(hn[0], e1), 1.0f / d),
                            scale(cross(e1, e2), 1.0f / d)};
    float translation[3];
    for (int r = 0; r < 3; ++r)
    {
        translation[r] = -dot(rows[r], p[0]);
        putFloat3(image, 112 + 16 * r, rows[r]);
        putFloat(image, 124 + 16 * r, translation[r]);
    }
    auto map = [&](const Float3& x) {
        return Float3{dot(rows[0], x) + translation[0], dot(rows[1], x) + translation[1], dot(rows[2], x) + translation[2]};
    };
    const Float3 tip1 = map(add(p[1], hn[1])), tip2 = map(add(p[2], hn[2]));
    // How far the other two tips miss (1, 0, 1) and (0, 1, 1), where they would land if the three
    // normals were equal. The six offsets are then zero.
    const float a1 = tip1.x - 1.0f, b1 = tip1.y, c1 = tip1.z - 1.0f;
    const float a2 = tip2.x, b2 = tip2.y - 1.0f, c2 = tip2.z - 1.0f;

    const float du1 = mapped[1].x - mapped[0].x, du2 = mapped[2].x - mapped[0].x;
    const float dv1 = mapped[1].y - mapped[0].y, dv2 = mapped[2].y - mapped[0].y;
    // x and y below are the steps in space for one texel along u and v, as 2^-levelOfDetail is the
    // texel width in the texture.
    const float q = std::ldexp(1.0f, -material.levelOfDetail) / det;
    // Edges of the surface at half height, between the base triangle and the tips, so that normals
    // that spread or converge count in the texel size.
    const Float3 m1 = add(e1, scale(sub(hn[1], hn[0]), 0.5f)), m2 = add(e2, scale(sub(hn[2], hn[0]), 0.5f));
    const Float3 x = scale(sub(scale(m2, dv1), scale(m1, dv2)), q);
    const Float3 y = scale(sub(scale(m1, du2), scale(m2, du1)), q);
    const float texelSize = std::sqrt(dot(x, x) + dot(y, y));

    const float words[] = {mapped[0].x, du1, du2, 0.0f};
    for (int i = 0; i < 4; ++i)
        putFloat(image, 80 + 4 * i, words[i]);
    putFloat(image, 96, mapped[0].y);
    putFloat(image, 100, dv1);
    putFloat(image, 104, dv2);
    putInt(image, 108, material.levelOfDetail);
    const float shape[] = {b1 * c2 - b2 * c1, a2 * c1 - c2 * a1, b1 * a2 - a1 * b2, -a1 - b2,
                           -c1,               -c2,               a1 + b2,           texelSize,
                           a1,                b1,                a2,                b2,
                           c1,                c2};
    for (int i = 0; i < 14; ++i)
        putFloat(image, 160 + 4 * i, shape[i]);
    putInt(image, 216, materialIndex);
    putInt(image, 220, objectLayerIndex);
    // The untransformed UVs as a base and two differences per coordinate; the transformed ones
    // went to bytes 80 to 107.
    const Float2* uv = source.uv;
    const float raw[] = {uv[0].x, uv[1].x - uv[0].x, uv[2].x - uv[0].x, 0.0f,
                         uv[0].y, uv[1].y - uv[0].y, uv[2].y - uv[0].y, 0.0f};
    for (int i = 0; i < 8; ++i)
        putFloat(image, 224 + 4 * i, raw[i]);
    putFloat(image, 264, b1 * a2 - a1 * b2);
    return true;
}

void DisplacementTriangle::bounds(Aabb& box) const
{
    box = Aabb();
    for (const Float3& vertex : shellVertices)
        box.grow(vertex);
}

void DisplacementTriangle::split(int axis, Aabb& below, Aabb& above, float position) const
{
    // Three bottom edges, three top edges, then the side edges that join bottom vertex i to top
    // vertex 3 + i.
    static const int edges[9][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}};
    splitPointsAndSegments(shellVertices, 6, edges, 9, axis, position, below, above);
}

void DisplacementTriangle::emit(RefVector<Float4>& primitives, RefVector<Float2>&)
{
    // Taken before the append, so it names the record's first Float4.
    index = int32_t(primitives.size());
    appendImage(primitives, image, recordFloat4Count);
}

bool isDisplaced(const SourceTriangle& source, const DisplacementDataCache* cache)
{
    // The order matters: the null tests come before the dereferences, and the cache is searched
    // last.
    return source.displacement && source.displacement->enabled && cache && cache->find(*source.displacement);
}

// The choice looks at the material and the cache, not at the shape: a displaced triangle with
// collinear UVs does not fall back to flat but comes back with isInvalid() true.
std::unique_ptr<GeoPrimitive> makeTrianglePrimitive(const SourceTriangle& source, const DisplacementDataCache* cache)
{
    if (isDisplaced(source, cache))
        return std::make_unique<DisplacementTriangle>(source, *cache);
    return std::make_unique<CompiledTriangle>(source);
}
