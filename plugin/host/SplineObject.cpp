/*
 * Stores splines and lines as a point array plus segments that split it in order, both kept in the
 * node's object record. The two classes share the same resize and segment access, so their data
 * has the same shape. Evaluating a spline copies it into a new line object whose segment counts
 * add up exactly to its point count.
 */
#include "SplineObject.h"

#include "HostIds.h"
#include "NodeInternals.h"

using namespace hostnodes;

namespace {

std::vector<Segment>& segmentsOf(const PointObject* op)
{
    return op->Record().object->segments;
}

bool resize(PointObject* op, Int32 pointCount, Int32 segmentCount)
{
    // Both counts are checked before either array is touched, so a refused call changes nothing.
    // Otherwise elements within the new sizes keep their values and the object is marked dirty.
    if (pointCount < 0 || segmentCount < 0)
        return false;
    ObjectRecord& r = *op->Record().object;
    r.points.resize(size_t(pointCount));
    r.segments.resize(size_t(segmentCount));
    bumpDirty(op, DIRTYFLAGS_DATA);
    return true;
}

} // namespace

SplineObject* SplineObject::Alloc(Int32 pointCount, Int32 type)
{
    auto* op = static_cast<SplineObject*>(BaseObject::Alloc(Ospline));
    // The spline starts without segments, which evaluation treats as one piece. A negative point
    // count makes the resize fail, and the new object is freed.
    if (op && !op->ResizeObject(pointCount, 0))
        BaseList2D::Free(op);
    return op;
}

Int32 SplineObject::GetSegmentCount() const { return Int32(segmentsOf(this).size()); }
// An empty segment array gives null here and in the writable form.
const Segment* SplineObject::GetSegmentR() const { return segmentsOf(this).empty() ? nullptr : segmentsOf(this).data(); }
Segment* SplineObject::GetSegmentW() { return segmentsOf(this).empty() ? nullptr : segmentsOf(this).data(); }

Bool SplineObject::ResizeObject(Int32 pointCount, Int32 segmentCount)
{
    return resize(this, pointCount, segmentCount);
}

Bool SplineObject::IsClosed() const
{
    return GetDataInstance()->GetBool(SPLINEOBJECT_CLOSED, false);
}

LineObject* SplineObject::GetLineObject(BaseDocument* doc, Float lod, BaseThread* thread) const
{
    const ObjectRecord& r = *Record().object;
    // Works on a copy, so the segment made up for a spline without any never reaches the spline
    // itself.
    std::vector<Segment> segments = r.segments;
    if (segments.empty() && !r.points.empty())
        segments.push_back(Segment {Int32(r.points.size()), IsClosed()});
    // Segments that claim more points than the spline has are cut to the points there are.
    Int64 left = Int64(r.points.size());
    std::vector<Segment> kept;
    for (const Segment& s : segments)
    {
        if (s.cnt <= 0 || left <= 0)
            continue;
        // With 10 points and segment counts 4, 8 and 3, the kept counts are 4 and 6; the third
        // finds no points left and is dropped.
        const Int32 cnt = Int32(s.cnt < left ? s.cnt : left);
        kept.push_back(Segment {cnt, s.closed});
        left -= cnt;
    }
    // Points after the last segment are left out: 10 points with one segment of 4 leave left at 6,
    // so the line gets 4.
    LineObject* line = LineObject::Alloc(Int32(Int64(r.points.size()) - left), Int32(kept.size()));
    if (line == nullptr)
        return nullptr;
    std::copy(r.points.begin(), r.points.begin() + (Int64(r.points.size()) - left), line->GetPointW());
    std::copy(kept.begin(), kept.end(), line->GetSegmentW());
    return line;
}

LineObject* LineObject::Alloc(Int32 pointCount, Int32 segmentCount)
{
    auto* op = static_cast<LineObject*>(BaseObject::Alloc(Oline));
    if (op && !op->ResizeObject(pointCount, segmentCount))
        BaseList2D::Free(op);
    return op;
}

Int32 LineObject::GetSegmentCount() const { return Int32(segmentsOf(this).size()); }
const Segment* LineObject::GetSegmentR() const { return segmentsOf(this).empty() ? nullptr : segmentsOf(this).data(); }
Segment* LineObject::GetSegmentW() { return segmentsOf(this).empty() ? nullptr : segmentsOf(this).data(); }

Bool LineObject::ResizeObject(Int32 pointCount, Int32 segmentCount)
{
    return resize(this, pointCount, segmentCount);
}
