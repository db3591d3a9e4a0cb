#pragma once
// The compiled geometry of a whole scene, or of one mesh, as a render thread receives it: counts
// and bounds travel as a 48-byte image, the kernel arrays as shared, level-stamped references.

#include <cstdint>
#include <memory>

#include "contract/BvhNode.h"
#include "contract/GeometryTypes.h"
#include "geometry/bvh/PackedHierarchy.h"
#include "nodes/RefVector.h"
#include "nodes/Serializable.h"
#include "nodes/VersionedRef.h"

class GeometryData : public Serializable
{
public:
    static constexpr uint32_t serializedSize = 48;

    uint32_t instanceCount = 0;
    uint32_t triangleCount = 0;
    uint32_t displacedTriangleCount = 0;
    uint32_t hairSegmentCount = 0;
    int32_t materialCount = 0;
    // 1 when the instance hierarchy was built with the surface-area heuristic.
    uint32_t fullBuild = 0;
    Aabb bounds;
    uint64_t changeLevel = 0;

    VersionedRef<RefVector<Float4>> primitiveData;
    VersionedRef<RefVector<Float2>> uvData;
    VersionedRef<RefVector<Bvh::VNode>> bvhNodes;
    VersionedRef<RefVector<uint32_t>> primitiveRefs;
    // Scene records only.
    VersionedRef<RefVector<Float4>> instanceTransforms;
    VersionedRef<RefVector<float>> materialAreas;
    // Scene records only.
    VersionedRef<RefVector<GraphOffsetT>> meshOffsets;
    // The nodes and references at their levels, packed, once their holders let the arrays go
    // (every render thread had uploaded them): a reader that needs them again lays them out.
    std::shared_ptr<const Bvh::PackedHierarchy> packedHierarchy;

    GeometryData() = default;
    GeometryData(const GeometryData&) = default;
    GeometryData& operator=(const GeometryData&) = default;
    ~GeometryData() = default;

    // Lets the nodes and references go, keeping `released`'s packed form, where these are the
    // arrays `released` let go (the same compile: the same levels); false otherwise.
    bool letGoOfHierarchyAs(const GeometryData& released);
    // Lays the nodes and references out again where they were let go: the same bits at the same
    // levels.
    void restoreHierarchy();

    // A packed hierarchy laid out again, in arrays of their own.
    static RefPtr<RefVector<Bvh::VNode>> unpackedNodes(const Bvh::PackedHierarchy& packed);
    static RefPtr<RefVector<uint32_t>> unpackedReferences(const Bvh::PackedHierarchy& packed);

    uint32_t size() const override { return serializedSize; }
    void write(uint8_t*& cursor) const override;
    bool read(const uint8_t*& cursor, size_t available) override;
};
