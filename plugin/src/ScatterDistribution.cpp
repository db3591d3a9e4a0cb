// The scatter object's placement on its surface: polygon records, point normals, the filters
// (surface angle, vertex map weight, density shader, spacing), the clone kind and the
// transform of each instance.
#include <algorithm>
#include <cmath>

#include "PluginTagIds.h"
#include "core/HostParameters.h"
#include "export/meshdata.h"
#include "pluginScatterObject.h"

namespace {

// Kind indexes spread the random or density value over the kinds.
constexpr Float kKindSpread = 0.999;

// A triangle repeats its third corner as d, so checking all four indexes serves triangles and
// quads alike.
bool cornersInside(const CPolygon& p, Int32 pointCount)
{
    for (Int32 k : {p.a, p.b, p.c, p.d})
        if (k < 0 || k >= pointCount)
            return false;
    return true;
}

// The angle between a normal and the world's up axis, in single precision as the host's
// placement takes it; a rounding above 1 in the cosine is still straight up.
Float angleToUp(Float cosine)
{
    return Float(std::acos(std::clamp(float(cosine), -1.0f, 1.0f)));
}

bool withinAngles(Float angle, Float minimum, Float maximum)
{
    // Both limits are inclusive, and the angles are in radians as angleToUp returns them.
    return !(angle < minimum || angle > maximum);
}

Float average(const Vector64& c)
{
    return (c.x + c.y + c.z) / 3.0;
}

// b1, b2 from the sample, folded into the triangle, and b3.
void barycentric(const Vector64& sample, Float (&b)[3])
{
    b[0] = sample.x;
    b[1] = sample.y;
    // The sample covers a square; its far half is mirrored back into the triangle. For example
    // (0.7, 0.6) sums to 1.3 and becomes 0.3 and 0.4, leaving 0.3 for the third weight. The three
    // always add up to 1.
    if (b[0] + b[1] >= 1.0)
    {
        b[0] = 1.0 - b[0];
        b[1] = 1.0 - b[1];
    }
    b[2] = 1.0 - b[0] - b[1];
}

template <typename T>
T interpolate(const T (&values)[3], const Float (&b)[3])
{
    return values[0] * b[0] + values[1] * b[1] + values[2] * b[2];
}

Vector64 cornerOf(const UVWStruct& uvw, Int32 corner)
{
    switch (corner)
    {
    case 0: return uvw.a;
    case 1: return uvw.b;
    case 2: return uvw.c;
    default: return uvw.d;
    }
}

} // namespace

Float CPoly::calcArea()
{
    // Everything is cleared first, so a record with a bad index or bad corners ends with area 0.
    // Its capacity is then 0 too, and placeRandomly never picks it.
    area = firstArea = secondArea = normalY = 0.0;
    normal = Vector64();
    if (object == nullptr || index < 0 || index >= object->GetPolygonCount())
        return 0.0;
    const CPolygon& p = object->GetPolygonR()[index];
    const Vector64* points = object->GetPointR();
    if (!cornersInside(p, object->GetPointCount()))
        return 0.0;
    const Vector64 &a = points[p.a], &b = points[p.b], &c = points[p.c], &d = points[p.d];
    normal = CalcFaceNormal(points, p);
    normalY = Dot(normal, Vector64(0.0, 1.0, 0.0));
    // A quad is split along its a-c diagonal into a, b, c and a, c, d. addStrandToPoly uses the
    // same split, and the two areas kept here decide how often each half is chosen. A 100 by 100
    // square gives 5000 for each half.
    firstArea = Cross(b - a, c - b).GetLength() / 2.0;
    secondArea = p.IsTriangle() ? 0.0 : Cross(d - c, a - d).GetLength() / 2.0;
    area = firstArea + secondArea;
    return area;
}

Bool CPoly::findPos(const Vector64& pos, Float distance) const
{
    // The comparison is strict, so a position exactly at the distance is still allowed.
    for (const Vector64& q : positions)
        if ((pos - q).GetLength() < distance)
            return true;
    return false;
}

// Gathers the polygons around each corner from the point table, which must already be built for
// these same polygons. The result includes the polygon itself and is appended, so records must
// come in with empty lists; placeRandomly clears them before a rebuild.
void buildNeighbourLists(const CPolygon* polygons, Int32 polygonCount, Neighbor& pointTable, std::vector<CPoly>& records)
{
    std::vector<Int32> found;
    for (Int32 i = 0; i < polygonCount && size_t(i) < records.size(); ++i)
    {
        found.clear();
        const CPolygon& p = polygons[i];
        for (Int32 corner : {p.a, p.b, p.c, p.d})
        {
            Int32* at = nullptr;
            Int32 count = 0;
            pointTable.GetPointPolys(corner, &at, &count);
            found.insert(found.end(), at, at + count);
        }
        // A polygon that shares an edge is found from two corners, and a triangle's repeated
        // corner finds its polygons twice; sorting brings the copies together so that unique can
        // drop them.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        std::vector<Int32>& out = records[size_t(i)].neighbours;
        out.insert(out.end(), found.begin(), found.end());
    }
}

void buildNeighbourListsAllPairs(const CPolygon* polygons, Int32 polygonCount, std::vector<CPoly>& records)
{
    for (Int32 i = 0; i < polygonCount && size_t(i) < records.size(); ++i)
    {
        const CPolygon& p = polygons[i];
        for (Int32 j = 0; j < polygonCount; ++j)
        {
            // Sharing a single corner is enough, and each polygon matches itself, as in the table
            // version. No point table is needed, but the work grows with the square of the count:
            // 1000 polygons take a million comparisons.
            const CPolygon& q = polygons[j];
            if (q.Find(p.a) >= 0 || q.Find(p.b) >= 0 || q.Find(p.c) >= 0 || q.Find(p.d) >= 0)
                records[size_t(i)].neighbours.push_back(j);
        }
    }
}

myUVWTexMap* InstancerObject::initTexture(BaseObject* op, Int32)
{
    if (op == nullptr || polygonSource_ == nullptr || surface_ == nullptr)
        return nullptr;
    BaseShader* shaders[4] = {};
    bool any = false;
    // The order of these links must match the samplers array below, because both are walked with
    // the same index.
    const Int32 links[4] = {SCATTER_DENSITY_SHADER, SCATTER_OFFSET_SHADER, SCATTER_SCALE_SHADER, SCATTER_ROTATION_SHADER};
    for (size_t k = 0; k < 4; ++k)
    {
        shaders[k] = static_cast<BaseShader*>(getParameterLink(*op, links[k], Xbase));
        any = any || shaders[k] != nullptr;
    }
    if (!any)
        return nullptr;
    const Matrix64 g = surface_->GetMg();
    TextureTag* tag = static_cast<TextureTag*>(surface_->GetTag(Ttexture));
    TextureTag* temporary = nullptr;
    // A surface without a texture tag gets a short-lived one with UVW projection, so that the map
    // can be set up in the same way.
    if (tag == nullptr && (temporary = TextureTag::Alloc()) != nullptr)
    {
        temporary->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
        tag = temporary;
    }
    auto* map = new (std::nothrow) myUVWTexMap(tag, g);
    if (map == nullptr)
    {
        BaseTag::Free(temporary);
        return nullptr;
    }
    if (tag != nullptr)
    {
        const BaseContainer* bc = tag->GetDataInstance();
        uvTiling_ = Vector64(bc->GetFloat(TEXTURETAG_TILESX, 1.0), bc->GetFloat(TEXTURETAG_TILESY, 1.0), 1.0);
        uvOffset_ = Vector64(bc->GetFloat(TEXTURETAG_OFFSETX, 0.0), bc->GetFloat(TEXTURETAG_OFFSETY, 0.0), 0.0);
        // Kept here: the temporary tag goes before the map is used.
        uvTile_ = bc->GetBool(TEXTURETAG_TILE, true);
    }
    map->init(polygonSource_, g, nullptr);
    BaseTag::Free(temporary);
    // Samplers are prepared only when the map found UVs. Without them uvOfPoint and uvOfPolygon
    // return false and no shader is sampled.
    if (map->uvwTag() != nullptr)
    {
        CShader* samplers[4] = {&densityShader_, &offsetShader_, &scaleShader_, &rotationShader_};
        for (size_t k = 0; k < 4; ++k)
            if (shaders[k] != nullptr)
                samplers[k]->init(op, shaders[k]);
    }
    return map;
}

void InstancerObject::calcPolygons(Int32 count, Bool rebuildNormals, Bool buildLists)
{
    totalArea_ = 0.0;
    if (polygonSource_ == nullptr)
        return;
    const Int32 p = polygonSource_->GetPolygonCount();
    const Int32 n = polygonSource_->GetPointCount();
    // Resizing keeps existing records with their neighbour lists, which is why callers clear the
    // vector when those lists are out of date.
    polygons_.resize(size_t(p));
    for (Int32 i = 0; i < p; ++i)
    {
        CPoly& rec = polygons_[size_t(i)];
        rec.index = i;
        rec.object = polygonSource_;
        totalArea_ += rec.calcArea();
        Float unused = 0.0;
        // Moves the second generator on by one draw per polygon. placeRandomly later takes its
        // choice of quad half from the same generator, so leaving this out would change existing
        // layouts.
        generatorB_->GetNext(&unused, &unused);
    }
    for (CPoly& rec : polygons_)
    {
        // Needs the finished total, hence the second loop. With a count of 100, a polygon of area
        // 25 out of 200 gets a capacity of 12.5; as placeRandomly tests used < capacity, that
        // allows 13 tries.
        rec.capacity = totalArea_ > 0.0 ? Float(count) * rec.area / totalArea_ : 0.0;
        rec.used = 0.0;
    }
    if (rebuildNormals)
    {
        if (!neighbours_.Init(n, polygonSource_->GetPolygonR(), p, nullptr))
        {
            // Without normals pointNormal returns a zero vector for every point.
            pointNormals_.clear();
            return;
        }
        pointNormals_.assign(size_t(n), Vector64());
        for (Int32 i = 0; i < n; ++i)
        {
            Int32* at = nullptr;
            Int32 adjacent = 0;
            neighbours_.GetPointPolys(i, &at, &adjacent);
            Vector64 sum;
            for (Int32 k = 0; k < adjacent; ++k)
                sum += polygons_[size_t(at[k])].normal;
            // A plain average of the face normals, not weighted by area and not brought back to
            // length 1: (0, 1, 0) and (1, 0, 0) give (0.5, 0.5, 0). A point without polygons keeps
            // the zero vector.
            if (adjacent > 0)
                pointNormals_[size_t(i)] = sum / Float(adjacent);
        }
        preparedSurface_ = surface_;
    }
    // Spacing is measured against the current run only, so positions from the run before must go.
    for (CPoly& rec : polygons_)
        rec.positions.clear();
    if (buildLists)
        buildNeighbourLists(polygonSource_->GetPolygonR(), p, neighbours_, polygons_);
}

Vector64 InstancerObject::pointNormal(Int32 point) const
{
    return point >= 0 && size_t(point) < pointNormals_.size() ? pointNormals_[size_t(point)] : Vector64();
}

Bool InstancerObject::weightOf(Int32 point, Float& w) const
{
    // Without a vertex map every point is accepted and w stays untouched; callers check weights_
    // before they rely on w.
    if (weights_ == nullptr)
        return true;
    // A vertex map shorter than the points has no weight for the rest: they are rejected.
    if (point < 0 || point >= weightCount_)
        return false;
    w = weights_[point];
    return true;
}

void InstancerObject::setKind(Int32 slot, Float computed)
{
    // A density outside 0 to 1 gives an index outside the kinds: it goes to the nearest kind.
    const Float last = Float(kindCount_ - 1);
    // With 4 kinds a density of 1 gives 4 * 0.999 = 3.996 and so kind 3, and 0.6 gives 2.3976 and
    // so kind 2. NaN is caught first because clamp would pass it on to the integer cast. At least
    // one kind is required, or the upper limit would lie below 0.
    const Float clamped = std::isnan(computed) ? 0.0 : std::clamp(std::trunc(computed), 0.0, last);
    placeKind(slot, Int32(clamped));
}

void InstancerObject::placeKind(Int32 slot, Int32 kind)
{
    if (slot >= 0 && size_t(slot) < kindIndex_.size())
        kindIndex_[size_t(slot)] = UChar(kind % 256);
}

Vector64 InstancerObject::tiled(Vector64 uv) const
{
    if (!uvTile_)
        return uv;
    for (Float* c : {&uv.x, &uv.y})
    {
        // Wraps u and v into one tile: 2.25 becomes 0.25 and -0.25 becomes 0.75. Zero takes the
        // second branch and becomes 1.
        const Float f = std::fmod(*c, 1.0);
        *c = *c > 0.0 ? f : 1.0 - std::fabs(f);
    }
    return uv;
}

Bool InstancerObject::uvOfPoint(Int32 point, Vector64& uv)
{
    const UVWTag* tag = uvMap_ != nullptr ? uvMap_->uvwTag() : nullptr;
    ConstUVWHandle data = tag != nullptr ? tag->GetDataAddressR() : nullptr;
    if (data == nullptr || polygonSource_ == nullptr)
        return false;
    Int32* at = nullptr;
    Int32 adjacent = 0;
    // Relies on the point table that calcPolygons builds. On a UV seam a point has several
    // coordinates, and the one from its first listed polygon is used.
    neighbours_.GetPointPolys(point, &at, &adjacent);
    // A point without polygons, or a polygon beyond the UVW tag's data, has no UV.
    if (adjacent == 0 || at[0] < 0 || at[0] >= tag->GetDataCount() || at[0] >= polygonSource_->GetPolygonCount())
        return false;
    const CPolygon& p = polygonSource_->GetPolygonR()[at[0]];
    const Int32 corner = p.Find(point);
    if (corner < 0)
        return false;
    UVWStruct uvw;
    UVWTag::Get(data, at[0], uvw);
    const Vector64 c = cornerOf(uvw, corner);
    uv = tiled(Vector64(uvTiling_.x * (c.x - uvOffset_.x), uvTiling_.y * (c.y - uvOffset_.y), uvTiling_.z * (c.z - uvOffset_.z)));
    return true;
}

Bool InstancerObject::uvOfPolygon(Int32 polygon, const Int32 (&corners)[3], const Float (&b)[3], Vector64& uv) const
{
    const UVWTag* tag = uvMap_ != nullptr ? uvMap_->uvwTag() : nullptr;
    ConstUVWHandle data = tag != nullptr ? tag->GetDataAddressR() : nullptr;
    if (data == nullptr || polygon < 0 || polygon >= tag->GetDataCount())
        return false;
    UVWStruct uvw;
    UVWTag::Get(data, polygon, uvw);
    Vector64 c[3];
    for (size_t k = 0; k < 3; ++k)
    {
        const Vector64 raw = cornerOf(uvw, corners[k]);
        c[k] = Vector64(uvTiling_.x * (raw.x - uvOffset_.x), uvTiling_.y * (raw.y - uvOffset_.y), uvTiling_.z * (raw.z - uvOffset_.z));
    }
    // Wrapping comes after the interpolation. Halfway between corners at 0.75 and 1.25 lies 1.0,
    // which wraps to 0; wrapping the corners first would average 0.75 and 0.25 to 0.5, in the
    // middle of the image.
    uv = tiled(interpolate(c, b));
    return true;
}

Bool InstancerObject::sampleShaders(const Vector64& uv, Float& density, Vector64& pos, const Vector64& dir, Vector64& scale, Float& angle, Int32 slot)
{
    if (densityShader_.holdsCopy())
    {
        density = average(densityShader_.sample(uv.x, uv.y));
        // Density replaces the kind already in the slot, even if the limits below then refuse the
        // sample; a refused slot is reused or dropped by the caller.
        setKind(slot, Float(kindCount_) * kKindSpread * density);
        if (density < s_.densityMin || density > s_.densityMax)
            return false;
    }
    // The offset is applied once on either path, and callers add it themselves only when there is
    // no UV to sample.
    if (offsetShader_.holdsCopy())
        pos += dir * (average(offsetShader_.sample(uv.x, uv.y)) * s_.offset.y);
    else
        pos += dir * s_.offset.y;
    if (scaleShader_.holdsCopy())
    {
        const Vector64 f = scaleShader_.sample(uv.x, uv.y);
        scale = Vector64(scale.x * f.x, scale.y * f.y, scale.z * f.z);
    }
    // Only the first channel scales the angle, while density and offset use the mean of all three.
    if (rotationShader_.holdsCopy())
        angle *= rotationShader_.sample(uv.x, uv.y).x;
    return true;
}

Matrix64 InstancerObject::instanceMatrix(const Vector64& pos, const Vector64& dir, Float angle, const Vector64& hpb, const Vector64& scale) const
{
    const Matrix64 g = surface_ != nullptr ? surface_->GetMg() : Matrix64();
    // Read from the right: scale, tilt to the direction, turn about it, then the surface's own
    // matrix. The position is set afterwards so that the rotations cannot move it.
    Matrix64 m = g * RotAxisToMatrix(dir, angle) * HPBToMatrix(hpb, ROTATIONORDER_HPB) * MatrixScale(scale);
    m.off = g * pos;
    return m;
}

Bool InstancerObject::addStrandToVertex(Vector64 pos, Matrix64& matrix, Int32 i)
{
    Float density = 1.0;
    Vector64 scale = s_.scale;
    Float angle = s_.rotation.x;
    if (weights_ != nullptr)
    {
        Float w = 0.0;
        // A weight of exactly 0 is refused even when the threshold is 0.
        if (!weightOf(i, w) || w == 0.0 || w < s_.weightThreshold)
            return false;
    }
    // An alignment of 0 follows the up vector and 1 the point's normal, with a linear blend
    // between.
    const Vector64 dir = s_.up * (1.0 - s_.alignment) + pointNormal(i) * s_.alignment;
    // The quarter turn makes the instance's Y axis follow the direction in place of its Z axis:
    // for straight up the pitch is PI / 2, and nothing is left to turn.
    const Vector64 hpb = VectorToHPB(dir) + Vector64(0.0, -PI / 2.0, 0.0);
    Vector64 uv;
    if (uvOfPoint(i, uv))
    {
        if (!sampleShaders(uv, density, pos, dir, scale, angle, i))
            return false;
    }
    else
        pos += dir * s_.offset.y;
    matrix = instanceMatrix(pos, dir, angle, hpb, scale);
    return true;
}

Bool InstancerObject::addStrandToPoly(CPoly& poly, const Vector64& sample, Int32 i)
{
    if (polygonSource_ == nullptr || poly.index < 0 || poly.index >= polygonSource_->GetPolygonCount())
        return false;
    const CPolygon& p = polygonSource_->GetPolygonR()[poly.index];
    if (!cornersInside(p, polygonSource_->GetPointCount()))
        return false;
    Float b[3];
    barycentric(sample, b);
    // The third random number picks the half of a quad in proportion to area: with halves of 30
    // and 10, values below 0.75 choose the first. A triangle never reaches the division.
    const bool first = p.IsTriangle() || sample.z < poly.firstArea / (poly.firstArea + poly.secondArea);
    const Int32 corners[3] = {0, first ? 1 : 2, first ? 2 : 3};
    const Int32 at[4] = {p.a, p.b, p.c, p.d};
    const Vector64* points = polygonSource_->GetPointR();
    const Vector64 cornerPoints[3] = {points[at[corners[0]]], points[at[corners[1]]], points[at[corners[2]]]};
    const Vector64 cornerNormals[3] = {pointNormal(at[corners[0]]), pointNormal(at[corners[1]]), pointNormal(at[corners[2]])};
    Vector64 pos = interpolate(cornerPoints, b);
    const Vector64 n = interpolate(cornerNormals, b);
    const Vector64 dir = s_.up * (1.0 - s_.alignment) + n * s_.alignment;
    const Vector64 hpb = VectorToHPB(dir) + Vector64(0.0, -PI / 2.0, 0.0);
    Float density = 1.0;
    Vector64 scale = s_.scale;
    Float angle = s_.rotation.x;
    Float w = 0.0;
    if (weights_ != nullptr)
    {
        Float cornerWeights[3];
        // One corner without a weight refuses the whole sample, since there is nothing to
        // interpolate from.
        for (size_t k = 0; k < 3; ++k)
            if (!weightOf(at[corners[k]], cornerWeights[k]))
                return false;
        w = interpolate(cornerWeights, b);
        if (w == 0.0 || w < s_.weightThreshold)
            return false;
    }
    Vector64 uv;
    if (uvOfPolygon(poly.index, corners, b, uv))
    {
        if (!sampleShaders(uv, density, pos, dir, scale, angle, i))
            return false;
    }
    else
        pos += dir * s_.offset.y;
    if (s_.scaleByDensity)
    {
        scale = scale * density;
        // Here w is 0 only when there is no vertex map, because weighted samples of 0 were refused
        // above. A density of 0.5 and a weight of 0.5 shrink the instance to a quarter.
        if (w != 0.0)
            scale = scale * w;
    }
    if (s_.spacing > 0.0)
    {
        // The radius follows the wider horizontal scale and ignores height: spacing 10 with scale
        // (1, 3, 2) keeps 20 free.
        const Float r = s_.spacing * std::max(scale.x, scale.z);
        if (poly.findPos(pos, r))
            return false;
        // Only polygons in the neighbour list are searched, so instances farther off are not
        // compared even if the radius reaches them.
        for (Int32 j : poly.neighbours)
            if (j >= 0 && size_t(j) < polygons_.size() && polygons_[size_t(j)].findPos(pos, r))
                return false;
        // Recorded after all filters have passed, so a refused sample blocks no space.
        poly.positions.push_back(pos);
    }
    if (i >= 0 && size_t(i) < placed_.size())
        placed_[size_t(i)] = instanceMatrix(pos, dir, angle, hpb, scale);
    return true;
}

void InstancerObject::placeOnPoints(Bool surfaceChanged)
{
    calcPolygons(polygonCount_, surfaceChanged, false);
    const Int32 n = pointCount_;
    placed_.assign(size_t(n), Matrix64());
    kindIndex_.assign(size_t(n), 0);
    std::vector<Matrix64> matrices(static_cast<size_t>(n));
    std::vector<char> accepted(size_t(n), 0);
    const Vector64* points = polygonSource_->GetPointR();
    for (Int32 i = 0; i < n; ++i)
    {
        Float w = 0.0;
        if (weights_ != nullptr && (!weightOf(i, w) || w == 0.0))
            continue;
        if (!withinAngles(angleToUp(Dot(pointNormal(i), Vector64(0.0, 1.0, 0.0))), s_.minAngle, s_.maxAngle))
            continue;
        Float x = 0.0, y = 0.0;
        // Drawn only for points that pass the weight and angle tests, so changing those limits
        // also shifts the random kinds of later points.
        generatorA_->GetNext(&x, &y);
        setKind(i, Float(kindCount_) * kKindSpread * x);
        accepted[size_t(i)] = addStrandToVertex(points[i], matrices[size_t(i)], i) ? 1 : 0;
    }
    placedCount_ = 0;
    for (Int32 i = 0; i < n; ++i)
        if (accepted[size_t(i)])
        {
            // Closes the gaps and moves matrix and kind together: accepted points 0, 2 and 5 end
            // in slots 0, 1 and 2. The target slot is never ahead of i, so no unread kind is
            // overwritten.
            placed_[size_t(placedCount_)] = matrices[size_t(i)];
            kindIndex_[size_t(placedCount_)] = kindIndex_[size_t(i)];
            ++placedCount_;
        }
}

void InstancerObject::placeRandomly(Bool surfaceChanged)
{
    bool buildLists = false;
    if (surfaceChanged || s_.spacing != lastSpacing_)
    {
        buildLists = s_.spacing > 0.0;
        lastSpacing_ = s_.spacing;
        // Neighbour lists are appended to, so the old records must go before a rebuild. If only
        // the spacing changed, the point table from the earlier run is used again.
        polygons_.clear();
    }
    calcPolygons(s_.count, surfaceChanged, buildLists);
    const Int32 p = Int32(polygons_.size());
    Int64 target = s_.count;
    placed_.assign(size_t(s_.count), Matrix64());
    kindIndex_.assign(size_t(s_.count), 0);
    placedCount_ = 0;
    // Also keeps the modulo by p below from dividing by zero.
    if (p == 0)
        return;
    // A refused sample lowers the target and is not replaced: 100 wanted with 10 refused ends at
    // 90. The attempt limit stops the loop when the remaining polygons are full, since a full one
    // costs an attempt but leaves the target alone.
    for (Int64 attempt = 0; placedCount_ < target && attempt < 5 * target; ++attempt)
    {
        Int32 at = Mod(Int32(attempt % p), p);
        Float x = 0.0, y = 0.0;
        generatorA_->GetNext(&x, &y);
        // Polygons are picked at random until as many instances stand as there are polygons, then
        // in turn. With 10 polygons x = 0.5 gives 4.995 and so polygon 4.
        if (placedCount_ < p)
            at = std::clamp(Int32(Float(p) * kKindSpread * x), 0, p - 1);
        CPoly& rec = polygons_[size_t(at)];
        if (rec.used < rec.capacity)
        {
            if (!withinAngles(angleToUp(rec.normalY), s_.minAngle, s_.maxAngle))
                --target;
            else
            {
                Float z = 0.0;
                generatorB_->GetNext(&z, &z);
                // Kinds rotate with polygon and use: polygon 4 on its second try with 3 kinds
                // gives (4 + 1) % 3 = 2. It is set before addStrandToPoly so that a density shader
                // can still replace it.
                placeKind(placedCount_, Int32((Int64(at) + Int64(rec.used)) % kindCount_));
                if (addStrandToPoly(rec, Vector64(x, y, z), placedCount_))
                    ++placedCount_;
                else
                    --target;
            }
            // Counts tries and not placed instances, so refused samples use up the polygon's share
            // too.
            rec.used += 1.0;
        }
    }
}

void InstancerObject::placeOnPolygons(Bool surfaceChanged)
{
    if (surfaceChanged)
        polygons_.clear();
    calcPolygons(s_.count, surfaceChanged, false);
    const Int32 p = Int32(polygons_.size());
    placed_.assign(size_t(p), Matrix64());
    kindIndex_.assign(size_t(p), 0);
    placedCount_ = 0;
    for (Int32 i = 0; i < p; ++i)
    {
        CPoly& rec = polygons_[size_t(i)];
        if (!withinAngles(angleToUp(rec.normalY), s_.minAngle, s_.maxAngle))
            continue;
        const bool ok = addStrandToPoly(rec, Vector64(0.5, 0.5, 0.0), placedCount_);
        // Nothing raises used in this mode, so the kind is the polygon's number modulo the kinds.
        // It is written after the call and so replaces one taken from density. If the polygon was
        // refused, the next accepted one overwrites the slot, which keeps the list without gaps.
        placeKind(placedCount_, Int32((Int64(i) + Int64(rec.used)) % kindCount_));
        if (ok)
            ++placedCount_;
    }
}
