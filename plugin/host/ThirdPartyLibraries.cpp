// The client libraries of other firms' plug-ins: the particle emitter and the fluid container.
#include <cmath>

#include "HostNodeStates.h"
#include "HostState.h"
#include "NodeInternals.h"
#include "TFDFluidContainer.h"
#include "XPEmitterObject.h"

using namespace hostnodes;

void HostSetLibraryPresent(Int32 libraryId, Bool present)
{
    if (present)
        HostState::get().absentLibraries.erase(libraryId);
    else
        HostState::get().absentLibraries.insert(libraryId);
}

Bool HostLibraryPresent(Int32 libraryId)
{
    return HostState::get().absentLibraries.count(libraryId) == 0;
}

namespace xparticles_lib {

Int32 XParticle::GetID() const
{
    return HostLibraryPresent(XPARTICLES_LIBRARY_ID) ? id : 0;
}

Float XParticle::GetRadius() const
{
    return HostLibraryPresent(XPARTICLES_LIBRARY_ID) ? radius : 0.0;
}

Matrix64 XParticle::GetMatrix() const
{
    return HostLibraryPresent(XPARTICLES_LIBRARY_ID) ? matrix : Matrix64();
}

} // namespace xparticles_lib

Int32 XPEmitterObject::GetAliveCount() const
{
    const auto* s = dynamic_cast<const XPEmitterState*>(Record().state.get());
    return s && HostLibraryPresent(XPARTICLES_LIBRARY_ID) ? Int32(s->alive.size()) : 0;
}

xparticles_lib::XParticle* XPEmitterObject::GetParticle(Int32 index) const
{
    auto* s = dynamic_cast<XPEmitterState*>(Record().state.get());
    if (s == nullptr || !HostLibraryPresent(XPARTICLES_LIBRARY_ID) || index < 0 || index >= Int32(s->alive.size()))
        return nullptr;
    return &s->alive[size_t(index)];
}

void XPEmitterObject::HostSetParticles(const std::vector<HostParticle>& particles)
{
    XPEmitterState& s = stateOf<XPEmitterState>(Record());
    s.fixture = particles;
    s.alive.clear();
    bumpDirty(this, DIRTYFLAGS_DATA);
}

namespace tfd {

namespace {

constexpr Int64 kMaxVoxels = Int64(1) << 24;

const FluidState* gridOf(const TFDFluidContainer* c)
{
    if (!HostLibraryPresent(TFD_LIBRARY_ID))
        return nullptr;
    const auto* s = dynamic_cast<const FluidState*>(c->Record().state.get());
    return s && s->nx > 0 ? s : nullptr;
}

} // namespace

void TFDFluidContainer::get_world_to_voxel(Matrix64& worldToVoxel, Vector64& cornerA, Vector64& cornerB) const
{
    const FluidState* s = gridOf(this);
    if (s == nullptr)
        return;
    const Matrix64 mg = GetMg();
    worldToVoxel = MatrixScale(Vector64(1.0 / s->cell)) * ~mg;
    cornerA = mg * Vector64();
    cornerB = mg * Vector64(s->nx * s->cell, s->ny * s->cell, s->nz * s->cell);
}

ChannelHandle TFDFluidContainer::get_channel(const String& name) const
{
    const FluidState* s = gridOf(this);
    if (s == nullptr)
        return nullptr;
    const auto it = s->channels.find(name);
    return it == s->channels.end() ? nullptr : it->second;
}

Float32 TFDFluidContainer::sample_channel(const ChannelHandle& channel, const Vector64& position, Interpolation interpolation) const
{
    const FluidState* s = gridOf(this);
    if (s == nullptr || !channel)
        return 0.0f;
    const Float fx = std::floor(position.x), fy = std::floor(position.y), fz = std::floor(position.z);
    // The comparisons also turn NaN away.
    if (!(fx >= 0.0 && fy >= 0.0 && fz >= 0.0 && fx < s->nx && fy < s->ny && fz < s->nz))
        return 0.0f;
    const size_t index = (size_t(fz) * size_t(s->ny) + size_t(fy)) * size_t(s->nx) + size_t(fx);
    return index < channel->values.size() ? channel->values[index] : 0.0f;
}

Bool TFDFluidContainer::HostSetGrid(Int32 nx, Int32 ny, Int32 nz, Float cell)
{
    FluidState& s = stateOf<FluidState>(Record());
    s = FluidState();
    if (nx <= 0 || ny <= 0 || nz <= 0 || !(cell > 0.0) || Int64(nx) * ny * nz > kMaxVoxels)
        return false;
    s.nx = nx;
    s.ny = ny;
    s.nz = nz;
    s.cell = cell;
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}

Bool TFDFluidContainer::HostSetChannel(const String& name, const std::vector<Float32>& values)
{
    FluidState& s = stateOf<FluidState>(Record());
    if (s.nx <= 0 || values.size() != size_t(s.nx) * size_t(s.ny) * size_t(s.nz))
        return false;
    auto channel = std::make_shared<Channel>();
    channel->values = values;
    s.channels[name] = channel;
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}

} // namespace tfd
