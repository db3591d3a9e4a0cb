#include "geometry/GeometryData.h"

void GeometryData::write(uint8_t*& cursor) const
{
    serial::put(cursor, instanceCount);
    serial::put(cursor, triangleCount);
    serial::put(cursor, displacedTriangleCount);
    serial::put(cursor, hairSegmentCount);
    serial::put(cursor, materialCount);
    serial::put(cursor, fullBuild);
    for (const Float3* corner : {&bounds.min, &bounds.max})
        for (unsigned axis = 0; axis < 3; ++axis)
            serial::put(cursor, (*corner)[axis]);
}

bool GeometryData::read(const uint8_t*& cursor, size_t available)
{
    if (available < serializedSize)
        return false;
    instanceCount = serial::get<uint32_t>(cursor);
    triangleCount = serial::get<uint32_t>(cursor);
    displacedTriangleCount = serial::get<uint32_t>(cursor);
    hairSegmentCount = serial::get<uint32_t>(cursor);
    materialCount = serial::get<int32_t>(cursor);
    fullBuild = serial::get<uint32_t>(cursor);
    for (Float3* corner : {&bounds.min, &bounds.max})
        for (unsigned axis = 0; axis < 3; ++axis)
            (*corner)[axis] = serial::get<float>(cursor);
    return true;
}

bool GeometryData::letGoOfHierarchyAs(const GeometryData& released)
{
    const bool sameCompile = released.packedHierarchy && changeLevel == released.changeLevel &&
                             fullBuild == released.fullBuild && bvhNodes.level == released.bvhNodes.level &&
                             primitiveRefs.level == released.primitiveRefs.level;
    if (!sameCompile)
        return false;
    packedHierarchy = released.packedHierarchy;
    bvhNodes.ref.reset();
    primitiveRefs.ref.reset();
    return true;
}

void GeometryData::restoreHierarchy()
{
    if (!packedHierarchy || (bvhNodes.ref && primitiveRefs.ref))
        return;
    bvhNodes.ref = unpackedNodes(*packedHierarchy);
    primitiveRefs.ref = unpackedReferences(*packedHierarchy);
}

RefPtr<RefVector<Bvh::VNode>> GeometryData::unpackedNodes(const Bvh::PackedHierarchy& packed)
{
    RefPtr<RefVector<Bvh::VNode>> nodes(new RefVector<Bvh::VNode>());
    static_cast<std::vector<Bvh::VNode>&>(*nodes) = packed.unpackNodes();
    return nodes;
}

RefPtr<RefVector<uint32_t>> GeometryData::unpackedReferences(const Bvh::PackedHierarchy& packed)
{
    RefPtr<RefVector<uint32_t>> references(new RefVector<uint32_t>());
    static_cast<std::vector<uint32_t>&>(*references) = packed.unpackReferences();
    return references;
}
