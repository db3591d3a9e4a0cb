/*
 * Works out everything about one hair segment in the constructor; later calls only read it back.
 * Each shutter time gets a block of derived values, and buildImage packs these into a byte image
 * of four motion Float4s followed by six record Float4s. The validity check then runs over the
 * packed image, so it has to come after the packing. emit copies out the record, preceded by the
 * motion part if the segment moves, while bounds and split use the end points kept in the blocks.
 */
#include "geometry/primitives/HairPrimitive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "contract/GeoMath.h"

using namespace geomath;
using namespace recordImage;

namespace hairPrimitiveDetail
{
// The tolerance is relative to the start coordinate, axis by axis: from 1, an end at 1.000005 has
// not moved and one at 1.0001 has. At a start of 0 the tolerance is 0, so any change counts. A NaN
// compares false and counts as no movement on its axis.
bool movedBeyondTolerance(const Float3& start, const Float3& end)
{
    for (unsigned axis = 0; axis < 3; ++axis)
        if (std::fabs(end[axis] - start[axis]) > 1e-5f * std::fabs(start[axis]))
            return true;
    return false;
}

// Where the record proper starts in the image.
constexpr int hairRecordStart = 16 * HairPrimitive::motionFloat4Count;
} // namespace hairPrimitiveDetail

using namespace hairPrimitiveDetail;

HairPrimitive::HairPrimitive(float r0, float r1, const Float3& p0, const Float3& p1, const Float3& e0, const Float3& e1,
                             const Float3& d0, const Float3& d1, const Float2& uv, int32_t materialIndex,
                             int32_t objectLayerIndex)
    : GeoPrimitive(materialIndex, objectLayerIndex), startPlaneNormal(d0), endPlaneNormal(d1), r0(r0), r1(r1), uv(uv)
{
    moving = !std::isnan(e0.x) && (movedBeyondTolerance(p0, e0) || movedBeyondTolerance(p1, e1));
    fillBlock(open, p0, p1);
    if (moving)
    {
        // The sum of both ends' displacements, not their mean: two ends that each move by (1, 0,
        // 0) give (2, 0, 0).
        motion = add(sub(e0, p0), sub(e1, p1));
        fillBlock(close, e0, e1);
    }
    else
    {
        close = SegmentBlock();
        // The other methods use the close block's values only when moving is set, so this NaN
        // reaches neither a box nor the image.
        close.p0.x = std::nanf("");
    }
    segmentArea = (r0 + r1) * length(sub(p1, p0)) * 1.57f;
    buildImage();
    const bool zeroLength = isZero(open.dir) || (moving && isZero(close.dir));
    invalid = zeroLength || !imageIsFinite() || !std::isfinite(segmentArea);
}

void HairPrimitive::fillBlock(SegmentBlock& block, const Float3& start, const Float3& end) const
{
    block.p0 = start;
    block.p1 = end;
    block.dir = sub(end, start);
    // Dividing by the squared length makes dot(scaledDir, x) - t0 the fraction along the segment.
    // From (0, 0, 1) to (0, 0, 3), scaledDir is (0, 0, 0.5) and t0 is 0.5, so the end gives 1.5 -
    // 0.5 = 1.
    block.scaledDir = scale(block.dir, 1.0f / dot(block.dir, block.dir));
    block.t0 = dot(block.scaledDir, start);
    block.dr = r1 - r0;
    // A zero normal gives 0 / 0 here, and the resulting NaN in the image makes the segment
    // invalid.
    block.plane0 = dot(startPlaneNormal, start) / dot(startPlaneNormal, startPlaneNormal);
    block.plane1 = dot(endPlaneNormal, end) / dot(endPlaneNormal, endPlaneNormal);
}

void HairPrimitive::writeSegmentFloat4s(uint8_t* at, const SegmentBlock& block) const
{
    putFloat3(at, 0, block.scaledDir);
    putFloat(at, 12, block.dr);
    putFloat3(at, 16, block.dir);
    putFloat(at, 28, block.dr);
    // The point of the axis line nearest the origin, with the radius extrapolated to it below.
    // Measured from there, the parameter is plain dot(scaledDir, x) with no t0 to subtract. The
    // point may lie outside the segment, so that radius need not be between r0 and r1.
    putFloat3(at, 32, sub(block.p0, scale(block.dir, block.t0)));
    putFloat(at, 44, r0 - block.t0 * block.dr);
}

void HairPrimitive::buildImage()
{
    if (moving)
    {
        putFloat(image, 0, close.plane0);
        putFloat(image, 4, close.plane1);
        putHalf3(image, 8, motion);
        writeSegmentFloat4s(image + 16, close);
    }
    uint8_t* record = image + hairRecordStart;
    putFloat3(record, 0, startPlaneNormal);
    putFloat(record, 12, open.plane0);
    putFloat3(record, 16, endPlaneNormal);
    putFloat(record, 28, open.plane1);
    writeSegmentFloat4s(record + 32, open);
    // The top bit marks a moving segment, so the index itself must leave it free: material 3 is
    // stored as 0x80000003 when moving.
    const uint32_t material = uint32_t(materialIndex) | (moving ? 0x80000000u : 0u);
    std::memcpy(record + 80, &material, 4);
    putInt(record, 84, objectLayerIndex);
    putFloat(record, 88, uv.x);
    putFloat(record, 92, uv.y);
}

bool HairPrimitive::imageIsFinite() const
{
    const int firstFloat = moving ? 0 : hairRecordStart;
    for (int offset = firstFloat; offset < int(sizeof image); offset += 4)
    {
        // The integer words of the record, and the half motion vector, are not floats.
        const int inRecord = offset - hairRecordStart;
        // Read as a float, an object layer index of -1 would be a NaN and would reject a good
        // segment.
        if ((inRecord == 80 || inRecord == 84) || (moving && (offset == 8 || offset == 12)))
            continue;
        float value;
        std::memcpy(&value, image + offset, 4);
        if (!std::isfinite(value))
            return false;
    }
    // The image holds the radii only in combined form and the motion only as halves, which the
    // loop skips, so the full values are tested here.
    return std::isfinite(r0) && std::isfinite(r1) && isFinite(motion);
}

void HairPrimitive::bounds(Aabb& box) const
{
    box = Aabb();
    box.grow(open.p0);
    box.grow(open.p1);
    if (moving)
    {
        box.grow(close.p0);
        box.grow(close.p1);
    }
    const float radius = std::max(r0, r1);
    box.min = sub(box.min, {radius, radius, radius});
    box.max = add(box.max, {radius, radius, radius});
}

void HairPrimitive::split(int axis, Aabb& below, Aabb& above, float position) const
{
    const float radius = std::max(r0, r1);
    const Float3 points[4] = {open.p0, open.p1, close.p0, close.p1};
    // The open axis, the close axis, then the paths of the start and end points through the
    // shutter; a static segment uses only the first pair.
    static const int segments[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    const int pointCount = moving ? 4 : 2;
    const int segmentCount = moving ? 4 : 1;
    below = Aabb();
    above = Aabb();
    for (int i = 0; i < pointCount; ++i)
    {
        // Both tests can hold for one point: an end at 3 with radius 0.1 goes into both boxes for
        // a plane at 3.05.
        if (points[i][axis] - radius < position)
            below.grow(points[i]);
        if (position <= points[i][axis] + radius)
            above.grow(points[i]);
    }
    for (int s = 0; s < segmentCount; ++s)
    {
        const Float3& a = points[segments[s][0]];
        const Float3& b = points[segments[s][1]];
        // Past this test the ends lie on different sides, so the division below never has a zero
        // divisor.
        if ((a[axis] < position) == (b[axis] < position))
            continue;
        const Float3 crossing = lerp(a, b, (position - a[axis]) / (b[axis] - a[axis]));
        below.grow(crossing);
        above.grow(crossing);
    }
    // The tube reaches radius beyond its axis; a box of a single point is left as it is.
    auto growAndCut = [&](Aabb& box, bool isBelow) {
        const bool valid = !box.isEmpty();
        if (!valid || !(box.min != box.max))
            return;
        // Widening comes before the cut, or it would push the face at the plane past it by radius.
        box.min = sub(box.min, {radius, radius, radius});
        box.max = add(box.max, {radius, radius, radius});
        (isBelow ? box.max : box.min)[axis] = position;
    };
    growAndCut(below, true);
    growAndCut(above, false);
}

void HairPrimitive::emit(RefVector<Float4>& primitives, RefVector<Float2>&)
{
    if (moving)
        appendImage(primitives, image, motionFloat4Count);
    // Taken after the motion part is appended, so index refers to the record and a moving
    // segment's motion part starts four Float4s before it.
    index = int32_t(primitives.size());
    appendImage(primitives, image + hairRecordStart, recordFloat4Count);
}
