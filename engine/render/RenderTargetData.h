#pragma once
// One snapshot of everything a render thread needs: flags, tonemap passes and render options as
// a byte image, the nine settings records, the compiled shader arrays, geometry, emitter and
// displacement tables as shared level-stamped parts. A render thread merges newer snapshots into
// the one it has not taken yet (assignFrom) and uploads only the parts whose levels moved.

#include <cstddef>
#include <cstdint>

#include "geometry/DisplacementData.h"
#include "geometry/EmitterData.h"
#include "geometry/GeometryData.h"
#include "image/RenderPassIdSet.h"
#include "nodes/RefCounter.h"
#include "nodes/Serializable.h"
#include "nodes/VersionedRef.h"
#include "render/RenderOptions.h"
#include "shaders/ShaderData.h"

// The settings records in snapshot order.
enum class SettingsPart
{
    Imager,
    PostProc,
    RenderPassWipe,
    RenderPassNoWipe,
    Camera,
    Environment,
    Kernel,
    Resolution,
    RenderLayer
};

constexpr size_t settingsPartCount = 9;

class RenderTargetData : public Serializable
{
public:
    static constexpr uint32_t fixedSize = 34;

    uint64_t changeLevel = 0;
    // Only the parts that apply without re-rendering are filled.
    bool partial = false;
    bool restart = false;
    int32_t asyncTonemapType = 0;
    RenderPassIdSet asyncTonemapPasses;
    RenderOptions options;
    // Each a record with the RefCounter and Serializable bases, reached through VersionedRef::as.
    VersionedRef<RefCounter> settings[settingsPartCount];
    ShaderData shaderData;
    GeometryData geometry;
    EmitterData emitters;
    DisplacementData displacement;

    RenderTargetData() = default;
    RenderTargetData(const RenderTargetData&) = default;
    RenderTargetData& operator=(const RenderTargetData&) = default;
    ~RenderTargetData() = default;

    void assign(const RenderTargetData& other) { *this = other; }
    // Back to the freshly constructed record, releasing every shared part.
    void reset() { *this = RenderTargetData(); }
    // Merges a newer snapshot into this pending one: flags and tonemap parts always, every
    // level-stamped part only when the newer level is greater.
    void assignFrom(const RenderTargetData& newer);

    VersionedRef<RefCounter>& setting(SettingsPart part) { return settings[size_t(part)]; }
    const VersionedRef<RefCounter>& setting(SettingsPart part) const { return settings[size_t(part)]; }

    uint32_t size() const override;
    void write(uint8_t*& cursor) const override;
    // Refuses (false, record and cursor unchanged) an image shorter than its own pass count says.
    bool read(const uint8_t*& cursor, size_t available) override;
};
