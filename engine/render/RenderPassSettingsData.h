#pragma once
// The two records of the render passes node. The wipe record holds what changes the accumulated
// images themselves (the beauty, post-processing, layer and lighting passes, and motion blur), so
// that a change restarts rendering; the no-wipe record holds the info passes and their values,
// which are rendered apart and applied without a restart.

#include <cstddef>
#include <cstdint>

#include "image/RenderPassIdSet.h"
#include "nodes/RefCounter.h"
#include "nodes/Serializable.h"
#include "render/SettingsRecord.h"

class RenderPassWipeData : public RefCounter, public Serializable
{
public:
    uint8_t motionBlur = 1;
    RenderPassIdSet passes;

    void assignFrom(const RenderPassWipeData& other);
    // Same motion blur flag and the same members, whatever their order.
    bool equals(const RenderPassWipeData& other) const;

    // motionBlur, the pass count, then the ids in the set's order.
    uint32_t size() const override;
    void write(uint8_t*& cursor) const override;
    // Reads from at most `available` bytes: a count beyond the bytes left reads nothing and
    // answers false.
    bool read(const uint8_t*& cursor, size_t available) override;
};

struct RenderPassNoWipeFields
{
    int32_t infoMaxSamples = 0;
    int32_t aoMaxSamples = 0;
    uint8_t infoAfterBeauty = 0;
    uint8_t postProcEnvironment = 0;
    uint8_t padding10[2] = {};
    float filterRadius = 0;
    uint8_t applyTonemapping = 0;
    uint8_t padding17[3] = {};
    float reserved20 = 0;
    float zDepthMax = 0;
    float uvMax = 0;
    int32_t uvSet = 0;
    float maxSpeed = 0;
    float aoDistance = 0;
    uint8_t aoAlphaShadows = 0;
    uint8_t reserved45 = 0;
    uint8_t distributedTracing = 0;
    uint8_t reserved47 = 0;
};

static_assert(offsetof(RenderPassNoWipeFields, filterRadius) == 12, "layout");
static_assert(offsetof(RenderPassNoWipeFields, zDepthMax) == 24, "layout");
static_assert(offsetof(RenderPassNoWipeFields, aoAlphaShadows) == 44, "layout");
static_assert(sizeof(RenderPassNoWipeFields) == 48, "layout");

class RenderPassNoWipeData : public SettingsRecord<RenderPassNoWipeFields>
{
public:
    // Not serialised: nothing writes or reads pass records across a boundary, and the serialised
    // form keeps its fixed size.
    RenderPassIdSet infoPasses;

    void assignFrom(const RenderPassNoWipeData& other);
    // The 48 bytes and the same info passes, whatever their order.
    bool equals(const RenderPassNoWipeData& other) const;
    int32_t maxSamplesFor(RenderPassId pass) const;
};
