// Hair: guides (strands of equal point count with a root UV each), the hair object that holds
// them, and the thickness its hair material gives.
#pragma once

#include <vector>

#include "BaseObject.h"

class BaseThread;

class HairGuides
{
public:
    // count guides of segments segments each (segments + 1 points), all points at the origin;
    // null for negative counts or more than 2^26 points.
    static HairGuides* Alloc(Int32 count, Int32 segments);
    static void Free(HairGuides*& guides)
    {
        delete guides;
        guides = nullptr;
    }
    Int32 GetCount() const { return count_; }
    Int32 GetSegmentCount() const { return segments_; }
    // Points of one guide: segments + 1, or 0 without segments.
    Int32 GetGuidePointCount() const { return segments_ > 0 ? segments_ + 1 : 0; }
    // Points of all guides.
    Int32 GetPointCount() const { return count_ * GetGuidePointCount(); }
    // Guide after guide, GetGuidePointCount points each; null without points.
    Vector64* GetPoints() { return points_.empty() ? nullptr : points_.data(); }
    const Vector64* GetPoints() const { return points_.empty() ? nullptr : points_.data(); }
    // (u, v, 0); zero for an index outside.
    Vector64 GetRootUV(Int32 index) const;
    void SetRootUV(Int32 index, const Vector64& uv);
    HairGuides* GetClone() const { return new HairGuides(*this); }

private:
    HairGuides() = default;
    Int32 count_ = 0;
    Int32 segments_ = 0;
    std::vector<Vector64> points_;
    std::vector<Vector64> rootUVs_;
};

// The thickness of generated hairs. Stand-in choice: it falls linearly along a hair from the
// root to the tip thickness of the hair material that the hair object's tag 1017729 links
// (parameters 3009 and 3010, 1 and 0 without one).
class HairMaterialData
{
public:
    static void Free(HairMaterialData*& data)
    {
        delete data;
        data = nullptr;
    }
    // t is the place along the hair, 0 at the root and 1 at the tip (clamped).
    Float32 GetThickness(Int32 hair, Float32 t, Int32 segment) const;
    Float root = 1.0, tip = 0.0;
};

class HairObject : public BaseObject
{
public:
    // The guides the object holds (its own; null without guides).
    HairGuides* GetDynamicGuides();
    // Stand-in choice: a hair object can be locked once at a time; a second lock fails until
    // Unlock.
    Bool Lock(BaseDocument* doc, BaseThread* thread, Bool stateOnly, Int32 mode);
    void Unlock();
    // The hairs to render (the caller frees them) and, through material, their thickness (the
    // caller frees it too). Stand-in choice: the hairs are a copy of the guides; count and
    // segments of -1 keep the guides' own. Null without guides or without the lock.
    HairGuides* GenerateHair(Int32 flags, Int32 count, Int32 segments, HairMaterialData** material, void* interpolationMap = nullptr);
    // Host side: the object takes the guides.
    void HostSetGuides(HairGuides* guides);

protected:
    HairObject() = default;
};
