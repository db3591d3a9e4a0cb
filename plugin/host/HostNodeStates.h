// The states that host types keep beyond their containers (NodeRecord::state). Internal to
// the host.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "BaseBitmap.h"
#include "BaseMaterial.h"
#include "HairObject.h"
#include "HyperFile.h"
#include "LayerShader.h"
#include "MoData.h"
#include "NodeRecord.h"
#include "ParticleObject.h"
#include "SelectionTag.h"
#include "TFDFluidContainer.h"
#include "UVWTag.h"
#include "XPEmitterObject.h"

namespace hostnodes {

// Plain arrays, saved with the document as one block of bytes.
template <typename T>
struct ArrayState : HostNodeState
{
    std::vector<T> values;
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<ArrayState>(*this); }
    bool write(HyperFile& hf) const override { return hf.WriteMemory(values.data(), Int(values.size() * sizeof(T))); }
    bool read(HyperFile& hf) override { return HostReadArray(hf, values); }
};

using UVWState = ArrayState<UVWStruct>;
using VertexMapState = ArrayState<Float32>;

struct SelectionState : HostNodeState
{
    BaseSelect select;
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<SelectionState>(*this); }
    bool write(HyperFile& hf) const override;
    bool read(HyperFile& hf) override;
};

struct HairState : HostNodeState
{
    std::unique_ptr<HairGuides> guides;
    bool locked = false;
    std::unique_ptr<HostNodeState> clone() const override;
    bool write(HyperFile& hf) const override;
    bool read(HyperFile& hf) override;
};

// The particle tag's particles.
struct ParticleState : HostNodeState
{
    std::vector<Particle> particles;
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<ParticleState>(*this); }
};

struct XPEmitterState : HostNodeState
{
    std::vector<XPEmitterObject::HostParticle> fixture;
    std::vector<xparticles_lib::XParticle> alive;
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<XPEmitterState>(*this); }
};

struct FluidState : HostNodeState
{
    Int32 nx = 0, ny = 0, nz = 0;
    Float cell = 1.0;
    std::map<String, tfd::ChannelHandle> channels;
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<FluidState>(*this); }
};

// A MoGraph data tag's data; a copy starts empty, to be filled by its object's cache build.
struct MoGraphState : HostNodeState
{
    std::unique_ptr<MoData> data = std::make_unique<MoData>();
    bool handOut = false;
    const MoData* lastHandedOut = nullptr;  // not owned: alive only while it is registered
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<MoGraphState>(); }
};

// Render state and the views that point back at their node: a copy starts empty.
struct BitmapShaderState : HostNodeState
{
    std::unique_ptr<BaseBitmap, void (*)(BaseBitmap*)> bitmap {nullptr, [](BaseBitmap* b) { BaseBitmap::Free(b); }};
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<BitmapShaderState>(); }
};

struct MaterialState : HostNodeState
{
    std::vector<std::unique_ptr<BaseChannel>> channels;
#if !defined(HOST_RELEASE) || HOST_RELEASE >= 16
    std::vector<std::unique_ptr<ReflectionLayer>> layers;
#endif
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<MaterialState>(); }
};

struct LayerShaderState : HostNodeState
{
    std::vector<std::unique_ptr<LayerShaderLayer>> layers;
    std::unique_ptr<HostNodeState> clone() const override { return std::make_unique<LayerShaderState>(); }
};

} // namespace hostnodes
