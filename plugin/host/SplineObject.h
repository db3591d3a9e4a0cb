// Splines and the line objects they evaluate to: points in segments.
#pragma once

#include "PolygonObject.h"

class BaseThread;
class LineObject;

class SplineObject : public PointObject
{
public:
    static SplineObject* Alloc(Int32 pointCount, Int32 type);
    // Segments split the points in order; a spline without segments is one piece of all its
    // points, closed when its parameter 1000 is set.
    Int32 GetSegmentCount() const;
    const Segment* GetSegmentR() const;
    Segment* GetSegmentW();
    Bool ResizeObject(Int32 pointCount, Int32 segmentCount);
    Bool IsClosed() const;
    // A new line object (the caller frees it) with the spline's points and segments in the
    // spline's space. Stand-in choice: every spline is linear, so the line passes through the
    // points themselves; the level of detail is not used.
    LineObject* GetLineObject(BaseDocument* doc, Float lod, BaseThread* thread = nullptr) const;

protected:
    SplineObject() = default;
};

class LineObject : public PointObject
{
public:
    static LineObject* Alloc(Int32 pointCount, Int32 segmentCount);
    Int32 GetSegmentCount() const;
    const Segment* GetSegmentR() const;
    Segment* GetSegmentW();
    Bool ResizeObject(Int32 pointCount, Int32 segmentCount);

protected:
    LineObject() = default;
};
