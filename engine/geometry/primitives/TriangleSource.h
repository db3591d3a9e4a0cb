#pragma once
// What the mesh compile reads: one triangle and one hair strand at a time, each as a record the
// source owns and overwrites with the next call, plus capacity estimates and the hair scale.
// A source is read once, strands first, then triangles; it never rewinds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ApiRecords.h"

struct DisplacementMaterialData;

struct SourceTriangle
{
    using Vec3f = Zizuza::Vec3<float>;
    using Vec2f = Zizuza::Vec2<float>;

    Vec3f positions[3];
    // A NaN first component marks a triangle without motion data.
    Vec3f endPositions[3];
    Vec3f normals[3];
    // Read only with hasExtraVectors: vertex normals and, per slot, the normal of the edge
    // opposite that corner, for materials that round edges.
    Vec3f extraVectorsA[3];
    Vec3f extraVectorsB[3];
    Vec2f uv[3];
    // A NaN first component marks the set as absent.
    Vec2f uv2[3];
    Vec2f uv3[3];
    int32_t materialIndex = 0;
    int32_t objectLayerIndex = 0;
    uint8_t hasExtraVectors = 0;
    const DisplacementMaterialData* displacement = nullptr;
};

struct SourceHairStrand
{
    const Zizuza::Vec3<float>* points = nullptr;
    // Null for a strand without motion.
    const Zizuza::Vec3<float>* endPoints = nullptr;
    Zizuza::Vec2<float> uv{0.0f, 0.0f};
    // One diameter per point with perPointThickness, else element 0 serves every point.
    const float* thickness = nullptr;
    int32_t pointCount = 0;
    int32_t materialIndex = 0;
    int32_t objectLayerIndex = 0;
    uint8_t perPointThickness = 0;
};

class TriangleSource
{
public:
    virtual ~TriangleSource() = default;
    // Null when the triangles are exhausted.
    virtual const SourceTriangle* nextTriangle() = 0;
    virtual uint32_t triangleCountEstimate() { return 0; }
    // Null when the strands are exhausted.
    virtual const SourceHairStrand* nextHairStrand() { return nullptr; }
    virtual uint32_t hairStrandCountEstimate() { return 0; }
    // Applied to hair points and thickness.
    virtual float scale() = 0;
    // Before any triangle is read: at most parts sources over consecutive runs of the triangles
    // that, read one after another, give exactly the triangles this source would, so that the
    // runs can be read on threads of their own; empty where the source reads whole. They read
    // this source's arrays, and go before it; this source itself is left unread.
    virtual std::vector<std::unique_ptr<TriangleSource>> splitTriangles(size_t parts)
    {
        (void)parts;
        return {};
    }
    // Every triangle and strand has been read (and the runs split off are gone): what the
    // source built for its reads alone may go before the hierarchy build, whose peak it would
    // otherwise add to. A read after this builds it again.
    virtual void readingDone() {}
};
