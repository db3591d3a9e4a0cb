#pragma once
// Decodes finished hierarchies and names the first rule they break: child references inside the
// node or index array, parents before children and every node reached once, leaves of the right
// format, every element referenced, and child boxes that enclose (instance hierarchies) or cover
// the parts of the primitives they lead to (split hierarchies). An empty text means the
// hierarchy is sound.
// A child whose box is a point or inverted counts as no child.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "contract/BvhNode.h"
#include "contract/GeometryTypes.h"
#include "contract/ReferenceTraversal.h"
#include "geometry/EmitterData.h"
#include "geometry/GeometryData.h"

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
// referenced) and number primitiveCount, and every child box meets each primitive below it.
// Triangles (read from their records; moving ones at five times over the shutter) must lie
// wholly inside the regions of the leaves that reference them, a leaf's region being the child
// boxes on its path intersected: so a box cut short of any part of a primitive, which a spatial
// split may clip, is found within a tolerance of 1e-5 of the hierarchy's size. Other kinds
// are only held to meeting their boxes, which come from bounds when given.
std::string checkMeshHierarchy(const MeshArrays& mesh, size_t primitiveCount, const PrimitiveBounds& bounds = nullptr);

// checkMeshHierarchy, then rayCount rays of a fixed seed, each aimed at a random primitive (a
// point of a triangle, a point of another kind's box from bounds), traversed and held
// against a test of every referenced primitive: the first ray whose closest primitive or
// distance differs. It finds what the box rules cannot prove for the other kinds.
std::string checkMeshRays(const MeshArrays& mesh, size_t primitiveCount, size_t rayCount,
                          const PrimitiveBounds& bounds = nullptr, uint32_t seed = 1);

// A compiled scene record. A single mesh is checked as a mesh hierarchy. A combined scene: the
// transform records tile their array (sample counts, -t and inverses that fit their matrices);
// the top level is a sound one-instance-per-leaf hierarchy whose boxes enclose every instance's
// transformed mesh box over all its samples; each instance root names one record, once, with
// instanceFlag 1 exactly for several samples, its mesh's UV offset and slot bases inside the
// scene's material slots; each mesh's nodes, references and primitives,
// rebased back by its offsets, form a sound mesh hierarchy that all its instance roots share.
std::string checkSceneGeometry(const GeometryData& scene);

// The two-level emitter tables of a combined scene: the start table (ascending, inside the
// array, closed by the array's length), instance records naming transform records of the scene
// and mesh start entries, instance distribution ascending within [0, 1].
std::string checkEmitterTables(const EmitterData& emitters, const GeometryData& scene);
} // namespace BvhValidator
