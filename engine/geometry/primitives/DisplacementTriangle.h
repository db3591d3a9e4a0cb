#pragma once
// A triangle displaced along its vertex normals by a height texture. It is represented by the
// prism-shaped shell that holds the displaced surface: the shell's bottom and top follow the
// lowest and highest heights of the texture region under the triangle, taken from the height
// pyramid of the displacement data cache at a level that matches the triangle's size in the
// texture.

#include <cstdint>
#include <memory>

#include "geometry/primitives/GeoPrimitive.h"
#include "geometry/primitives/TriangleSource.h"

class DisplacementDataCache;
struct DisplacementMaterialData;

class DisplacementTriangle : public GeoPrimitive
{
public:
    static constexpr int recordFloat4Count = 17;

    // source.displacement must be set. Without a height block in the cache the triangle is
    // invalid; makeTrianglePrimitive compiles such triangles flat instead.
    DisplacementTriangle(const SourceTriangle& source, const DisplacementDataCache& cache);

    void split(int axis, Aabb& below, Aabb& above, float position) const override;
    bool isInvalid() const override { return invalid; }
    void bounds(Aabb& box) const override;
    float area() const override { return shellArea; }
    PrimitiveKind kind() const override { return DISPLACED_TRIANGLE; }
    void emit(RefVector<Float4>& primitives, RefVector<Float2>& uvs) override;

    // The shell: bottom vertices 0 to 2, top vertices 3 to 5.
    const Float3* shell() const { return shellVertices; }

private:
    void build(const SourceTriangle& source, const DisplacementMaterialData& material, const uint16_t* block);
    bool writeFaces();
    bool writeFrame(const SourceTriangle& source, const DisplacementMaterialData& material, const Float2* mappedUv,
                    float det);

    uint8_t image[16 * recordFloat4Count] = {};
    Float3 shellVertices[6];
    bool invalid = false;
    float shellArea = 0.0f;
};

// Whether a source triangle compiles displaced: its material displaces and the cache holds a
// height block for it.
bool isDisplaced(const SourceTriangle& source, const DisplacementDataCache* cache);

// The primitive of one source triangle: displaced when isDisplaced, flat otherwise.
std::unique_ptr<GeoPrimitive> makeTrianglePrimitive(const SourceTriangle& source, const DisplacementDataCache* cache);
