#pragma once
// The two-level emitter sampling tables of a scene: a distribution over the emitting instances
// (by their share of the scene's emission, scaled by the square of their transform's scale),
// one distribution per emitting mesh over its emitting triangles, the emitter triangle records
// and the sampling weights of every material slot. A scene of one untransformed mesh uses the
// mesh's own tables.
//
// Layout of a combined scene, n emitting instances and m emitting meshes: CDF elements 0 .. n-1
// the instance distribution, n .. n+m the start of each mesh's distribution in the same array
// (32-bit integers stored bit for bit; n+m holds the array's length), then the meshes'
// distributions. Emitter records 0 .. n-1 (transform record offset, CDF start entry), then the
// meshes' 40-byte triangle records with their primitive references rebased into the scene.
// Both layouts end with an alias column for every CDF element (EmitterAliasTable.h), built
// with the table and kept with it.
//
// A build works on a scratch record and publishes it only when finished: a cancelled build
// leaves the published tables as they were. Publication and copyTo share one lock, so a render
// thread never copies a half-written record.

#include <cstdint>
#include <mutex>
#include <vector>

#include "geometry/Cancelable.h"
#include "geometry/EmitterData.h"

class InstanceListInfo;
struct InstanceRecord;
struct ReplacedInstance;
struct EmitterMaterialData;

class EmissionCdfBuilder : private Cancelable
{
public:
    EmissionCdfBuilder();
    virtual ~EmissionCdfBuilder();
    EmissionCdfBuilder(const EmissionCdfBuilder&) = delete;
    EmissionCdfBuilder& operator=(const EmissionCdfBuilder&) = delete;

    // No emitter: counts 0 and empty arrays at changeLevel.
    void clear(uint64_t changeLevel);
    // emitterMaterials holds one record per material slot of the scene; slots past its end do
    // not emit.
    void build(const InstanceListInfo& instances, const std::vector<EmitterMaterialData>& emitterMaterials,
               uint64_t changeLevel, const CancelFlag* cancelFlag);
    void copyTo(EmitterData& target) const;

    // Whether a table built for the instances as they were before the replaced ones were placed
    // anew is the table a build would give now: each replaced instance keeps its slots and, when
    // it emits, its scale. The table reads nothing else of an instance's transform, so a move of
    // any instance, or of an emitter that keeps its size, costs no build.
    static bool keptAfterPlacing(const InstanceListInfo& instances, const std::vector<ReplacedInstance>& replaced,
                                 const std::vector<EmitterMaterialData>& emitterMaterials);

    // The root mean square of the axis lengths of a transform's linear part.
    static float scaleOf(const Zizuza::Matrix<float>& transform);

private:
    // The scale an instance's emission is weighted by.
    static float instanceScale(const InstanceRecord& instance);
    // False when cancelled.
    bool buildCombined(const InstanceListInfo& instances, const std::vector<EmitterMaterialData>& emitterMaterials);
    void publish();

    TrackedEmitterData record;
    // Where a build writes until it is finished.
    TrackedEmitterData scratch;
    mutable std::mutex publication;
};
