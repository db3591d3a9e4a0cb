#pragma once
// Decodes finished hierarchies and names the first rule they break: child references inside the
// node or index array, parents before children and every node reached once, leaves of the right
// format, every element referenced, and child boxes that enclose (instance hierarchies) or meet
// (split hierarchies) what lies below them. An empty text means the hierarchy is sound.
// A child whose box is a point or inverted counts as no child.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/BvhNode.h"
#include "geometry/GeometryTypes.h"
#include "geometry/ReferenceTraversal.h"

namespace BvhValidator
{
// Instance format: leaves end with their first inverted entry; every input number below count
// occurs exactly once, and with oneElementPerLeaf every leaf is a single inverted entry.
std::string checkInstanceHierarchy(const std::vector<Bvh::VNode>& nodes, const std::vector<uint32_t>& indices,
                                   const Aabb* boxes, size_t count, bool oneElementPerLeaf);

// The box of a primitive by reference; false when the caller does not know it.
using PrimitiveBounds = std::function<bool(uint32_t reference, Aabb& box)>;

// The arrays as the traversal reads them; primitiveCount counts float4s.
using MeshArrays = ReferenceTraversal::Arrays;

// Mesh format: leaves end in 0xFFFFFFFF, every reference names a whole record of its kind, the
// distinct references' records tile the primitive array (so every emitted primitive is
// referenced) and number primitiveCount. Triangle boxes are read from their records, others
// come from bounds when given.
std::string checkMeshHierarchy(const MeshArrays& mesh, size_t primitiveCount, const PrimitiveBounds& bounds = nullptr);
} // namespace BvhValidator
