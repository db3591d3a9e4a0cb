#pragma once
// A flat triangle, static or moving between shutter open and close. Its vertices are reordered
// so that vertex a lies opposite a longest edge (the winding is kept); the record holds a, the
// two edges from a, half-precision shading normals and tangent, and the UV sets (its forms are in
// contract/TriangleRecordLayout.h).

#include <array>
#include <cstdint>
#include <memory>

#include "geometry/primitives/GeoPrimitive.h"
#include "geometry/primitives/TriangleSource.h"

class CompiledTriangle : public GeoPrimitive
{
public:
    // The longest record, a full static or a moving one with extra vectors, and the float4s
    // before a moving one.
    static constexpr int longestFloat4Count = 9;
    static constexpr int motionFloat4Count = 2;

    explicit CompiledTriangle(const SourceTriangle& source);
    // Emits the record at once, so that nothing but the triangle itself is kept (a mesh keeps its
    // primitives for the hierarchy build alone) and a static triangle owns nothing (a moving one
    // its corners at shutter close); an invalid triangle emits nothing.
    CompiledTriangle(const SourceTriangle& source, RefVector<Float4>& primitives, RefVector<Float2>& uvs);
    ~CompiledTriangle() override;

    void split(int axis, Aabb& below, Aabb& above, float position) const override;
    // A static triangle is clipped in registers, to the bit as the general clipping does.
    void clippedSplit(const Aabb& clip, int axis, Aabb& below, Aabb& above, float position) const override;
    const Float3* fixedTriangleCorners() const override { return moving ? nullptr : positions; }
    bool isInvalid() const override { return invalid; }
    void bounds(Aabb& box) const override;
    float area() const override { return triangleArea; }
    PrimitiveKind kind() const override { return moving ? MOVING_TRIANGLE : STATIC_TRIANGLE; }
    // Once: the record and the UVs it was built from go with it; a second call, or one on a
    // triangle that emitted when it was made, appends nothing.
    void emit(RefVector<Float4>& primitives, RefVector<Float2>& uvs) override;

    // The source vertex at primitive position a, b or c (0 to 2): a rotation of the source's, so
    // that the winding is kept.
    int vertexOrder(int position) const { return (firstVertex + position) % 3; }

private:
    // What only emit needs besides the triangle, so that it can go once emitted.
    struct Record
    {
        // From float4 -2 on: the two leading float4 of a moving triangle, then the record
        // proper (4 to 9 float4). Not cleared when made: buildRecord clears the float4s whose
        // bytes it leaves out (a large compile makes millions of these on the stack).
        uint8_t image[16 * (motionFloat4Count + longestFloat4Count)];
        Float2 uv1[3];
        Float2 uv2[3];
        Float2 uv3[3];
    };

    void build(const SourceTriangle& source, Record& out);
    void buildRecord(const SourceTriangle& source, const Float3& geometricNormal, Record& out) const;
    void interleaveMotion(Record& out) const;
    // A static triangle without UVs: the short form, whose UVs and tangent are implied.
    bool isShortForm(const Record& out) const;
    // The record's bytes before its extra vectors.
    int recordBytes(const Record& out) const;
    void write(Record& out, RefVector<Float4>& primitives, RefVector<Float2>& uvs);
    static bool hasSecondaryUvs(const Record& out);
    static void appendSecondaryUvs(const Record& out, RefVector<Float2>& uvs);

    // What few triangles hold: the corners of a moving one at shutter close, and the record of
    // one made without emitting until it is emitted.
    struct Held
    {
        std::array<Float3, 3> endPositions;
        std::unique_ptr<Record> record;
    };
    Held& held();
    const std::array<Float3, 3>& endPositions() const { return spare->endPositions; }

    // A mesh holds millions of these through its hierarchy build: all but what every one needs
    // is held apart.
    float triangleArea = 0.0f;
    uint8_t hasExtraVectors = 0;
    uint8_t invalid = 0;
    bool moving = false;
    uint8_t firstVertex = 0;
    Float3 positions[3];
    std::unique_ptr<Held> spare;
};
