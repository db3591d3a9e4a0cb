#pragma once
// The emitter sampling tables a render thread receives (EmitterData), and the writable form in
// which the emission builder prepares them (TrackedEmitterData). The two counts go to the
// kernel launches unchanged.

#include <cstdint>

#include "contract/GeometryTypes.h"
#include "nodes/RefVector.h"
#include "nodes/Serializable.h"
#include "nodes/TrackedArray.h"
#include "nodes/VersionedRef.h"

class EmitterData : public Serializable
{
public:
    static constexpr uint32_t serializedSize = 8;

    uint64_t changeLevel = 0;
    // Emitting instances; for a scene of one mesh the entries of its triangle distribution.
    int32_t emitterCount = 0;
    // Emitting meshes; 0 for a scene of one mesh.
    int32_t emitterMeshCount = 0;
    VersionedRef<RefVector<float>> cdf;
    VersionedRef<RefVector<Float2>> emitters;
    VersionedRef<RefVector<Float2>> materialWeights;

    EmitterData() = default;
    EmitterData(const EmitterData&) = default;
    EmitterData& operator=(const EmitterData&) = default;
    ~EmitterData() = default;

    uint32_t size() const override { return serializedSize; }
    void write(uint8_t*& cursor) const override;
    bool read(const uint8_t*& cursor, size_t available) override;
};

struct TrackedEmitterData
{
    uint64_t changeLevel = 0;
    int32_t emitterCount = 0;
    int32_t emitterMeshCount = 0;
    TrackedArray<float> cdf{&changeLevel};
    TrackedArray<Float2> emitters{&changeLevel};
    TrackedArray<Float2> materialWeights{&changeLevel};

    TrackedEmitterData() = default;
    TrackedEmitterData(const TrackedEmitterData&) = delete;
    TrackedEmitterData& operator=(const TrackedEmitterData&) = delete;

    // Starts a rebuild at level: arrays a published record still holds are let go and replaced
    // by new empty ones, arrays held only here are emptied in place and keep their capacity.
    void reset(uint64_t level);
    void copyTo(EmitterData& target) const;
};
