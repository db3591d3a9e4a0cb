/*
 * Reads an emitter's particles from the ParticleState on its particle tag. A missing tag, or one
 * with no state of that type, comes out of particlesOf as null and ends as count 0 or a null
 * particle.
 */
#include "ParticleObject.h"

#include "BaseTag.h"
#include "HostIds.h"
#include "HostNodeStates.h"

using namespace hostnodes;

namespace {

const ParticleState* particlesOf(const BaseTag* tag)
{
    return tag ? dynamic_cast<const ParticleState*>(tag->Record().state.get()) : nullptr;
}

} // namespace

Int32 ParticleObject::GetParticleCount() const
{
    const ParticleState* s = particlesOf(GetTag(Tparticle));
    return s ? Int32(s->particles.size()) : 0;
}

const Particle* ParticleObject::GetParticleR(const BaseTag* tag, Int32 i) const
{
    if (tag == nullptr || tag->GetObject() != this || tag->GetType() != Tparticle)
        return nullptr;
    const ParticleState* s = particlesOf(tag);
    // The sign test must precede the cast: -1 as size_t would be a huge index.
    return s && i >= 0 && i < Int32(s->particles.size()) ? &s->particles[size_t(i)] : nullptr;
}
