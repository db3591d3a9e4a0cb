#pragma once
// One segment of a hair strand: a tube whose radius changes linearly from r0 to r1, cut by two
// end-cap planes with normals d0 and d1. A moving segment carries a second block of segment
// values for shutter close in front of its record.

#include <cstdint>

#include "geometry/primitives/GeoPrimitive.h"

class HairPrimitive : public GeoPrimitive
{
public:
    static constexpr int recordFloat4Count = 6;
    static constexpr int motionFloat4Count = 4;

    // e0 and e1 are the end points at shutter close; a NaN e0.x marks a static segment.
    HairPrimitive(float r0, float r1, const Float3& p0, const Float3& p1, const Float3& e0, const Float3& e1,
                  const Float3& d0, const Float3& d1, const Float2& uv, int32_t materialIndex, int32_t objectLayerIndex);

    void split(int axis, Aabb& below, Aabb& above, float position) const override;
    // A segment of zero length, or with any value that is not finite, has no tube to hit.
    bool isInvalid() const override { return invalid; }
    void bounds(Aabb& box) const override;
    float area() const override { return segmentArea; }
    PrimitiveKind kind() const override { return HAIR_SEGMENT; }
    void emit(RefVector<Float4>& primitives, RefVector<Float2>& uvs) override;

    bool isMoving() const { return moving; }

private:
    struct SegmentBlock
    {
        Float3 p0, p1, dir, scaledDir;
        float t0 = 0.0f, dr = 0.0f;
        float plane0 = 0.0f, plane1 = 0.0f;
    };

    void fillBlock(SegmentBlock& block, const Float3& start, const Float3& end) const;
    void writeSegmentFloat4s(uint8_t* image, const SegmentBlock& block) const;
    void buildImage();
    bool imageIsFinite() const;

    Float3 startPlaneNormal, endPlaneNormal;
    float r0, r1;
    Float2 uv;
    float segmentArea = 0.0f;
    bool moving = false;
    bool invalid = false;
    Float3 motion{0.0f, 0.0f, 0.0f};
    SegmentBlock open, close;
    uint8_t image[16 * (motionFloat4Count + recordFloat4Count)] = {};
};
